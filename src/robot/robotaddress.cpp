/*
 * Sorts and spells addresses for the robot by their text and numbers alone; no name is looked up
 * here. normalisedAddress and hostKey bring different spellings of one page or one host to the
 * same text, so their results can be compared as strings. internalAddressRefusal and
 * isInternalHost share the tests of isInternal, the first for an address about to be connected to,
 * the second for the host written in a URL.
 */
#include "robot/robotaddress.h"

#include <QtEndian>

namespace {

bool isInternalIPv4(quint32 ip)
{
    const auto in
        = [ip](quint32 network, int bits) { return (ip >> (32 - bits)) == (network >> (32 - bits)); };
    return in(0x00000000, 8)  // this network, 0.0.0.0
        || in(0x0A000000, 8)  // 10/8
        || in(0x64400000, 10) // 100.64/10, the carrier's shared network
        || in(0x7F000000, 8)  // loopback
        || in(0xA9FE0000, 16) // link-local
        || in(0xAC100000, 12) // 172.16/12
        || in(0xC0A80000, 16) // 192.168/16
        || in(0xE0000000, 4)  // multicast
        || in(0xF0000000, 4); // reserved, and the broadcast address
}

bool isInternalIPv6(const Q_IPV6ADDR &ip)
{
    bool zeroPrefix = true; // the first 80 bits
    for (int i = 0; i < 10; ++i)
        zeroPrefix = zeroPrefix && ip[i] == 0;
    if (zeroPrefix && ip[10] == 0xFF && ip[11] == 0xFF) // ::ffff:a.b.c.d
        return isInternalIPv4(qFromBigEndian<quint32>(ip.c + 12));
    bool allZero = zeroPrefix;
    for (int i = 10; i < 15; ++i)
        allZero = allZero && ip[i] == 0;
    if (allZero && (ip[15] == 0 || ip[15] == 1)) // :: and ::1
        return true;
    // The masks keep only the bits of the prefix: 0xFD & 0xFE is 0xFC, so fc and fd both match,
    // and fe80 to febf all give 0x80 in the second byte.
    return (ip[0] & 0xFE) == 0xFC                    // fc00::/7, unique local
        || (ip[0] == 0xFE && (ip[1] & 0xC0) == 0x80) // fe80::/10, link-local
        || (ip[0] == 0xFE && (ip[1] & 0xC0) == 0xC0) // fec0::/10, site-local
        || ip[0] == 0xFF;                            // multicast
}

bool isInternal(const QHostAddress &address)
{
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        return isInternalIPv4(address.toIPv4Address());
    case QAbstractSocket::IPv6Protocol:
        return isInternalIPv6(address.toIPv6Address());
    default:
        return true; // no address the robot knows: not one to connect to
    }
}

// scheme must already be in lower case; whatever is not "https" gets 80.
int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

} // namespace

bool isCrawlable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QUrl normalisedAddress(const QUrl &url)
{
    QUrl out = url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
    const QString scheme = out.scheme().toLower();
    out.setScheme(scheme);
    out.setHost(out.host().toLower());
    if (out.port() == defaultPort(scheme))
        out.setPort(-1);
    if (out.path().isEmpty())
        out.setPath(QStringLiteral("/"));
    return out;
}

QString hostKey(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(defaultPort(scheme)));
}

QUrl siteRoot(const QUrl &url)
{
    QUrl root;
    root.setScheme(url.scheme().toLower());
    root.setHost(url.host());
    root.setPort(url.port());
    root.setPath(QStringLiteral("/"));
    return normalisedAddress(root);
}

QString internalAddressRefusal(const QHostAddress &address)
{
    if (!isInternal(address))
        return {};
    return QStringLiteral("Not connected to %1: an address of this computer or of a local network")
        .arg(address.toString());
}

bool isInternalHost(const QUrl &url)
{
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    // A host name gives a null address and so counts as not internal here, whatever it resolves
    // to. The null test must come first, because isInternal answers true for an address of unknown
    // kind.
    const QHostAddress literal(host);
    return !literal.isNull() && isInternal(literal);
}
