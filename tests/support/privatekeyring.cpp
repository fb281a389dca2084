/*
 * Starts a D-Bus session bus and a gnome-keyring-daemon on it, both with a scratch folder as home,
 * and points this process at that bus through DBUS_SESSION_BUS_ADDRESS. The constructor does not
 * wait for the keyring to be ready; the first isRunning() does, and keeps the verdict. Locking and
 * unlocking go over D-Bus from this process, while lookup() and store() run secret-tool, which
 * inherits the address. Create the object before anything in the process uses
 * QDBusConnection::sessionBus(), because Qt opens that connection once and keeps it.
 */
#include "privatekeyring.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace {

// A secret as the Secret Service passes it: (session, parameters, value, content type).
struct Secret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument &operator<<(QDBusArgument &argument, const Secret &secret)
{
    // The structure has the D-Bus signature (oayays). The order of the fields is the order on the
    // wire, so it must stay the same here and in operator>>.
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

// Secrets are only sent here, but qDBusRegisterMetaType() needs the operators for both directions.
const QDBusArgument &operator>>(const QDBusArgument &argument, Secret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

}

// This macro must stand outside any namespace, which is why the anonymous one is closed and opened
// again around it. QVariant::fromValue() below relies on it.
Q_DECLARE_METATYPE(Secret)

namespace {

// Used for the unlocking at start and again in unlockDefaultCollection(); the two must agree.
const QString password = QStringLiteral("quillox-test");
const QString secrets = QStringLiteral("org.freedesktop.secrets");

// Asks which collection the alias "default" stands for. The Secret Service answers with the path
// "/" when there is none, so a reply alone does not mean that the keyring is ready.
bool defaultCollectionReady()
{
    QDBusMessage call = QDBusMessage::createMethodCall(secrets, QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path() != QLatin1String("/");
}

}

PrivateKeyring::PrivateKeyring()
{
    m_error = start();
}

bool PrivateKeyring::isRunning()
{
    // The wait of up to 10 s happens at most once, and not at all when start() has already failed.
    // Later calls return the stored result, even if a daemon has ended since.
    if (!m_checked && m_error.isEmpty())
        m_error = waitUntilReady();
    m_checked = true;
    return m_error.isEmpty();
}

PrivateKeyring::~PrivateKeyring()
{
    // The keyring goes first because it is a client of the bus.
    for (QProcess *process : {&m_keyring, &m_bus}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        // After kill() this reaps the child; when it has already finished, the call returns at
        // once.
        process->waitForFinished(2000);
    }
}

QProcessEnvironment PrivateKeyring::scratchEnvironment() const
{
    // The changed home and XDG folders make the keyring daemon keep its files in the scratch
    // folder instead of the user's own. Without the two display variables it has no screen to open
    // a prompt on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("home/.local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home/.config")));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QString PrivateKeyring::start()
{
    const QString dbusDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbusDaemon.isEmpty() || keyringDaemon.isEmpty())
        return QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed");
    if (!m_dir.isValid())
        return QStringLiteral("no scratch folder");
    QDir(m_dir.path()).mkpath(QStringLiteral("home/.local/share"));
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    // The XDG rules want the runtime folder open to its owner alone, which is mode 0700.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A test that crashes must not leave its daemons behind.
    for (QProcess *process : {&m_bus, &m_keyring})
        process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_bus.setProcessEnvironment(scratchEnvironment());
    // --nofork keeps the daemon a direct child, so that the destructor can stop it.
    // --print-address=1 writes the bus address to standard output, where the loop below collects
    // it.
    m_bus.start(
        dbusDaemon,
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start");
    QByteArray address;
    const QDeadlineTimer deadline(10000);
    // Ends with a full line, after 10 s in all, or as soon as one wait of 500 ms brings nothing.
    while (!address.contains('\n') && !deadline.hasExpired() && m_bus.waitForReadyRead(500))
        address += m_bus.readAllStandardOutput();
    address = address.trimmed();
    if (address.isEmpty())
        return QStringLiteral("dbus-daemon gave no address");
    // This changes the environment of the test process itself, for QtDBus here and for the tools
    // started later.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    QProcessEnvironment env = scratchEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
    m_keyring.setProcessEnvironment(env);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With --unlock the daemon reads the password from its standard input, and --foreground keeps
    // it a child of this process.
    m_keyring.start(
        keyringDaemon,
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000))
        return QStringLiteral("gnome-keyring-daemon did not start");
    // No line end is sent, as it would become part of the password. Closing the channel afterwards
    // tells the daemon that the password is complete.
    m_keyring.write(password.toUtf8());
    m_keyring.waitForBytesWritten(5000);
    m_keyring.closeWriteChannel();

    return {};
}

QString PrivateKeyring::waitUntilReady()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("cannot connect to the private D-Bus session");
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // The name is checked first because a call to a name without an owner can make the bus try
        // to start a service for it. The name can also appear before the collection is there,
        // hence the second test.
        if (bus.interface()->isServiceRegistered(secrets) && defaultCollectionReady())
            return {};
        QThread::msleep(50);
    }
    return QStringLiteral("gnome-keyring-daemon did not open its default collection");
}

bool PrivateKeyring::lockDefaultCollection()
{
    QDBusMessage call = QDBusMessage::createMethodCall(secrets, QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("Lock"));
    // Lock takes a list of objects. The alias path reaches whichever collection is the default,
    // and the result says only that the service answered without an error.
    call << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/aliases/default"))});
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

bool PrivateKeyring::unlockDefaultCollection()
{
    // gnome-keyring's own interface for unlocking without a prompt, used by its PAM
    // module; the secret travels in a plain-text session of this connection.
    qDBusRegisterMetaType<Secret>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage open = QDBusMessage::createMethodCall(secrets, QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("OpenSession"));
    // "plain" asks for a session without encryption. The method's second argument is declared as a
    // variant, so the string has to be wrapped in QDBusVariant.
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = bus.call(open, QDBus::Block, 5000);
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() < 2)
        return false;
    Secret secret;
    // The reply holds the algorithm's output first and the session path second; the size check
    // above makes at(1) valid. parameters stays empty, since a plain session has no use for it.
    secret.session = qvariant_cast<QDBusObjectPath>(opened.arguments().at(1));
    secret.value = password.toUtf8();
    secret.contentType = QStringLiteral("text/plain");
    QDBusMessage unlock = QDBusMessage::createMethodCall(
        secrets, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"));
    // Here the collection is named by its own path and not by the alias: login is the one that the
    // daemon unlocks with the password it gets at start.
    unlock << QVariant::fromValue(
        QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login")))
           << QVariant::fromValue(secret);
    return bus.call(unlock, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

std::optional<QString> PrivateKeyring::lookup(const QString &service, const QString &key) const
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), key});
    // secret-tool exits with an error when nothing matches, so a missing entry and a tool that
    // failed or could not start all give no value.
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return std::nullopt;
    // The output is not trimmed, so blanks at the ends of a secret survive.
    return QString::fromUtf8(tool.readAllStandardOutput());
}

bool PrivateKeyring::store(const QString &service, const QString &key, const QString &secret) const
{
    QProcess tool;
    // server and user must be the same attributes that lookup() asks for. The extra type does not
    // get in its way, because a search matches entries that have at least the attributes given.
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("store"), QStringLiteral("--label=Quillox test"), QStringLiteral("server"),
                service, QStringLiteral("user"), key, QStringLiteral("type"), QStringLiteral("plaintext")});
    // The secret goes through standard input, which keeps it out of the process list; closing the
    // channel marks its end.
    tool.write(secret.toUtf8());
    tool.closeWriteChannel();
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}
