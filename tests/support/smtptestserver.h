#pragma once

#include "peerprocess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real SMTP server on 127.0.0.1 for one test: Debian's aiosmtpd run by the system's
// python3 (tests/support/smtpserver.py) on a port of its own. It records every message
// it accepts, and can offer STARTTLS with a certificate made for the test and insist
// on AUTH.
class SmtpTestServer
{
public:
    struct Options
    {
        bool tls = false;
        QString userName; // non-empty: AUTH is required with these
        QString password;
        bool authOverPlain = false; // offer AUTH before STARTTLS too
        QString rejectPrefix;       // recipients starting with this are refused
    };
    struct Received
    {
        QString from;
        QStringList recipients;
        bool tls = false;
        QString login;
        QByteArray data; // the message exactly as received
        QString file;    // where the data is stored
    };

    SmtpTestServer();
    explicit SmtpTestServer(const Options &options);
    ~SmtpTestServer();

    bool isRunning() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // The smtpHost setting that reaches this server.
    QString hostSetting() const;
    // The certificate authority of the TLS certificate (empty without TLS).
    QString caFile() const { return m_caFile; }

    QList<Received> messages() const;
    // Waits (letting events run) until count messages arrived.
    bool waitForMessages(int count, int timeoutMs = 20000) const;
    QStringList authAttempts() const; // "PLAIN tls=1", ...

private:
    QTemporaryDir m_dir;
    PeerProcess m_peer;
    quint16 m_port = 0;
    QString m_caFile;
};
