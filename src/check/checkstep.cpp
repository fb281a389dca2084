/*
 * Records what the check of one partner's page came to: mark, history row, notification, log entry
 * and link analysis. Constructing a CheckStep settles the verdict and raises a pending flag in the
 * shared RunState. recordFound() then marks a found code, while mailPath(), sendNotification() and
 * mailEnded() deal with the mail, and finish() comes last because it writes the log and clears the
 * flags. keepHistory(), showWords() and continueRun() have to precede the steps that use what they
 * set. A page that was not fetched goes through recordUnreachable() instead.
 */
#include "check/checkstep.h"

#include "base/clock.h"
#include "base/runstate.h"
#include "fetch/codematch.h"
#include "store/checkhistory.h"
#include "store/linkdatabase.h"
#include "settings/appsettings.h"
#include "diagnostics/checkdiagnostics.h"
#include "log/checklog.h"
#include "mail/notificationsender.h"

#include <optional>

// Gives "03-14-2001 ; 10:22:05"; an invalid time leaves just the separator.
QString checkedStamp(const QDateTime &when)
{
    return checkDateText(when) + QStringLiteral(" ; ") + checkTimeText(when);
}

UnreachableResult recordUnreachable(const CheckInput &input, RunState &run, const AppSettings &settings,
                                    const PartnerMarker &marker, CheckDiagnostics *diagnostics,
                                    const QString &databasePath,
                                    const std::function<void(const QString &)> &setStatus)
{
    // Calling an empty std::function throws, so a function that does nothing replaces a missing
    // one.
    const auto tell = setStatus ? setStatus : [](const QString &) {};
    // The log entry comes first here, so the earlier partners' marks must be safe.
    LinkDatabase::waitForCommitsBehind();
    UnreachableResult result;
    // Raised before the log call, which gets the flags through run.
    run.pendingTimeout = 1;
    if (run.loggingEnabled == 1)
        result.logWritten = writeCheckLogAndClearEvents(run, settings, input.pageAddress, input.email, tell);
    else
        clearPendingLogEvents(run);
    // Spans the mark and the history row. With logging off no mark is made, but the row is still
    // recorded.
    const LinkDatabase::Transaction transaction(databasePath);
    if (run.loggingEnabled == 1) {
        tell(QStringLiteral("URL not found!"));
        const QDateTime when = now();
        QString error;
        // Without a marker the partner counts as unmarked while error stays empty, so an empty
        // markError alone does not prove a mark.
        result.marked = marker && marker(input.partnerRow, QStringLiteral("P"), checkedStamp(when), &error);
        result.markError = result.marked ? QString() : error;
        tell(result.marked ? QStringLiteral("Database updated....") : error);
    }
    if (diagnostics)
        result.historyRow = diagnostics->record(
            {databasePath, input.partnerRow, input.pageAddress, CheckHistory::failed, input.fetch, now()});
    return result;
}

QStringList CheckResult::words() const
{
    if (code.isEmpty())
        return {QString::fromLatin1(noCodeWord)};
    return {};
}

CheckStep::CheckStep(CheckInput input, RunState &run, const AppSettings &settings, PartnerMarker marker)
    : m_run(run)
    , m_settings(settings)
    , m_marker(std::move(marker))
{
    // The parameter is moved from here, so everything below reads the input out of m_result.
    m_result.input = std::move(input);
    // The trimmed copy serves the search, the match length and the words; the notification still
    // gets the code as it came in.
    m_result.code = trimBlanks(m_result.input.code);
    m_result.position = findCode(m_result.input.page, m_result.code);
    // A match at the very start of the page has position 0 and counts as found.
    m_result.found = m_result.position >= 0;
    m_result.length = m_result.found ? m_result.code.size() : 0;
    if (m_result.found)
        m_run.pendingFound = 1;
    else
        m_run.pendingNotFound = 1;
}

void CheckStep::keepHistory(CheckDiagnostics *diagnostics, const QString &databasePath)
{
    m_diagnostics = diagnostics;
    m_databasePath = databasePath;
}

void CheckStep::showWords(std::function<void(const QStringList &words)> wordsShown)
{
    m_wordsShown = std::move(wordsShown);
}

