#include "windowlesscheck.h"

#include "diagnostics/checkdiagnostics.h"
#include "check/windowlesscheck.h"

#include <QCoreApplication>
#include <QPointer>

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
