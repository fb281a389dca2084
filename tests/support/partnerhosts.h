#pragma once

#include "peerprocess.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

// Partner sites on the loopback hosts 127.0.0.2, 127.0.0.3, ... (tests/support/
// partnerhosts.py, run by the system's python3), each on a port of its own: found and
// missing pages, error statuses, a busy server with Retry-After, slow pages. The server
// counts each host's requests and the most connections open to it at once.
//
//     PartnerHosts hosts;
//     QVERIFY2(hosts.start(3), qPrintable(hosts.error()));
//     app.addPartner({{"page", hosts.url(0, "/found/1")}, {"code", PartnerHosts::code()}});
class PartnerHosts
{
public:
    PartnerHosts() = default;
    PartnerHosts(const PartnerHosts &) = delete;
    PartnerHosts &operator=(const PartnerHosts &) = delete;

    // count hosts, every answer delayed by delayMs.
    bool start(int count, int delayMs = 0);
    QString error() const { return m_error; }

    // "http://127.0.0.<host + 2>:<its port>" + path.
    QString url(int host, const QString &path) const;
    QString hostName(int host) const { return QStringLiteral("127.0.0.%1").arg(host + 2); }
    // The code that the /found pages carry.
    static QString code();

    // Requests seen by the host, and the most connections open to it at once; -1 when
    // the server could not be asked.
    int requests(int host) const;
    int requests(int host, const QString &path) const;
    int maxConnections(int host) const;
    // Starts the counts of every host afresh.
    void resetCounts() const;

private:
    QJsonObject statsOf(int host) const;
    QByteArray askControl(const QString &path) const;

    PeerProcess m_peer;
    QMap<QString, int> m_ports;
    int m_controlPort = 0;
    QString m_error;
};
