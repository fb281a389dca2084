/*
 * Carries out the log commands of the "&Reports" menu. Deleting and emptying each ask first, then
 * leave the file work to deleteLogFile() and emptyLogFile() and show a warning with the error text
 * when these return false. The option entries are built from loggingOptions(), and their marks are
 * later matched to that table by position alone, so the actions must stay in its order.
 */
#include "log/logcommands.h"

#include "ui/dialogseam.h"
#include "settings/appsettings.h"
#include "log/checklog.h"
#include "log/loggingoptions.h"
#include "log/logtext.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>

namespace {
void reportFailure(QWidget *parent, const QString &what, const QString &error)
{
    notice(parent, QStringLiteral("%1 %2:\n%3").arg(what, QDir::toNativeSeparators(checkLogPath()), error),
           QMessageBox::Warning);
}
}

void deleteLogfileCommand(QWidget *parent)
{
    if (!QFile::exists(checkLogPath()))
        return;
    if (!confirm(parent, QStringLiteral("Are you sure?")))
        return;
    QString error;
    // A log that vanished while the question stood open counts as deleted, so no warning follows.
    if (!deleteLogFile(checkLogPath(), &error))
        reportFailure(parent, QStringLiteral("Could not delete"), error);
}

void createNewLogfileCommand(QWidget *parent)
{
    if (!confirm(parent, QStringLiteral("Current logfile will be deleted...proceed?")))
        return;
    QString error;
    if (!emptyLogFile(checkLogPath(), &error))
        reportFailure(parent, QStringLiteral("Could not create"), error);
}

QList<QAction *> addLoggingOptionActions(QMenu *submenu, AppSettings &settings)
{
    QList<QAction *> actions;
    // Each entry's handler holds a reference to `settings`, which must therefore outlive the
    // submenu.
    for (const LoggingOption &option : loggingOptions()) {
        QAction *action = submenu->addAction(QString::fromLatin1(option.caption));
        action->setObjectName(QString::fromLatin1(option.objectName));
        action->setCheckable(true);
        // A checkable entry has already changed its mark when `triggered` arrives.
        QObject::connect(action, &QAction::triggered, submenu,
                         [&settings, option](bool checked) { setLoggingOption(settings, option, checked); });
        actions << action;
    }
    showLoggingOptionMarks(actions, settings);
    return actions;
}

void showLoggingOptionMarks(const QList<QAction *> &actions, const AppSettings &settings)
{
    const QList<LoggingOption> &options = loggingOptions();
    // setChecked() emits toggled(), not triggered(), so showing the marks writes nothing back to
    // the settings.
    for (int i = 0; i < actions.size() && i < options.size(); ++i)
        actions.at(i)->setChecked(isLoggingOptionOn(settings, options.at(i)));
}
