/*
 * Splits a typed server setting into host and port in two steps: the first branch cuts the text at
 * the brackets or the last colon, then shared checks judge the port and the host's characters.
 */
#include "fetch/hostport.h"

bool parseHostAndPort(const QString &text, int defaultPort, HostAndPort *out)
{
    const QString value = text.trimmed();
    QString portText;
    out->port = defaultPort;
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        out->host = value.mid(1, close - 1);
        const QString rest = value.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return false;
        portText = rest.mid(1);
    } else {
        const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
        out->host = colon < 0 ? value : value.left(colon);
        // "mail:25" gives "mail" and "25"; an unbracketed v6 address leaves a colon in the host
        // and is refused.
        portText = colon < 0 ? QString() : value.mid(colon + 1);
        if (out->host.contains(QLatin1Char(':')))
            return false;
    }
    // The second test catches "host:", whose empty port would otherwise pass as the default.
    if (!portText.isEmpty() || value.endsWith(QLatin1Char(':'))) {
        bool ok = false;
        out->port = portText.toInt(&ok);
        if (!ok || out->port < 1 || out->port > 65535)
            return false;
    }
    static const QString allowed = QStringLiteral("-._:");
    for (QChar c : out->host) {
        if (!c.isLetterOrNumber() && !allowed.contains(c))
            return false;
    }
    return !out->host.isEmpty();
}

QByteArray urlHost(const QString &host)
{
    // Only a bracketed setting can yield a colon in the host, so a colon marks a v6 address.
    return host.contains(QLatin1Char(':')) ? '[' + host.toUtf8() + ']' : host.toUtf8();
}
