/*
 * Builds one MIME message in memory and sends it through an SMTP session that does the network
 * work. The setters write into the root entity or the part selected by m_currentPart, and attach()
 * combines the part steps for one file. Sending runs in order: connectToHost(), transferMessage(),
 * disconnectFromHost(), each waiting for the Done or AsyncError of the one before. Session reports
 * are queued to the application's thread, where stepEnded() interprets them by m_progress. The
 * session is kept until a disconnect ends, even after a failed step.
 */
#include "mail/mail1.h"

#include "base/clock.h"
#include "fetch/hostport.h"
#include "mail/attachmentrule.h"
#include "mail/binhex.h"
#include "mail/smtpsession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QRandomGenerator>

#include <curl/curl.h>
#include <mutex>
#include <optional>

namespace {

constexpr int defaultSmtpPort = 25;

// One path shared by all components; connectToHost() copies it, so a change affects only later
// connections.
QString &trustedCertificates()
{
    static QString file;
    return file;
}

void initialiseLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        initialiseMime();
    });
}

// The look-up runs on Qt's look-up thread while this thread's events go on: a resolver
// that does not answer must not freeze the windows. Ends early, with no address, when
// owner goes away meanwhile.
QHostInfo lookUpHost(const QString &host, QObject *owner)
{
    QEventLoop loop;
    QObject::connect(owner, &QObject::destroyed, &loop, &QEventLoop::quit);
    std::optional<QHostInfo> found;
    // With the loop as context, the callback cannot run once this function has returned, which
    // keeps its captured references valid.
    QHostInfo::lookupHost(host, &loop, [&](const QHostInfo &info) {
        found = info;
        loop.quit();
    });
    // A result that is already there has called quit() on a loop not yet running; exec() would
    // then wait for nothing.
    if (!found)
        loop.exec();
    // The default QHostInfo reports no error, so the caller must also check for an empty address
    // list.
    return found.value_or(QHostInfo());
}

}

Mail1::Mail1(QObject *parent)
    : QObject(parent)
{
    initialiseLibraries();
}

Mail1::~Mail1()
{
    if (!m_session)
        return;
    // The window that sent the message is going away: the rest of the send goes on
    // without anyone being told.
    if (m_progress == Progress::Connecting && !m_transferRequested)
        transferNow();
    // After transferNow() the progress is Transferring, so the disconnect is requested behind the
    // message.
    if (m_progress != Progress::Disconnecting)
        m_session->disconnect();
}

void Mail1::setTrustedCertificates(const QString &caFile)
{
    trustedCertificates() = caFile;
}

void Mail1::setCredentials(const QString &userName, const QString &password)
{
    m_userName = userName;
    m_password = password;
}

void Mail1::setDisposition(const QString &type, const MimeParameters &parameters)
{
    current().dispositionType = type;
    current().dispositionParameters = parameters;
}

void Mail1::setBodyText(const QString &text)
{
    current().body = text.toUtf8();
    current().bodyIsUtf8 = true;
}

void Mail1::setBodyBytes(const QByteArray &bytes)
{
    current().body = bytes;
    current().bodyIsUtf8 = false;
}

// Index -1 stands for the message itself. The reference holds only until the part list changes, as
// an insertion may move its elements.
MimeEntity &Mail1::current()
{
    return m_currentPart < 0 ? m_message.root : m_message.parts[m_currentPart];
}

const MimeEntity &Mail1::current() const
{
    return m_currentPart < 0 ? m_message.root : m_message.parts[m_currentPart];
}

void Mail1::addPart()
{
    const int count = partCount();
    // A position outside 0 to count means the end: with three parts, 1 inserts before the second,
    // while -1 or 5 appends at index 3.
    const int at = m_partPosition >= 0 && m_partPosition <= count ? m_partPosition : count;
    m_message.parts.insert(at, MimeEntity());
    m_lastAddedPart = at;
    // Keeps the same part current after the insertion: with part 2 current, inserting at 1 makes
    // it part 3.
    if (m_currentPart >= at)
        ++m_currentPart;
    m_partPosition = -1;
}

void Mail1::enterPart()
{
    // Only the part added last can be entered; if there is none, the current entity stays as it
    // was.
    if (m_lastAddedPart >= 0 && m_lastAddedPart < partCount())
        m_currentPart = m_lastAddedPart;
}

void Mail1::leavePart()
{
    m_currentPart = -1;
}

bool Mail1::attachFile()
{
    MimeEntity &entity = current();
    QFile file(entity.fileToAttach);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // BinHex is applied here because its header needs the file name; for other encodings the raw
    // bytes are stored. A failed read has returned before this, leaving the entity's attachment
    // fields untouched.
    const bool binHex
        = entity.transferEncoding.compare(QLatin1String(encodingBinHex), Qt::CaseInsensitive) == 0;
    entity.attached = binHex ? BinHexEncoder::encode(QFileInfo(file).fileName(), bytes) : bytes;
    entity.hasAttachment = true;
    return true;
}

