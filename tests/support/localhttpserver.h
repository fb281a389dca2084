#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

// tests/support/httpserver.py run by the system Python on 127.0.0.1, on a port of its
// own choosing (so tests may run in parallel). See the script for its scenario paths.
//
//     LocalHttpServer server;
//     QVERIFY2(server.start(), qPrintable(server.error()));
//     inet.Execute(server.url("/page"), ...);
//
// For HTTPS, make a certificate first with makeTestCertificate() and pass its files.
class LocalHttpServer
{
public:
    LocalHttpServer() = default;
    LocalHttpServer(const QString &certFile, const QString &keyFile);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    // The folder that /files/NAME serves from; set before start().
    void setFileRoot(const QString &folder) { m_fileRoot = folder; }
    // Partner sites on further hosts: the server listens on 127.0.0.2 ... 127.0.0.(1 +
    // count) too, on the same port; set before start().
    void setHosts(int count) { m_hosts = count; }
    // Every answer comes after ms (a query's own wait=M aside); set before start().
    void setAnswerDelay(int ms) { m_answerDelay = ms; }
    // Starts the server and waits for its port; false (see error()) when it did not come up.
    bool start();
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path ("https://..." with a certificate).
    QString url(const QString &path) const;
    // The same on host 0, 1, ... of setHosts(): "http://127.0.0.2:<port>" + path, ...
    QString hostUrl(int host, const QString &path) const;
    QString error() const { return m_error; }
    // How many requests for path (with its query) the server has seen; -1 when it
    // could not be asked.
    int requestCount(const QString &path) const;
    // The most requests over all its hosts that the server held back by their wait at
    // once (the pages a client had in flight), robots.txt aside; -1 when it could not
    // be asked.
    int mostPagesAtOnce() const;

    // The connections of each address the server listens on ("127.0.0.2"): the most it
    // had open at once, and how many are open now; empty when it could not be asked.
    // With reset, the most becomes what is open now.
    struct Connections
    {
        int most = 0;
        int open = 0;
    };
    QMap<QString, Connections> connections(bool reset = false) const;
    // The most connections any one of the further hosts of setHosts() had open at once
    // (127.0.0.1, which answers the questions of these functions too, not counted); -1
    // when not known.
    int mostConnectionsToOneHost() const;

    // A self-signed certificate for 127.0.0.1 (subjectAltName IP:127.0.0.1) made by
    // openssl in dir; the certificate doubles as the client's CA file.
    static bool makeTestCertificate(const QString &dir, QString *certFile, QString *keyFile);
    // A port on 127.0.0.1 where nothing listens: connecting to it is refused.
    static int refusedPort();

    // The texts of the /page and /big scenarios as the client decodes them.
    static QString pageText();
    static QString bigPattern(int size);

private:
    QByteArray get(const QString &path) const;

    QString m_certFile;
    QString m_keyFile;
    QString m_fileRoot;
    int m_hosts = 0;
    int m_answerDelay = 0;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
