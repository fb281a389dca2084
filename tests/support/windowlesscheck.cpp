#include "windowlesscheck.h"

#include "base/runstate.h"
#include "store/cursor.h"
#include "diagnostics/checkdiagnostics.h"
#include "mail/notificationsender.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

AppSettings loggingEverything(const QString &smtpHost)
{
    AppSettings settings;
    settings.senderName = QStringLiteral("Web Master");
    settings.senderEmail = QStringLiteral("webmaster@mysite.example");
    settings.smtpHost = smtpHost;
    settings.logFoundLinks = 1;
    settings.logUnfoundLinks = 1;
    settings.logMailStatus = 1;
    settings.logDateStamp = 1;
    settings.logTimeStamp = 1;
    return settings;
}

CheckResult checkWithoutWindow(Cursor &partners, const QString &page, RunState &run,
                               const AppSettings &settings, QStringList *statuses)
{
    auto tell = [statuses](const QString &text) {
        if (statuses)
            *statuses << text;
    };
    CheckStep step({page, partners.field(QStringLiteral("code")), partners.field(QStringLiteral("page")),
                    partners.field(QStringLiteral("email")), partners.currentRowId()},
                   run, settings, cursorMarker(partners));
    // It keeps the check history as the main window does, in one analyser for the run.
    static QPointer<CheckDiagnostics> diagnostics;
    if (!diagnostics)
        diagnostics = new CheckDiagnostics(QCoreApplication::instance());
    step.keepHistory(diagnostics, partners.database());
    if (step.found()) {
        step.recordFound();
    } else if (step.mailPath() == MailPath::Automatic) {
        NotificationSender sender(cursorMarker(partners));
        QObject::connect(&sender, &NotificationSender::statusChanged, &sender, tell);
        if (step.sendNotification(sender) && !QTest::qWaitFor([&] { return !sender.isSending(); }, 60000))
            qWarning("the notification did not end");
        step.mailEnded(sender.outcome().delivered);
    } else {
        step.mailEnded(false);
    }
    return step.finish(tell);
}
