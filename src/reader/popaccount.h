#pragma once

#include <QByteArray>
#include <QString>

// The mailbox the reader fetches, from the POP settings: popHost is "host" or
// "host:port" like the SMTP host. Port 995 speaks TLS from the first byte; any other
// port (110 unless given) must offer STLS. Either way the password travels only
// inside TLS, to a server whose certificate was verified.
struct PopAccount
{
    QString host;
    int port = 110;
    QByteArray url; // pop3s://host:995/ or pop3://host:port/
    bool implicitTls = false;
    QByteArray userName;
    QByteArray password;
    QByteArray caFile; // the certificate authorities; empty: the system's
};

inline constexpr int popPort = 110;
inline constexpr int popsPort = 995;

// False, with the reason for the user, when the host setting is empty or unusable.
bool popAccountFor(const QString &popHost, const QString &userName, const QString &password,
                   PopAccount *account, QString *reason);

// The certificate authorities a server's certificate must chain to (tests hand in
// their own); empty: the system's trust store.
void setPopTrustedCertificates(const QString &caFile);
