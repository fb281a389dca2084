#pragma once

#include "peerprocess.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Web sites for the robot's tests: tests/support/robotsite.py serving a folder per
// host on 127.0.0.1, 127.0.0.2, ... (each on a port of its own choosing), and what
// every host was asked, with the times. Files are written before start(); "{h2}" in
// a page stands for host 2's "address:port".
//
//     RobotSite site(2);
//     site.page(1, "/", "<a href=\"a.html\">a</a>");
//     site.file(1, "/robots.txt", "User-agent: *\nDisallow: /private/\n");
//     QVERIFY2(site.start(), qPrintable(site.error()));
class RobotSite
{
public:
    struct Request
    {
        QString host; // "127.0.0.2:41234"
        QString path;
        QString agent;
        int connection = 0; // the server's number of the connection it came on
        double arrived = 0; // seconds, on the server's monotonic clock
        double answered = 0;
        int open = 0; // connections to the host open while it was served, at most
    };

    explicit RobotSite(int hosts = 1);
    RobotSite(const RobotSite &) = delete;
    RobotSite &operator=(const RobotSite &) = delete;

    // A file of host (from 1) at path ("/" and "/dir/" are index.html), and what goes
    // beside it: its status, extra header lines, Content-Type and a delay in ms.
    void file(int host, const QString &path, const QByteArray &body);
    void page(int host, const QString &path, const QByteArray &html) { file(host, path, html); }
    void status(int host, const QString &path, int status);
    void headers(int host, const QString &path, const QByteArray &lines);
    void contentType(int host, const QString &path, const QByteArray &type);
    void delay(int host, const QString &path, int milliseconds);
    // A redirect: status 301 with Location target (which may name "{hN}").
    void redirect(int host, const QString &path, const QByteArray &target, int status = 301);

    bool start();
    QString error() const { return m_error; }

    // "127.0.0.2:41234"
    QString host(int host) const { return m_hosts.value(host - 1); }
    // "http://127.0.0.2:41234" + path
    QString url(int host, const QString &path) const;

    // Every request so far, in the order they were answered; only those of host when
    // host is not 0.
    QList<Request> requests(int host = 0) const;
    // Their paths.
    QStringList paths(int host = 0) const;

private:
    QString filePath(int host, const QString &path) const;

    QTemporaryDir m_root;
    int m_hostCount;
    PeerProcess m_peer;
    QStringList m_hosts;
    QString m_error;
};
