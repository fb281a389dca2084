#pragma once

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
    // Starts the server and waits for its port; false (see error()) when it did not come up.
    bool start();
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path ("https://..." with a certificate).
    QString url(const QString &path) const;
    QString error() const { return m_error; }
    // How many requests for path (with its query) the server has seen; -1 when it
    // could not be asked.
    int requestCount(const QString &path) const;

    // A self-signed certificate for 127.0.0.1 (subjectAltName IP:127.0.0.1) made by
    // openssl in dir; the certificate doubles as the client's CA file.
    static bool makeTestCertificate(const QString &dir, QString *certFile, QString *keyFile);
    // A port on 127.0.0.1 where nothing listens: connecting to it is refused.
    static int refusedPort();

    // The texts of the /page and /big scenarios as the client decodes them.
    static QString pageText();
    static QString bigPattern(int size);

private:
    QString m_certFile;
    QString m_keyFile;
    QString m_fileRoot;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
