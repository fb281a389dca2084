#pragma once

#include <QByteArray>
#include <QString>

// A server setting as the user types it: "host", "host:port", "[v6 address]" or
// "[v6 address]:port" (the SMTP and the POP host of the settings).
struct HostAndPort
{
    QString host;
    int port = 0;
};

// False when the text is no such setting (an empty host, a port outside 1 to 65535,
// characters no host name holds). Without a port, out->port is defaultPort.
bool parseHostAndPort(const QString &text, int defaultPort, HostAndPort *out);

// The host as it goes into a URL: a v6 address in brackets.
QByteArray urlHost(const QString &host);
