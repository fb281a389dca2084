/*
 * Drives a POP3 server script through files in a temporary folder: manifest.json lists the
 * messages, and events.log holds one JSON object for each command. The constructor writes an empty
 * manifest, makes a certificate and starts the script, whose port stays 0 here if one of the last
 * two steps fails. Messages are added and listed through the manifest, and the command queries
 * read the whole log again on each call, so they see what has been logged so far.
 */
#include "pop3testserver.h"

#include "localhttpserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a log that does not exist yet means no
    // events.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString tlsArgument(Pop3TestServer::Tls tls)
{
    switch (tls) {
    case Pop3TestServer::Tls::Pop3s:
        return QStringLiteral("pop3s");
    case Pop3TestServer::Tls::Stls:
        return QStringLiteral("stls");
    case Pop3TestServer::Tls::None:
        break;
    }
    return QStringLiteral("none");
}

}

Pop3TestServer::Pop3TestServer()
    : Pop3TestServer(Options())
{ }

Pop3TestServer::Pop3TestServer(const Options &options)
{
    writeManifest({});
    QStringList args{
        QStringLiteral("--mailbox"), m_dir.path(),     QStringLiteral("--tls"),      tlsArgument(options.tls),
        QStringLiteral("--user"),    options.userName, QStringLiteral("--password"), options.password};
    if (options.apop)
        args << QStringLiteral("--apop");
    // POP3 numbers messages from 1, which leaves 0 free to mean that none stalls.
    if (options.stallRetr > 0)
        args << QStringLiteral("--stall-retr") << QString::number(options.stallRetr);
    // A certificate even without TLS: the client's trust is set the same way.
    QString keyFile;
    if (!LocalHttpServer::makeTestCertificate(m_dir.path(), &m_caFile, &keyFile)) {
        qWarning("openssl could not make the test certificate");
        return;
    }
    args << QStringLiteral("--cert") << m_caFile << QStringLiteral("--key") << keyFile;
    m_port = m_peer.start(QStringLiteral(QUILLOX_TEST_SUPPORT_DIR "/pop3server.py"), args);
}

// Members are destroyed in reverse order of declaration, so the script has been stopped before its
// folder is removed.
Pop3TestServer::~Pop3TestServer() = default;

QString Pop3TestServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QJsonArray Pop3TestServer::manifest() const
{
    // Text that does not parse gives a null document and so an empty array.
    return QJsonDocument::fromJson(readAll(m_dir.filePath(QStringLiteral("manifest.json")))).array();
}

void Pop3TestServer::writeManifest(const QJsonArray &manifest) const
{
    // QSaveFile writes to a temporary file and renames it in commit(), so a reader sees the old
    // list or the new one, never half of it.
    QSaveFile file(m_dir.filePath(QStringLiteral("manifest.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(manifest).toJson());
        file.commit();
    }
}

void Pop3TestServer::addMessage(const QString &uidl, const QByteArray &bytes, qint64 listSize)
{
    // The counter only grows, so a file name is not used twice even after messages have left the
    // manifest.
    const QString name = QStringLiteral("message-%1.eml").arg(++m_files);
    QFile file(m_dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    QJsonObject entry{{QStringLiteral("uidl"), uidl}, {QStringLiteral("file"), name}};
    // Only a negative size counts as not given; 0 is passed on.
    if (listSize >= 0)
        entry.insert(QStringLiteral("list_size"), listSize);
    // The list is read back from disk, so entries removed from the file in the meantime do not
    // return.
    QJsonArray list = manifest();
    list.append(entry);
    writeManifest(list);
}

QStringList Pop3TestServer::uidls() const
{
    QStringList out;
    for (const QJsonValue &entry : manifest())
        out << entry.toObject().value(QStringLiteral("uidl")).toString();
    return out;
}

QList<Pop3TestServer::Event> Pop3TestServer::events() const
{
    QList<Event> out;
    const QByteArray log = readAll(m_dir.filePath(QStringLiteral("events.log")));
    for (const QByteArray &line : log.split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        // The empty piece after the last line end and a line caught half written both give an
        // empty object.
        if (event.isEmpty())
            continue;
        out.append({event.value(QStringLiteral("cmd")).toString(),
                    event.value(QStringLiteral("arg")).toString(),
                    event.value(QStringLiteral("tls")).toBool()});
    }
    return out;
}

QStringList Pop3TestServer::commands() const
{
    QStringList out;
    for (const Event &event : events())
        out << (event.argument.isEmpty() ? event.command : event.command + QLatin1Char(' ') + event.argument);
    return out;
}

bool Pop3TestServer::sawPassword() const
{
    for (const Event &event : events()) {
        // These are the commands by which a client logs in; APOP counts although it sends a digest
        // and not the password itself.
        if (event.command == QLatin1String("PASS") || event.command == QLatin1String("APOP")
            || event.command == QLatin1String("AUTH"))
            return true;
    }
    return false;
}

bool Pop3TestServer::sawPasswordOutsideTls() const
{
    for (const Event &event : events()) {
        if (!event.tls
            && (event.command == QLatin1String("PASS") || event.command == QLatin1String("APOP")
                || event.command == QLatin1String("AUTH")))
            return true;
    }
    return false;
}

bool Pop3TestServer::waitForCommand(const QString &command, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // The text must equal a whole entry of commands(): "RETR" does not match "RETR 2". The search
    // covers the log from its start, so a command logged before the call ends the wait at once.
    while (!commands().contains(command)) {
        if (deadline.hasExpired())
            return false;
        // A client living in this thread can send its command only while events are handled.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(20);
    }
    return true;
}
