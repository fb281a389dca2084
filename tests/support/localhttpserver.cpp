/*
 * Runs a Python HTTP server as a child process and asks it, over the port it serves on, what it
 * has seen. start() turns the settings into command line arguments and reads the port from the
 * child's first output line; the URL builders and the queries rest on that port, so they are of
 * use only after start() has returned true. The queries share get(), which blocks until the answer
 * is there, and report a failed one as -1 or an empty map.
 */
#include "localhttpserver.h"

#include "loopbackget.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QUrl>

namespace {

constexpr int startWaitMs = 10000;

} // namespace

LocalHttpServer::LocalHttpServer(const QString &certFile, const QString &keyFile)
    : m_certFile(certFile)
    , m_keyFile(keyFile)
{ }

LocalHttpServer::~LocalHttpServer()
{
    // Destroying a QProcess whose child still runs prints a warning, so the child is killed and
    // reaped first.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool LocalHttpServer::start()
{
    QStringList arguments{QStringLiteral(QUILLOX_TEST_SUPPORT_DIR "/httpserver.py")};
    if (!m_certFile.isEmpty())
        arguments << QStringLiteral("--cert") << m_certFile << QStringLiteral("--key") << m_keyFile;
    if (!m_fileRoot.isEmpty())
        arguments << QStringLiteral("--root") << m_fileRoot;
    if (m_hosts > 0)
        arguments << QStringLiteral("--hosts") << QString::number(m_hosts);
    if (m_answerDelay > 0)
        arguments << QStringLiteral("--wait") << QString::number(m_answerDelay);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUILLOX_SYSTEM_PYTHON), arguments);
    if (!m_process.waitForStarted(startWaitMs)) {
        m_error = QStringLiteral("cannot start the HTTP server: ") + m_process.errorString();
        return false;
    }
    // Output can arrive in pieces, so this waits for a whole line. Each wait may take 10 s, but
    // waitForReadyRead() also returns false once the child has exited.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(startWaitMs)) {
            m_error = QStringLiteral("the HTTP server printed no port");
            return false;
        }
    }
    // toInt() gives 0 for text that is not a number, so such a line fails the check below as well.
    m_port = m_process.readLine().trimmed().toInt();
    if (m_port <= 0)
        m_error = QStringLiteral("the HTTP server printed no valid port");
    return m_port > 0;
}

QString LocalHttpServer::url(const QString &path) const
{
    const QString scheme = m_certFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    // The path goes in last, so that a "%2" in an encoded path is not taken for a placeholder by a
    // later arg().
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path);
}

QString LocalHttpServer::hostUrl(int host, const QString &path) const
{
    const QString scheme = m_certFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.%2:%3%4").arg(scheme).arg(2 + host).arg(m_port).arg(path);
}

// The body of a control path of our own server on 127.0.0.1; null when it failed.
QByteArray LocalHttpServer::get(const QString &path) const
{
    const std::optional<QByteArray> body = loopbackGet(url(path).toLatin1());
    if (!body)
        return {};
    // Null is kept for failure, so an answer without a body is turned into an empty array that is
    // not null.
    return body->isNull() ? QByteArray("") : *body;
}

static int countIn(const QByteArray &body)
{
    // The flag tells a real "0" from text that is not a number; the empty body of a failed get()
    // therefore gives -1.
    bool ok = false;
    const int count = body.trimmed().toInt(&ok);
    return ok ? count : -1;
}

int LocalHttpServer::requestCount(const QString &path) const
{
    // Encoding the whole path keeps its own query inside the one value: "/a?b=1" is sent as
    // path=%2Fa%3Fb%3D1.
    return countIn(get(QStringLiteral("/count?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path))));
}

int LocalHttpServer::mostPagesAtOnce() const
{
    return countIn(get(QStringLiteral("/count?busiest=1")));
}

QMap<QString, LocalHttpServer::Connections> LocalHttpServer::connections(bool reset) const
{
    QMap<QString, Connections> hosts;
    const QByteArray body
        = get(reset ? QStringLiteral("/connections?reset=1") : QStringLiteral("/connections"));
    for (const QByteArray &line : body.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3)
            hosts.insert(QString::fromLatin1(fields.at(0)), {fields.at(1).toInt(), fields.at(2).toInt()});
    }
    return hosts;
}

int LocalHttpServer::mostConnectionsToOneHost() const
{
    const QMap<QString, Connections> hosts = connections();
    if (hosts.isEmpty())
        return -1;
    int most = 0;
    for (auto host = hosts.cbegin(); host != hosts.cend(); ++host) {
        if (host.key() != QLatin1String("127.0.0.1"))
            most = std::max(most, host->most);
    }
    return most;
}

bool LocalHttpServer::makeTestCertificate(const QString &dir, QString *certFile, QString *keyFile)
{
    *certFile = QDir(dir).filePath(QStringLiteral("cert.pem"));
    *keyFile = QDir(dir).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // -nodes leaves the key without a passphrase, which nobody could enter here. Both output paths
    // are set even when openssl fails.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), *keyFile, QStringLiteral("-out"), *certFile});
    const bool made = openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit
        && openssl.exitCode() == 0;
    if (!made)
        qWarning("openssl failed: %s", openssl.readAllStandardError().constData());
    return made;
}

int LocalHttpServer::refusedPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port; closing the probe leaves it without a listener.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

QString LocalHttpServer::pageText()
{
    return QStringLiteral(
        "<html><head><title>Partner</title></head><body>\r\n"
        "<a href=\"http://127.0.0.1/\">Quillox Partner</a> M\u00fcller\r\n</body></html>\r\n");
}

// Letters, with CR LF closing every line of 100.
QString LocalHttpServer::bigPattern(int size)
{
    QString text(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        const int r = i % 100;
        // The letter follows i and not r, so lines differ: the second starts at i = 100 with 'w'
        // (100 % 26 = 22). A size that is no multiple of 100 ends inside a line.
        text[i] = r == 98 ? u'\r' : r == 99 ? u'\n' : QChar(u'a' + i % 26);
    }
    return text;
}
