#pragma once

#include "fetch/fetchdetails.h"
#include "store/checkhistory.h"
#include "store/partnermark.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

struct AppSettings;
struct RunState;
class CheckDiagnostics;
class NotificationSender;

// One code check without a window. The main window passes what it shows (the page
// box, the code box, the labels, the cursor's current row) and shows the verdict (the
// status texts, the selection of the found code, the prompt, the report); a checker
// without windows passes the same from the store. Both go through the same steps here,
// so their marks and check log entries are the same:
//
//   CheckStep step(input, run, settings, marker);  // the verdict, its pending event
//   found:   step.recordFound();                   // "CC" and the date form " ; "
//   missing: step.mailPath(), then for Automatic step.sendNotification(sender) and
//            step.mailEnded(...) once the sender has finished; for Ask the caller asks
//            and reports with step.mailEnded(...)
//   always:  step.finish(setStatus);               // the log entry, the run state cleared
//
// Every check ends in finish(), and its result holds the whole check (input, verdict,
// mark, mail outcome): the one place to keep or analyse what a check found.

// What a check works on, taken when it starts.
struct CheckInput
{
    QString page;           // the page text as it stands (what the user edited included)
    QString code;           // the partner's code as typed; blanks at either end are dropped
    QString pageAddress;    // the partner's page: the report row and the log
    QString email;          // the partner's address: the notification and the log
    qint64 partnerRow = -1; // the partner's row in links
    FetchDetails fetch;     // what the fetch of the page brought: the history and the analysis
};

// Where the notification of a missing code goes.
enum class MailPath {
    None,      // "Don't send email": neither a prompt nor a mail
    Automatic, // "Auto send email": sent at once, without a window
    Ask,       // the notify prompt asks the user
};

// Everything a check found and did; what finish() returns is complete.
struct CheckResult
{
    CheckInput input;
    QString code;            // the code as searched: trimmed of blanks
    bool found = false;      // the report row is ticked exactly then
    qsizetype position = -1; // where the code starts in the page (found)
    qsizetype length = 0;    // and how long it is there
    bool marked = false;     // "CC" stored (found)
    QString markError;       // the store's reason when it refused the mark
    MailPath mailPath = MailPath::None;
    bool mailDelivered = false;         // a notification for this check was accepted by the server
    bool logWritten = false;            // the whole log entry is in the file
    CheckHistory::RowTicket historyRow; // the check's row in the check history

    // What the verdict itself warns of, as words the check history keeps ahead of any
    // other: noCodeWord when the code is empty, as every page passes then.
    QStringList words() const;
};

// The datechecked text of a check: "03-14-2001 ; 10:22:05".
QString checkedStamp(const QDateTime &when);

// What recording a page that could not be fetched did.
struct UnreachableResult
{
    bool logWritten = false; // the whole time-out entry is in the file
    bool marked = false;     // "P" stored
    QString markError;       // the store's reason when it refused the mark
    CheckHistory::RowTicket historyRow;
};

// A page that could not be fetched (the request failed, or the host did not answer
// within the connection timeout), of the partner in input (its page text unused):
// while logging is enabled its time-out entry in the check log, then the partner
// marked "P" with the check history's row in one transaction; without logging the
// history row alone. The pending events are clear afterwards. setStatus receives the
// status texts the steps give, as the main window shows them.
UnreachableResult recordUnreachable(const CheckInput &input, RunState &run, const AppSettings &settings,
                                    const PartnerMarker &marker, CheckDiagnostics *diagnostics,
                                    const QString &databasePath,
                                    const std::function<void(const QString &)> &setStatus);

class CheckStep
{
public:
    // Takes the verdict on the page and sets the check's pending log event in run.
    CheckStep(CheckInput input, RunState &run, const AppSettings &settings, PartnerMarker marker);

    // The check history and the link analysis of the check: the history row goes into
    // the mark's transaction (a missing code's at finish()), and a found code's page is
    // analysed once the check has finished, its words handed to the function given to
    // showWords().
    void keepHistory(CheckDiagnostics *diagnostics, const QString &databasePath);
    void showWords(std::function<void(const QStringList &words)> wordsShown);
    // A check of a run: the mark's transaction also holds readNext (the next partner's
    // row, read for the move to it), and its commit is left to the store's commit
    // thread, which the next use of the file waits for.
    void continueRun(const QString &databasePath, std::function<void()> readNext);

    bool found() const { return m_result.found; }
    const CheckResult &result() const { return m_result; }

    // The code was found: the partner's row gets "CC" with the check's time. False
    // (result().markError says why) when the store refused.
    bool recordFound();

    // The code is missing: where the notification goes, by the run's flags as they are
    // now.
    MailPath mailPath();
    // The automatic notification of this partner, filled from the template in the run
    // state and sent through sender, which marks the partner "CM" once the server has
    // accepted it. False when the send could not start (sender.outcome() says why).
    bool sendNotification(NotificationSender &sender);
    // Whether a notification of this check reached the server: the automatic send's
    // outcome, or what the composer opened from the prompt did.
    void mailEnded(bool delivered);

    // The end of every check: while logging is enabled the log entry (its mail status
    // names the partner only when a notification was delivered), then mailDeclined and
    // the pending events cleared. setStatus receives the log writer's status texts.
    const CheckResult &finish(const std::function<void(const QString &)> &setStatus);

private:
    RunState &m_run;
    const AppSettings &m_settings;
    void recordHistory(const char *outcome, const QDateTime &when);

    PartnerMarker m_marker;
    CheckResult m_result;
    CheckDiagnostics *m_diagnostics = nullptr;
    QString m_databasePath;
    std::function<void(const QStringList &)> m_wordsShown;
    std::function<void()> m_readNext; // set in a run only
    // Whether the commits of earlier partners are known done: the found code's mark
    // waits for them, so that its log entry need not wait for the mark's own commit.
    bool m_earlierCommitsDone = false;
};
