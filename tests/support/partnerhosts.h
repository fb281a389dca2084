#pragma once

#include "localhttpserver.h"

#include <QString>

// Partner sites on the loopback hosts 127.0.0.2, 127.0.0.3, ..., served by the tests'
// HTTP server (tests/support/httpserver.py): found and missing pages, error statuses,
// a busy server with Retry-After, and any of them slow with the query wait=MS. The
// server counts the requests for each path and the most connections open to each host
// at once.
//
//     PartnerHosts hosts;
//     QVERIFY2(hosts.start(3), qPrintable(hosts.error()));
//     app.addPartner({{"page", hosts.url(0, "/found/1")}, {"code", PartnerHosts::code()}});
class PartnerHosts
{
public:
    // count hosts, every answer delayed by delayMs.
    bool start(int count, int delayMs = 0);
    QString error() const { return m_server.error(); }

    // "http://127.0.0.<host + 2>:<port>" + path.
    QString url(int host, const QString &path) const { return m_server.hostUrl(host, path); }
    static QString hostName(int host) { return QStringLiteral("127.0.0.%1").arg(host + 2); }
    // The code that the /found pages carry.
    static QString code();

    // Requests for path (with its query) on any host; -1 when the server could not be
    // asked.
    int requests(const QString &path) const { return m_server.requestCount(path); }
    // The most pages the hosts had waiting for their delay at once, robots.txt aside; -1
    // when the server could not be asked.
    int mostPagesAtOnce() const { return m_server.mostPagesAtOnce(); }
    // The most connections open to the host at once since the start or the last reset;
    // -1 when the server could not be asked.
    int maxConnections(int host) const;
    // The connections open to the host now; -1 when the server could not be asked.
    int openConnections(int host) const;
    // Starts the counts of the most connections afresh.
    void resetConnections() const { m_server.connections(true); }

private:
    LocalHttpServer::Connections connectionsOf(int host) const;

    LocalHttpServer m_server;
};
