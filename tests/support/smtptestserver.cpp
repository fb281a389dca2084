#include "smtptestserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

SmtpTestServer::SmtpTestServer()
    : SmtpTestServer(Options())
{ }

SmtpTestServer::SmtpTestServer(const Options &options)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    QStringList args{QStringLiteral(QUILLOX_TEST_SUPPORT_DIR "/smtpserver.py"), QStringLiteral("--out"),
                     m_dir.filePath(QStringLiteral("out"))};
    if (options.tls) {
        if (!makeCertificate()) {
            qWarning("openssl could not make the test certificate");
            return;
        }
        args << QStringLiteral("--cert") << m_caFile << QStringLiteral("--key")
             << m_dir.filePath(QStringLiteral("key.pem"));
    }
    if (!options.userName.isEmpty())
        args << QStringLiteral("--auth") << options.userName + QLatin1Char(':') + options.password;
    if (options.authOverPlain)
        args << QStringLiteral("--auth-over-plain");
    if (!options.rejectPrefix.isEmpty())
        args << QStringLiteral("--reject-prefix") << options.rejectPrefix;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUILLOX_SYSTEM_PYTHON), args);
    if (!m_process.waitForStarted(10000))
        return;
    QDeadlineTimer deadline(20000);
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(200);
    m_port = quint16(m_process.readLine().trimmed().toUInt());
}

SmtpTestServer::~SmtpTestServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool SmtpTestServer::makeCertificate()
{
    m_caFile = m_dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("key.pem")),
                   QStringLiteral("-out"), m_caFile});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

QString SmtpTestServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<SmtpTestServer::Received> SmtpTestServer::messages() const
{
    QList<Received> out;
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    for (int n = 1; QFile::exists(QStringLiteral("%1/%2.eml").arg(folder).arg(n)); ++n) {
        const QString base = QStringLiteral("%1/%2").arg(folder).arg(n);
        const QJsonObject info = QJsonDocument::fromJson(readAll(base + QStringLiteral(".json"))).object();
        Received message;
        message.from = info.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue &rcpt : info.value(QStringLiteral("rcpt_tos")).toArray())
            message.recipients << rcpt.toString();
        message.tls = info.value(QStringLiteral("tls")).toBool();
        message.login = info.value(QStringLiteral("login")).toString();
        message.file = base + QStringLiteral(".eml");
        message.data = readAll(message.file);
        out.append(message);
    }
    return out;
}

bool SmtpTestServer::waitForMessages(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (messages().size() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(20);
    }
    return true;
}

QStringList SmtpTestServer::authAttempts() const
{
    const QByteArray log = readAll(m_dir.filePath(QStringLiteral("out/auth.log")));
    return QString::fromLatin1(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
