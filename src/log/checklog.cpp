#include "log/checklog.h"

#include "base/appfolder.h"
#include "base/runstate.h"
#include "base/textfile.h"
#include "settings/appsettings.h"

#include <QFile>

#include <mutex>
#include <sys/stat.h>

namespace {

const QString separatorLine(78, QLatin1Char('*'));

// The log stays open from one entry to the next, so a run does not open and close it
// for every partner. Before each entry its name is looked up again: a log deleted,
// replaced or renamed meanwhile (the viewer's Save, deleting the log, another program)
// is opened anew under its name.
class KeptLogFile
{
public:
    QFile *forAppending(const QString &path)
    {
        if (m_file.isOpen() && (m_file.fileName() != path || !stillNamed()))
            m_file.close();
        if (!m_file.isOpen()) {
            m_file.setFileName(path);
            if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                return nullptr;
        }
        return &m_file;
    }

private:
    bool stillNamed() const
    {
        struct stat byName
        { };
        struct stat byHandle
        { };
        return ::stat(QFile::encodeName(m_file.fileName()).constData(), &byName) == 0
            && ::fstat(m_file.handle(), &byHandle) == 0 && byName.st_dev == byHandle.st_dev
            && byName.st_ino == byHandle.st_ino;
    }

    QFile m_file;
};

// Collects the lines of one entry and writes them with one write straight to the file:
// a full disk stops the entry where the room ends, and everything before it is on disk.
class LogAppender
{
public:
    explicit LogAppender(const QString &path)
        : m_path(path)
    { }

    void line(const QString &text) { m_entry += encodeLocalText(text + QStringLiteral("\r\n")); }

    bool write()
    {
        static KeptLogFile kept;
        static std::mutex keptInUse;
        std::lock_guard lock(keptInUse);
        QFile *file = kept.forAppending(m_path);
        return file && file->write(m_entry) == m_entry.size();
    }

private:
    QString m_path;
    QByteArray m_entry;
};

QString checkDateLine(const Clock &clock)
{
    const QDateTime when = clock();
    return QStringLiteral("Check date: ") + checkDateText(when) + QStringLiteral(";  ") + checkTimeText(when);
}

void writeVerdict(LogAppender &log, const QString &page, const QString &verdict, const Clock &clock)
{
    log.line(page);
    log.line(checkDateLine(clock));
    log.line(verdict);
}

// " on: 03-14-2001", " at:10:22:05", " on: 03-14-2001;  10:22:05" or nothing.
QString mailStampSuffix(const AppSettings &options, const Clock &clock)
{
    const bool date = options.logDateStamp == 1;
    const bool time = options.logTimeStamp == 1;
    if (!date && !time)
        return {};
    const QDateTime when = clock();
    if (date && time)
        return QStringLiteral(" on: ") + checkDateText(when) + QStringLiteral(";  ") + checkTimeText(when);
    if (date)
        return QStringLiteral(" on: ") + checkDateText(when);
    return QStringLiteral(" at:") + checkTimeText(when);
}

// With both stamps off the unstamped mail status is written whatever "Mail Status" says;
// with a stamp on it is written only when "Mail Status" is on.
bool wantsMailStatus(const AppSettings &options)
{
    return options.logMailStatus == 1 || (options.logDateStamp != 1 && options.logTimeStamp != 1);
}

void writeMailStatus(LogAppender &log, const RunState &run, const AppSettings &options, const QString &page,
                     const QString &email, const Clock &clock)
{
    log.line(page);
    // A partner whose page was not downloaded has not been notified either.
    if (run.mailDeclined == 1 || run.pendingTimeout == 1) {
        log.line(QStringLiteral("STATUS: No Mail sent!"));
        return;
    }
    log.line(QStringLiteral("STATUS: Mail sent to: ") + email + mailStampSuffix(options, clock));
}

}

QString checkLogPath()
{
    return appFile(QStringLiteral("quillox.log"));
}

bool WriteCheckLog(const RunState &run, const AppSettings &options, const QString &page, const QString &email,
                   const Clock &clock, const QString &logPath)
{
    LogAppender log(logPath);
    // "Found Links" governs both verdicts of a downloaded page, "Unfound Links" the
    // pages that could not be downloaded.
    if (options.logFoundLinks == 1 && run.pendingFound == 1)
        writeVerdict(log, page, QStringLiteral("STATUS: Checked and Cleared"), clock);
    if (options.logFoundLinks == 1 && run.pendingNotFound == 1)
        writeVerdict(log, page, QStringLiteral("STATUS: Code NOT found in Page"), clock);
    if (options.logUnfoundLinks == 1 && run.pendingTimeout == 1)
        writeVerdict(log, page,
                     QStringLiteral("STATUS: Quillox time out. Host not responded or Link not found."),
                     clock);
    if (wantsMailStatus(options))
        writeMailStatus(log, run, options, page, email, clock);
    log.line(separatorLine);
    return log.write();
}

bool writeCheckLogAndClearEvents(RunState &run, const AppSettings &options, const QString &page,
                                 const QString &email, const std::function<void(const QString &)> &setStatus)
{
    setStatus(QStringLiteral("Writing status to log file"));
    const bool written = WriteCheckLog(run, options, page, email);
    if (written)
        setStatus(QString());
    clearPendingLogEvents(run);
    return written;
}

void clearPendingLogEvents(RunState &run)
{
    run.pendingFound = 0;
    run.pendingNotFound = 0;
    run.pendingTimeout = 0;
}
