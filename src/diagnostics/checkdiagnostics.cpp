#include "diagnostics/checkdiagnostics.h"

#include "store/checkhistory.h"
#include "store/linkdatabase.h"
#include "diagnostics/linkwords.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Words wait at most this long for the next check's transaction.
constexpr int flagsDelayMs = 100;
// The words come back a batch at a time; a check's transaction takes a few of them,
// so that no single commit of a run, which the next partner's mark waits for, takes
// the whole batch's updates.
constexpr qsizetype flagsWithARow = 2;

}

CheckDiagnostics::CheckDiagnostics(QObject *parent)
    : QObject(parent)
{
    m_flagsTimer.setSingleShot(true);
    m_flagsTimer.setInterval(flagsDelayMs);
    connect(&m_flagsTimer, &QTimer::timeout, this, &CheckDiagnostics::storeWaitingFlags);
}

CheckDiagnostics::~CheckDiagnostics()
{
    storeWaitingFlags();
}

// The timer is left running: firing, it finds nothing waiting. Stopping it here and
// starting it again for the next page's words cost the window more than that.
void CheckDiagnostics::storeWaitingFlags()
{
    storeFlags(m_waitingFlags.size());
}

// The oldest count of the waiting words.
void CheckDiagnostics::storeFlags(qsizetype count)
{
    count = std::min(count, m_waitingFlags.size());
    if (count <= 0)
        return;
    const QList<WaitingFlags> waiting = m_waitingFlags.first(count);
    m_waitingFlags.remove(0, count);
    QString openPath;
    std::optional<LinkDatabase::Transaction> transaction;
    for (const WaitingFlags &w : waiting) {
        if (w.databasePath != openPath) {
            transaction.reset();
            transaction.emplace(w.databasePath);
            openPath = w.databasePath;
        }
        CheckHistory::setFlags(w.databasePath, w.row, w.flags);
    }
}

CheckHistory::RowTicket CheckDiagnostics::record(const Check &check)
{
    if (!m_enabled)
        return {};
    // Inside the mark's transaction when there is one, else in one of its own.
    const LinkDatabase::Transaction transaction(check.databasePath);
    storeFlags(flagsWithARow);
    CheckRecord row;
    row.partner = check.partner;
    row.page = check.page;
    row.outcome = QString::fromLatin1(check.outcome);
    row.httpStatus = check.fetch.httpStatus;
    row.finalUrl = check.fetch.finalUrl;
    row.redirects = check.fetch.redirects;
    row.bytes = check.fetch.bytes;
    row.milliseconds = check.fetch.milliseconds;
    // A found code's row waits for its analysis; the others have their words now.
    if (row.outcome != QLatin1String(CheckHistory::found))
        row.flags = LinkWords::joined(check.words);
    return CheckHistory::add(check.databasePath, std::move(row), check.when);
}

void CheckDiagnostics::analyse(const QString &databasePath, CheckHistory::RowTicket row, LinkFacts facts,
                               const QStringList &verdictWords,
                               std::function<void(const QStringList &words)> shown)
{
    if (!analyses())
        return;
    m_analyzer.analyse(
        std::move(facts),
        [this, databasePath, row, verdictWords, shown = std::move(shown)](const QStringList &words) {
            if (row) {
                m_waitingFlags.append({databasePath, row, LinkWords::joined(verdictWords + words)});
                if (!m_flagsTimer.isActive())
                    m_flagsTimer.start();
            }
            if (shown)
                shown(words);
        });
}
