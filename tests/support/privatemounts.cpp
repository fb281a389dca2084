/*
 * Lets a test function mount file systems by running the test executable a second time under
 * unshare, and wraps the mount calls that the inner run then makes. An environment variable tells
 * the two runs apart. Where it is unset, runOutside() probes, starts the inner run and turns its
 * output into a pass, a skip or a failure of the outer function; where it is set, it returns false
 * at once and the test body goes on. The mount helpers act on whatever namespace the process is
 * in, so they belong after runOutside() has returned false.
 */
#include "privatemounts.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace PrivateMounts {
namespace {

// Marks the inner run. Its presence alone counts, not its value.
constexpr const char *insideVariable = "QUILLOX_PRIVATE_MOUNTS";

// Reads errno, so it has to come straight after the failed call, before another call can change
// it.
QString reason(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

}

bool runOutside(const char *function, Network network)
{
    if (qEnvironmentVariableIsSet(insideVariable))
        return false;
    QStringList isolation{QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private")};
    // sh -c takes the words after the script as $0 and $1: "true" and nothing in the probe, the
    // executable and the test's name in the real run. exec replaces the shell, so the exit status
    // is the program's own.
    QString start = QStringLiteral("exec \"$0\" \"$1\"");
    if (network == Network::LoopbackOnly) {
        // The loopback device of a new network namespace starts down.
        isolation << QStringLiteral("-n");
        start = QStringLiteral("ip link set lo up && ") + start;
    }
    // The probe uses the same isolation and start script as the real run, so missing rights or a
    // missing tool ends in a skip here and not in a failure later.
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                isolation
                    + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), start, QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0) {
        QTest::qSkip("no private mount or network namespace may be made here (needs root)", __FILE__,
                     __LINE__);
        // The skip is only recorded above; true is what makes the caller leave its body.
        return true;
    }
    // A data row runs alone: "function:row".
    QString test = QString::fromLatin1(function);
    if (QTest::currentDataTag())
        test += QLatin1Char(':') + QString::fromLocal8Bit(QTest::currentDataTag());
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(insideVariable), QStringLiteral("1"));
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(QStringLiteral("unshare"),
                isolation
                    + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), start,
                                  QCoreApplication::applicationFilePath(), test});
    const bool ended = inner.waitForFinished(300000);
    const QString output = QString::fromLocal8Bit(inner.readAll());
    // An exit code of 0 does not prove that a test ran, so at least one result line is required
    // too.
    const bool ran
        = output.contains(QStringLiteral("PASS   : ")) || output.contains(QStringLiteral("SKIP   : "));
    if (!ended || inner.exitStatus() != QProcess::NormalExit || inner.exitCode() != 0 || !ran) {
        QTest::qFail(qPrintable(QStringLiteral("the run with private mounts failed:\n") + output), __FILE__,
                     __LINE__);
        return true;
    }
    // A PASS of initTestCase() alone is not enough: the function must be named in the output, as
    // in "::readOnlyFolder(". One skipped line makes the outer function a skip as well.
    if (!output.contains(QStringLiteral("::%1(").arg(QLatin1String(function)))
        || output.contains(QStringLiteral("SKIP   : ")))
        QTest::qSkip(qPrintable(QStringLiteral("skipped with private mounts:\n") + output), __FILE__,
                     __LINE__);
    return true;
}

bool mountTmpfs(const QString &folder, qint64 bytes, QString *error)
{
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
        *error = reason("mount tmpfs");
        return false;
    }
    return true;
}

bool makeReadOnly(const QString &folder, QString *error)
{
    const QByteArray path = QFile::encodeName(folder);
    // Binding the folder onto itself gives it a mount of its own, which can turn read-only without
    // the rest of its file system.
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        *error = reason("bind mount");
        return false;
    }
    // The first bind ignores MS_RDONLY, hence this second call. If it fails, the reason is taken
    // before the bind is undone, as umount may change errno.
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        *error = reason("read-only remount");
        ::umount(path.constData());
        return false;
    }
    return true;
}

bool bindFile(const QString &source, const QString &target, QString *error)
{
    // The target must already exist, since a mount does not create it.
    if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr,
                MS_BIND, nullptr)
        != 0) {
        *error = reason("bind mount");
        return false;
    }
    return true;
}

bool unmount(const QString &folder)
{
    return ::umount(QFile::encodeName(folder).constData()) == 0;
}

}
