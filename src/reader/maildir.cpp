/*
 * Keeps each message as one file and changes its state by renaming it: a delivery writes into tmp,
 * commit moves the file to new, and markSeen moves it to cur with a flag suffix. The unique name
 * given at delivery stays the same through these moves, which is why baseName can identify a
 * message wherever it lies. A caller writes in as many pieces as it likes and then commits; a
 * Delivery destroyed before that removes its temporary file. The constructors make no folders, so
 * create has to come before the first delivery.
 */
#include "reader/maildir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 staleTemporarySeconds = 36 * 3600;
const QString seenSuffix = QStringLiteral(":2,S");

// The host part of a Maildir name may not hold "/" or ":".
QString safeHostName()
{
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    // A slash would split the path, and a colon would make baseName cut the name short, so a host
    // "a:b" is written as "a\072b".
    host.replace(QLatin1Char('/'), QStringLiteral("\\057"));
    host.replace(QLatin1Char(':'), QStringLiteral("\\072"));
    return host;
}

// A rename is lasting only once the folder that holds it is on disk.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}

Maildir::Maildir(const QString &folder)
    : m_folder(folder)
{ }

bool Maildir::create()
{
    QDir dir;
    for (const char *sub : {"tmp", "new", "cur"}) {
        if (!dir.mkpath(m_folder + QLatin1Char('/') + QLatin1String(sub)))
            return false;
    }
    return true;
}

QString Maildir::uniqueName()
{
    // The counter keeps names apart when two are made within the same microsecond; it is atomic,
    // so threads may ask at the same time. At 1700000000123456 microseconds, process 42 gets
    // "1700000000.M123456P42Q1.host" as its first name.
    static std::atomic<quint64> counter{0};
    const qint64 micro = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    return QStringLiteral("%1.M%2P%3Q%4.%5")
        .arg(micro / 1000000)
        .arg(micro % 1000000)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(safeHostName());
}

Maildir::Delivery::Delivery(const QString &folder, const QString &name)
    : m_folder(folder)
    , m_name(name)
    , m_file(folder + QStringLiteral("/tmp/") + name)
{
    // NewOnly refuses a name that exists already. The constructor cannot report this, so the
    // failure shows at the first write or at commit.
    m_failed = !m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

Maildir::Delivery::~Delivery()
{
    if (!m_done)
        abort();
}

bool Maildir::Delivery::write(const char *data, qsizetype size)
{
    if (m_failed || m_done)
        return false;
    // A short write spoils the delivery for good: later writes are refused and commit returns an
    // empty name.
    if (m_file.write(data, size) != size)
        m_failed = true;
    return !m_failed;
}

QString Maildir::Delivery::commit()
{
    if (m_failed || m_done) {
        abort();
        return {};
    }
    // flush hands Qt's buffer to the system and fsync brings it to disk. Both need the open
    // handle, so they come before close, and the rename waits for their success.
    const bool flushed = m_file.flush() && ::fsync(m_file.handle()) == 0;
    m_file.close();
    const QString target = m_folder + QStringLiteral("/new/") + m_name;
    if (!flushed || m_file.error() != QFileDevice::NoError || !QFile::rename(m_file.fileName(), target)) {
        abort();
        return {};
    }
    m_done = true;
    syncFolder(m_folder + QStringLiteral("/new"));
    return QStringLiteral("new/") + m_name;
}

void Maildir::Delivery::abort()
{
    m_done = true;
    m_file.close();
    QFile::remove(m_folder + QStringLiteral("/tmp/") + m_name);
}

std::unique_ptr<Maildir::Delivery> Maildir::deliver()
{
    return std::unique_ptr<Delivery>(new Delivery(m_folder, uniqueName()));
}

QStringList Maildir::messages() const
{
    QStringList out;
    for (const char *sub : {"new", "cur"}) {
        const QDir dir(m_folder + QLatin1Char('/') + QLatin1String(sub));
        // Names starting with a dot are not messages (the Maildir convention).
        for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
            out.append(QLatin1String(sub) + QLatin1Char('/') + name);
    }
    // Sorting by the name alone mixes both folders: "cur/1.host:2,S" comes before "new/2.host",
    // although new was read first.
    std::sort(out.begin(), out.end(),
              [](const QString &a, const QString &b) { return baseName(a) < baseName(b); });
    return out;
}

QString Maildir::path(const QString &entry) const
{
    return m_folder + QLatin1Char('/') + entry;
}

QString Maildir::baseName(const QString &entry)
{
    // Without a slash indexOf gives -1 and the whole string is kept. "cur/17.host:2,S" becomes
    // "17.host".
    QString name = entry.mid(entry.indexOf(QLatin1Char('/')) + 1);
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.left(colon);
}

bool Maildir::isSeen(const QString &entry)
{
    if (!entry.startsWith(QLatin1String("cur/")))
        return false;
    const qsizetype info = entry.indexOf(QLatin1String(":2,"));
    return info >= 0 && entry.indexOf(QLatin1Char('S'), info + 3) >= 0;
}

QString Maildir::markSeen(const QString &entry)
{
    if (isSeen(entry))
        return entry;
    const QString target = QStringLiteral("cur/") + baseName(entry) + seenSuffix;
    return QFile::rename(path(entry), path(target)) ? target : entry;
}

bool Maildir::remove(const QString &entry)
{
    return QFile::remove(path(entry));
}

void Maildir::removeStaleTemporaries()
{
    // Age counts from the last write, so a delivery that is still receiving data keeps its file.
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-staleTemporarySeconds);
    const QDir dir(m_folder + QStringLiteral("/tmp"));
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (info.lastModified() < limit)
            QFile::remove(info.filePath());
    }
}
