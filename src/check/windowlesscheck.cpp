/*
 * Checks one partner's page by driving a CheckStep from its verdict to finish(), with nobody there
 * to answer a prompt. The partner's values come from the cursor's current row and the marker is
 * made from the same cursor, so the caller positions it first. A page that never came takes the
 * shorter way through recordUnreachable().
 */
#include "check/windowlesscheck.h"

#include "base/runstate.h"
#include "store/cursor.h"
#include "store/partnermark.h"
#include "settings/appsettings.h"
#include "diagnostics/checkdiagnostics.h"

#include <QEventLoop>

WindowlessCheck::WindowlessCheck(RunState &run, const AppSettings &settings, CheckDiagnostics *diagnostics)
    : m_run(run)
    , m_settings(settings)
    , m_diagnostics(diagnostics)
    , m_setStatus([](const QString &) {})
{ }

CheckResult WindowlessCheck::check(Cursor &partners, const QString &page, const FetchDetails &fetch,
                                   std::function<void(const QStringList &words)> wordsShown)
{
    m_lastMail = {};
    CheckStep step({page, partners.field(QStringLiteral("code")), partners.field(QStringLiteral("page")),
                    partners.field(QStringLiteral("email")), partners.currentRowId(), fetch},
                   m_run, m_settings, cursorMarker(partners));
    // Comes before recordFound(), whose transaction takes the history row along. Without
    // diagnostics wordsShown is dropped uncalled.
    if (m_diagnostics) {
        step.keepHistory(m_diagnostics, partners.database());
        step.showWords(std::move(wordsShown));
    }
    if (step.found()) {
        step.recordFound();
    } else if (step.mailPath() == MailPath::Automatic) {
        sendAutomatically(step, partners);
    } else {
        // None and Ask end alike: with nobody to answer the prompt, the mail counts as not
        // delivered.
        step.mailEnded(false);
    }
    return step.finish(m_setStatus);
}

// The check waits until the notification has gone or failed, so that its log entry
// tells how it ended and no partner is left with a mail in transit.
void WindowlessCheck::sendAutomatically(CheckStep &step, Cursor &partners)
{
    NotificationSender sender(cursorMarker(partners));
    QObject::connect(&sender, &NotificationSender::statusChanged, &sender, m_setStatus);
    // A send already over when sendNotification() returns must not enter the loop: its finished
    // signal would have gone by, and nothing would quit the loop.
    if (step.sendNotification(sender) && sender.isSending()) {
        QEventLoop loop;
        QObject::connect(&sender, &NotificationSender::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    m_lastMail = sender.outcome();
    step.mailEnded(m_lastMail.delivered);
}

UnreachableResult WindowlessCheck::unreachable(Cursor &partners, const FetchDetails &fetch)
{
    return recordUnreachable({QString(), QString(), partners.field(QStringLiteral("page")),
                              partners.field(QStringLiteral("email")), partners.currentRowId(), fetch},
                             m_run, m_settings, cursorMarker(partners), m_diagnostics, partners.database(),
                             m_setStatus);
}
