#include "settings/passwordstore.h"

#include "base/appfolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <algorithm>

namespace PasswordStore {

namespace {

const QString service = QStringLiteral("Quillox POP password");
// The most the bus may take to say whether the keyring is locked.
constexpr int lockedAnswerMs = 5000;

// Runs a keychain job to its end. User input waits meanwhile, so no second click can
// start another save while the store answers.
bool runJob(QKeychain::Job &job, int waitMs = desktopWaitMs)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

// A locked keyring answers a read with "Entry not found"; the Secret Service's default
// collection tells whether it is locked.
bool defaultCollectionLocked(int waitMs = lockedAnswerMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = bus.call(call, QDBus::Block, std::min(waitMs, lockedAnswerMs));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

Status failure(QKeychain::Error error, int waitMs = lockedAnswerMs)
{
    if (error == QKeychain::EntryNotFound)
        return defaultCollectionLocked(waitMs) ? Status::Locked : Status::NotFound;
    return defaultCollectionLocked(waitMs) ? Status::Locked : Status::Unavailable;
}

}

QString entryKey()
{
    const QString canonical = QDir(appFolder()).canonicalPath();
    return canonical.isEmpty() ? QDir(appFolder()).absolutePath() : canonical;
}

Read readPassword(int waitMs)
{
    // The job deletes itself once it has finished; one that never answers is left to
    // the store and abandoned.
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setAutoDelete(false);
    job->setKey(entryKey());
    Read read;
    QElapsedTimer waited;
    waited.start();
    if (!runJob(*job, waitMs)) {
        job->setAutoDelete(true);
        return read;
    }
    if (job->error() == QKeychain::NoError)
        read = {Status::Ok, job->textData()};
    else
        read.status = failure(job->error(), int(std::max<qint64>(1, waitMs - waited.elapsed())));
    delete job;
    return read;
}

Status writePassword(const QString &password)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setAutoDelete(false);
    job->setKey(entryKey());
    job->setTextData(password);
    if (!runJob(*job)) {
        job->setAutoDelete(true);
        return Status::Unavailable;
    }
    const Status status = job->error() == QKeychain::NoError ? Status::Ok : failure(job->error());
    delete job;
    return status;
}

}