void CheckStep::recordHistory(const char *outcome, const QDateTime &when)
{
    if (m_diagnostics)
        m_result.historyRow
            = m_diagnostics->record({m_databasePath, m_result.input.partnerRow, m_result.input.pageAddress,
                                     outcome, m_result.input.fetch, when, m_result.words()});
}

// A readNext given here also makes recordFound() open its transaction with Commit::Behind instead
// of Commit::Now.
void CheckStep::continueRun(const QString &databasePath, std::function<void()> readNext)
{
    m_databasePath = databasePath;
    m_readNext = std::move(readNext);
}

bool CheckStep::recordFound()
{
    // The earlier partners' commits end before this mark, and so before its log entry.
    LinkDatabase::waitForCommitsBehind();
    // Spares finish() its own wait, which would come after this partner's transaction and so could
    // hold up the log entry for it.
    m_earlierCommitsDone = true;
    // The mark and its history row are committed together.
    std::optional<LinkDatabase::Transaction> transaction;
    const bool inRun = bool(m_readNext);
    if (m_diagnostics || inRun)
        transaction.emplace(m_databasePath,
                            inRun ? LinkDatabase::Transaction::Commit::Behind
                                  : LinkDatabase::Transaction::Commit::Now);
    // The mark's time is the history's too.
    const QDateTime when = now();
    QString error;
    m_result.marked
        = m_marker && m_marker(m_result.input.partnerRow, QStringLiteral("CC"), checkedStamp(when), &error);
    m_result.markError = m_result.marked ? QString() : error;
    // Recorded even when the mark was refused.
    recordHistory(CheckHistory::found, when);
    // The transaction object lives until this function returns, so the next read is started before
    // it is destroyed.
    if (m_readNext)
        m_readNext();
    return m_result.marked;
}

// A declined mail outranks automatic sending: with both flags at 1 the path is None. Ask before
// finish(), which overwrites mailDeclined.
MailPath CheckStep::mailPath()
{
    if (m_run.mailDeclined == 1)
        m_result.mailPath = MailPath::None;
    else if (m_run.autoSendEmail == 1)
        m_result.mailPath = MailPath::Automatic;
    else
        m_result.mailPath = MailPath::Ask;
    return m_result.mailPath;
}

// The answer is only returned, not kept: it reaches the result and the log through mailEnded(),
// called before finish().
bool CheckStep::sendNotification(NotificationSender &sender)
{
    sender.setPartnerRow(m_result.input.partnerRow);
    return sender.send(automaticNotification(m_result.input.email, m_result.input.code, m_run), m_settings);
}

void CheckStep::mailEnded(bool delivered)
{
    m_result.mailDelivered = delivered;
}

const CheckResult &CheckStep::finish(const std::function<void(const QString &)> &setStatus)
{
    // The clock is read only for a history to keep: every reading moves the test clock.
    if (!m_result.found && m_diagnostics)
        recordHistory(CheckHistory::missing, now());
    // The analysis is tied to the history row that recordFound() stored, so that call must have
    // come first.
    if (m_result.found && m_diagnostics) {
        LinkFacts facts;
        facts.pageText = m_result.input.page;
        facts.code = m_result.code;
        facts.firstMatch = m_result.position;
        facts.pageAddress = m_result.input.pageAddress;
        facts.fetch = m_result.input.fetch;
        m_diagnostics->analyse(m_databasePath, m_result.historyRow, std::move(facts), m_result.words(),
                               m_wordsShown);
    }
    // A page that carries the code is not notified; a missing one only by a message the
    // server accepted.
    m_run.mailDeclined = m_result.mailDelivered ? 0 : 1;
    // The log must never show this partner checked while an earlier one's mark may
    // still be lost; this partner's own mark may follow its entry.
    if (!m_earlierCommitsDone)
        LinkDatabase::waitForCommitsBehind();
    if (m_run.loggingEnabled == 1)
        m_result.logWritten = writeCheckLogAndClearEvents(
            m_run, m_settings, m_result.input.pageAddress, m_result.input.email,
            setStatus ? setStatus : [](const QString &) {});
    // The flag carried the delivery result just for the log entry. Left at 1, it would make a
    // later mailPath() return None.
    m_run.mailDeclined = 0;
    // With logging off no entry was written, and the pending flags would otherwise last into the
    // next partner's check.
    clearPendingLogEvents(m_run);
    return m_result;
}
