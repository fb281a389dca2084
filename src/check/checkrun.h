#pragma once

#include "fetch/fetchdetails.h"
#include "store/cursor.h"
#include "diagnostics/checkdiagnostics.h"
#include "check/runpages.h"
#include "check/windowlesscheck.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

struct AppSettings;
struct RunState;

// The partners a run goes through, as the main window's "Check:" frame selects them.
enum class RunSelection {
    All,      // "All links", from the first partner
    Pending,  // "Pending links"
    Notified, // "Notified links"
};

// The query text of a selection.
const char *selectionQuery(RunSelection selection);

struct CheckRunOptions
{
    RunSelection selection = RunSelection::All;
    bool sendMail = false;    // "Auto send email"; otherwise "Don't send email"
    bool includeCode = false; // "Incl.Search code"
    RunPages::Limits limits;
};

// What became of one partner of a run.
struct PartnerOutcome
{
    enum class Verdict { Found, Missing, Failed };
    enum class Mail { None, Sent, Failed };

    int index = 0; // in the selection, from 0
    QString page;
    QString email;
    Verdict verdict = Verdict::Failed;
    FetchDetails fetch;
    QString failure;   // why the page was not fetched
    QStringList words; // the verdict's and the link analysis's, in their order
    Mail mail = Mail::None;
    QString mailError; // why the notification was not delivered
    QString markError; // why the store refused the mark
    bool logWritten = true;
};

// A run over a selection of partners without a window, as the main window runs "All
// links", "Pending links" or "Notified links" with Auto-Check Links and Enable Logging
// ticked: every partner's page fetched, checked and recorded in partner order through
// the same steps (the verdict, the marks, the log entry, the automatic notification,
// the check history and the link analysis), so its log entries and marks are the
// window's.
class CheckRun : public QObject
{
    Q_OBJECT

public:
    // The run works on run and settings as the window does on its own (a connection
    // timeout of 0 is replaced for good, say).
    CheckRun(const QString &databasePath, RunState &run, AppSettings &settings, CheckRunOptions options,
             QObject *parent = nullptr);
    ~CheckRun() override;

    // Reads the selection and the template and asks for the first page; false, with
    // the store's reason in error(), when the selection cannot be read.
    bool start();
    QString error() const { return m_error; }
    // Partners in the selection.
    int total() const { return m_partners.count(); }

    // Ends the run once the partner in progress is recorded (its notification sent, its
    // log entry written): pages on their way are dropped, and the partners not reached
    // stay as they are.
    void stop();
    bool isStopped() const { return m_stopped; }

    RunPages &pages() { return m_pages; }
    CheckDiagnostics &diagnostics() { return m_diagnostics; }

signals:
    // Every partner reached, in partner order, once its link analysis has its words.
    void partnerChecked(const PartnerOutcome &outcome);
    // After the last partner's outcome, or after a stop.
    void finished();

private:
    void prepareFetch();
    void pageReady(int index, const RunPage &page);
    PartnerOutcome checkPage(int index, const RunPage &page);
    void tellReady();

    struct Waiting
    {
        PartnerOutcome outcome;
        bool awaitingWords = false; // its link analysis has not told them yet
    };

    QString m_databasePath;
    RunState &m_run;
    AppSettings &m_settings;
    CheckRunOptions m_options;
    Cursor m_partners;
    Cursor m_templates;
    CheckDiagnostics m_diagnostics;
    WindowlessCheck m_check;
    RunPages m_pages;
    std::deque<Waiting> m_waiting;           // checked, not told yet, in partner order
    QHash<int, QStringList> m_analysisWords; // by index, until told
    QString m_error;
    bool m_stopped = false;
    bool m_checking = false; // a partner is being recorded
    bool m_ending = false;   // no further page is asked for
    bool m_finished = false;
};
