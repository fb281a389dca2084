/*
 * Starts a Python SMTP server and reads back what it leaves in a scratch folder. The constructor
 * turns the options into script arguments and keeps the port. After that, results arrive as files
 * under out: a numbered .eml and .json per message, and auth.log for the logins. They are read
 * from disk at each call, so messages() grows as mail comes in.
 */
#include "smtptestserver.h"

#include "localhttpserver.h"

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
    // A missing file reads as empty, so without auth.log there are simply no attempts.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

SmtpTestServer::SmtpTestServer()
    : SmtpTestServer(Options())
{ }

SmtpTestServer::SmtpTestServer(const Options &options)
{
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    QStringList args{QStringLiteral("--out"), m_dir.filePath(QStringLiteral("out"))};
    if (options.tls) {
        QString keyFile;
        if (!LocalHttpServer::makeTestCertificate(m_dir.path(), &m_caFile, &keyFile)) {
            qWarning("openssl could not make the test certificate");
            // The port stays 0, so isRunning() tells the test that no server was started.
            return;
        }
        args << QStringLiteral("--cert") << m_caFile << QStringLiteral("--key") << keyFile;
    }
    // Without a user name the password is ignored and no login is set up.
    if (!options.userName.isEmpty())
        args << QStringLiteral("--auth") << options.userName + QLatin1Char(':') + options.password;
    if (options.authOverPlain)
        args << QStringLiteral("--auth-over-plain");
    if (!options.rejectPrefix.isEmpty())
        args << QStringLiteral("--reject-prefix") << options.rejectPrefix;
    m_port = m_peer.start(QStringLiteral(QUILLOX_TEST_SUPPORT_DIR "/smtpserver.py"), args);
}

SmtpTestServer::~SmtpTestServer() = default;

QString SmtpTestServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<SmtpTestServer::Received> SmtpTestServer::messages() const
{
    QList<Received> out;
    const QString folder = m_dir.filePath(QStringLiteral("out"));
    // Numbers start at 1 and the first gap ends the list: with 1.eml, 2.eml and 4.eml, two
    // messages are returned. Only the .eml is checked for; where its .json cannot be read, sender,
    // recipients and login stay empty.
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
    // The count is checked before the deadline, so messages already there succeed even with a
    // timeout of 0. More than count also passes.
    while (messages().size() < count) {
        if (deadline.hasExpired())
            return false;
        // Events must run here, since a sender living in this process could not get on with its
        // work otherwise.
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
