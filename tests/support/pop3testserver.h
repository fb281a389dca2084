#pragma once

#include "peerprocess.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real POP3 server on 127.0.0.1 for one test: the tests' own in Python
// (tests/support/pop3server.py) run by the system's python3 on a port of its own,
// with a mailbox the test fills. It speaks TLS from the start, offers STLS, or
// offers neither, and records every command with whether it came inside TLS.
class Pop3TestServer
{
public:
    enum class Tls { Pop3s, Stls, None };
    struct Options
    {
        Tls tls = Tls::Stls;
        QString userName = QStringLiteral("webmaster");
        QString password = QStringLiteral("secret");
        int stallRetr = 0; // RETR of this message sends half of it, then nothing
        bool apop = false; // the greeting offers APOP, and the server takes it
    };
    struct Event
    {
        QString command;
        QString argument;
        bool tls = false;
    };

    Pop3TestServer();
    explicit Pop3TestServer(const Options &options);
    ~Pop3TestServer();

    bool isRunning() const { return m_port != 0; }
    // The popHost setting that reaches this server.
    QString hostSetting() const;
    QString caFile() const { return m_caFile; }

    // Adds a message at the end of the mailbox; listSize, when given, is what LIST says.
    void addMessage(const QString &uidl, const QByteArray &bytes, qint64 listSize = -1);
    // The identifiers of the messages the mailbox holds now (deletions done at QUIT).
    QStringList uidls() const;

    QList<Event> events() const;
    QStringList commands() const; // "USER", "PASS", "RETR 2", ...
    bool sawPassword() const;     // a PASS, APOP or AUTH in any session
    bool sawPasswordOutsideTls() const;
    // Waits (letting events run) until the server has logged a command.
    bool waitForCommand(const QString &command, int timeoutMs = 20000) const;

private:
    QJsonArray manifest() const;
    void writeManifest(const QJsonArray &manifest) const;

    QTemporaryDir m_dir;
    PeerProcess m_peer;
    quint16 m_port = 0;
    QString m_caFile;
    int m_files = 0;
};
