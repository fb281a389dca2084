#pragma once

#include "fetch/fetchdetails.h"
#include "mail/notificationsender.h"
#include "check/checkstep.h"

#include <QString>
#include <QStringList>

#include <functional>

struct AppSettings;
struct RunState;
class CheckDiagnostics;
class Cursor;

// The check of one partner as a program without windows makes it, through the same
// steps as the main window: the partner under the cursor, the page as fetched, the run
// state and settings of the caller. A missing code is mailed at once while
// run.autoSendEmail is 1 (the check waits for the server, letting events run) and
// declined while run.mailDeclined is 1, since nobody can be asked. With diagnostics the
// check history is kept and a found code's page analysed.
class WindowlessCheck
{
public:
    WindowlessCheck(RunState &run, const AppSettings &settings, CheckDiagnostics *diagnostics = nullptr);

    // Receives every status text the steps give.
    void setStatusSink(std::function<void(const QString &)> setStatus) { m_setStatus = std::move(setStatus); }

    // The code check of the fetched page. wordsShown receives a found code's analysis
    // words once they are known.
    CheckResult check(Cursor &partners, const QString &page, const FetchDetails &fetch,
                      std::function<void(const QStringList &words)> wordsShown = {});
    // How the notification of the last check ended; empty (not delivered, no error)
    // when none was sent.
    const SendOutcome &lastMail() const { return m_lastMail; }

    // A page that could not be fetched.
    UnreachableResult unreachable(Cursor &partners, const FetchDetails &fetch);

private:
    void sendAutomatically(CheckStep &step, Cursor &partners);

    RunState &m_run;
    const AppSettings &m_settings;
    CheckDiagnostics *m_diagnostics;
    std::function<void(const QString &)> m_setStatus;
    SendOutcome m_lastMail;
};
