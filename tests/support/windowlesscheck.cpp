/*
 * Drives the checking code for tests that have no window. One path makes a single check from a
 * cursor and a page and hands back its result; the other works through a database file, running an
 * event loop until the run reports its end and collecting outcomes by signal. The caller supplies
 * the settings for both, for instance from loggingEverything().
 */
#include "windowlesscheck.h"

#include "base/runstate.h"
#include "diagnostics/checkdiagnostics.h"
#include "check/windowlesscheck.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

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
    // The application object owns the diagnostics. The QPointer turns null once they are deleted,
    // so a later call makes new ones and never follows a dangling pointer.
    static QPointer<CheckDiagnostics> diagnostics;
    if (!diagnostics)
        diagnostics = new CheckDiagnostics(QCoreApplication::instance());
    WindowlessCheck check(run, settings, diagnostics);
    check.setStatusSink([statuses](const QString &text) {
        if (statuses)
            *statuses << text;
    });
    return check.check(partners, page, {});
}

QList<PartnerOutcome> runWithoutWindow(const QString &databasePath, AppSettings settings,
                                       const CheckRunOptions &options, QString *error)
{
    RunState run;
    CheckRun check(databasePath, run, settings, options);
    QList<PartnerOutcome> told;
    QObject::connect(&check, &CheckRun::partnerChecked, [&told](const PartnerOutcome &o) { told << o; });
    QSignalSpy finished(&check, &CheckRun::finished);
    QString why;
    if (!check.start())
        why = QStringLiteral("the run did not start: ") + check.error();
    else if (!finished.wait(30000))
        why = QStringLiteral("the run did not end");
    // The caller's string is overwritten on success too, so it ends up empty then. Without one, a
    // failure goes to the test log.
    if (error)
        *error = why;
    else if (!why.isEmpty())
        qWarning("%s", qPrintable(why));
    return told;
}
