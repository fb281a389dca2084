#include "fetch/browseraddress.h"

#include <QRegularExpression>

namespace {

// "name:" at the start, where name is a scheme; "host:8080" is a host and a port.
bool hasScheme(const QString &address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    static const QRegularExpression hostAndPort(QStringLiteral("^[A-Za-z0-9.-]+:[0-9]+(/|$)"));
    return scheme.match(address).hasMatch() && !hostAndPort.match(address).hasMatch();
}

}

BrowserAddress browserAddress(const QString &pageAddress)
{
    const QString address = pageAddress.trimmed();
    if (address.isEmpty())
        return {{}, QStringLiteral("No page address to open")};
    const QString withScheme = hasScheme(address) ? address : QStringLiteral("http://") + address;
    // Tolerant: a blank in a typed path is encoded, as a browser would; a host with
    // blanks or other characters no host name holds still makes the address invalid.
    const QUrl url(withScheme, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!web || !url.isValid() || url.host().isEmpty())
        return {{}, QStringLiteral("Not opened: not an http or https address")};
    return {url, {}};
}