bool Mail1::attach(const QString &path, const QString &encoding)
{
    if (m_message.root.contentType != QLatin1String("multipart")) {
        // Draws 0 to 99999999999; 42, for instance, gives "42_boundary". The header parameter and
        // the message's boundary must hold the same text.
        const quint64 n = QRandomGenerator::global()->bounded(Q_UINT64_C(100000000000));
        const QString boundary = QString::number(n) + QStringLiteral("_boundary");
        m_message.root.contentType = QStringLiteral("multipart");
        m_message.root.contentSubtype = QStringLiteral("mixed");
        m_message.root.contentParameters = {{QStringLiteral("boundary"), boundary}};
        m_message.boundary = boundary;
    }
    addPart();
    enterPart();
    const AttachmentRule rule = attachmentRule(path, encoding);
    setContentType(rule.contentType);
    setContentSubtype(rule.contentSubtype);
    setContentParameters(rule.contentParameters);
    setTransferEncoding(rule.transferEncoding);
    setDisposition(rule.dispositionType, rule.dispositionParameters);
    bool read = true;
    if (rule.bodyFromFile) {
        QFile file(path);
        read = file.open(QIODevice::ReadOnly);
        const QByteArray bytes = read ? file.readAll() : QByteArray();
        // Replaces the encoding set from the rule with one chosen from the file's bytes, which are
        // empty if it could not be opened.
        setTransferEncoding(textPartEncoding(bytes));
        setBodyBytes(bytes);
    } else {
        setFileToAttach(path);
        read = attachFile();
    }
    // Later content setters address the whole message again, even if a part was current before the
    // call.
    leavePart();
    return read;
}

bool Mail1::fail(int code, const QString &message)
{
    m_lastError = {code, message};
    return false;
}

bool Mail1::connectToHost()
{
    m_lastError = {};
    if (m_session)
        return fail(alreadyConnected, QStringLiteral("A message is already being sent."));
    HostAndPort target;
    if (!parseHostAndPort(m_host, defaultSmtpPort, &target))
        return fail(hostNotFound, QStringLiteral("The mail host name is not valid."));
    SmtpSession::Server server;
    server.url = "smtp://" + urlHost(target.host) + ':' + QByteArray::number(target.port);
    // A literal address needs no look-up and leaves server.resolved empty.
    if (QHostAddress(target.host).isNull()) {
        const QPointer<Mail1> alive(this);
        m_lookingUp = true;
        const QHostInfo found = lookUpHost(target.host, this);
        // The component was destroyed while events ran, so no member may be touched, not even to
        // record an error.
        if (!alive)
            return false;
        m_lookingUp = false;
        if (found.error() != QHostInfo::NoError || found.addresses().isEmpty())
            return fail(hostNotFound, found.errorString());
        // The HOST:PORT:ADDRESS form of libcurl's resolve list, using the first address found; the
        // URL keeps the host name.
        server.resolved = target.host.toUtf8() + ':' + QByteArray::number(target.port) + ':'
            + urlHost(found.addresses().constFirst().toString());
    }
    server.userName = m_userName.toUtf8();
    server.password = m_password.toUtf8();
    server.caFile = QFile::encodeName(trustedCertificates());

    // Reports arrive on the UI thread and reach this component only while it exists.
    auto owner = std::make_shared<QPointer<Mail1>>(this);
    // Copies only the shared pointer; the QPointer inside is read in the queued call, on the
    // application's thread. The step is ignored because stepEnded() goes by m_progress.
    auto report = [owner](SmtpSession::Step, const SmtpSession::Outcome &outcome) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, outcome] {
                if (Mail1 *mail = *owner)
                    mail->stepEnded(outcome.ok, outcome.code, outcome.message);
            },
            Qt::QueuedConnection);
    };
    auto trace = [owner](const QString &line) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, line] {
                if (Mail1 *mail = *owner)
                    emit mail->Debug(line);
            },
            Qt::QueuedConnection);
    };
    m_session = SmtpSession::start(std::move(server), report, trace);
    m_progress = Progress::Connecting;
    m_transferRequested = false;
    m_session->connect();
    return true;
}

void Mail1::transferMessage()
{
    if (!m_session) {
        // Queued so that the caller hears of the error after this call returns, as with a real
        // step; it is dropped if the component goes first.
        QMetaObject::invokeMethod(
            this, [this] { emit AsyncError(0, QStringLiteral("Not connected to the mail server.")); },
            Qt::QueuedConnection);
        return;
    }
    transferNow();
}

void Mail1::transferNow()
{
    // Serialised here, so the composer may go on changing the message meanwhile.
    m_message.date = now();
    SmtpSession::Envelope envelope{envelopeSender(m_message), envelopeRecipients(m_message),
                                   ::renderMessage(m_message)};
    m_progress = Progress::Transferring;
    // Keeps the destructor from sending the message a second time.
    m_transferRequested = true;
    m_session->transfer(std::move(envelope));
}

void Mail1::disconnectFromHost()
{
    if (!m_session) {
        QMetaObject::invokeMethod(
            this, [this] { emit Done(); }, Qt::QueuedConnection);
        return;
    }
    // A repeated call adds no second disconnect request.
    if (m_progress == Progress::Disconnecting)
        return;
    m_progress = Progress::Disconnecting;
    m_session->disconnect();
}

void Mail1::stepEnded(bool ok, int code, const QString &message)
{
    // During a disconnect the outcome does not matter: success or failure, the session is dropped
    // and Done follows.
    if (m_progress == Progress::Disconnecting) {
        // Cleared before the signal, so a slot connected to Done may call connectToHost() again at
        // once.
        m_session.reset();
        m_progress = Progress::None;
        emit Done();
        return;
    }
    if (ok)
        emit Done();
    else
        emit AsyncError(code, message);
}

QByteArray Mail1::renderMessage() const
{
    // Works on a copy, so rendering leaves the stored date alone.
    OutgoingMessage message = m_message;
    message.date = now();
    return ::renderMessage(message);
}
