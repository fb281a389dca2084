// quillox-check: the checks of the main window without it, for a scheduler, a script
// or a terminal, on the same application folder (links.mdb, quillox.ini, quillox.log
// and the keyring entry of the mail password).
#include "base/appfolder.h"
#include "base/runstate.h"
#include "store/linkdatabase.h"
#include "settings/appsettings.h"
#include "settings/unattendedsettings.h"
#include "editor/partnercsv.h"
#include "check/checkrun.h"
#include "cli/cliarguments.h"
#include "cli/runreport.h"
#include "cli/runstart.h"
#include "cli/stopsignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

namespace {

// These values are the program's interface to scripts and are listed in helpText(). A run ended by
// a signal returns the status of StopSignals instead.
enum ExitStatus { Done = 0, SomeFailed = 1, CannotStart = 2 };

// The mail password may be waited for this long: nobody can unlock a keyring at night.
constexpr int keyringWaitMs = 5000;

// Prints even with --quiet, and returns the status so that a caller can leave with it in one
// statement. The text is an argument, not the format, so a % in a path does no harm.
int cannotStart(const QString &why)
{
    std::fprintf(stderr, "quillox-check: %s\n", why.toUtf8().constData());
    return CannotStart;
}

// Goes to standard error, which keeps standard output free for the JSON lines.
void say(bool quiet, const QString &text)
{
    if (!quiet)
        std::fprintf(stderr, "quillox-check: %s\n", text.toUtf8().constData());
}

// export and import: the partners to or from a CSV file, all or nothing.
int transferPartners(const CliArguments &arguments, const QString &database)
{
    const bool exporting = arguments.command == CliArguments::Command::Export;
    // The second argument is true for an import, as it is for the check: both write to the
    // database, while an export reads it.
    if (const QString problem = databaseProblem(database, !exporting); !problem.isEmpty())
        return cannotStart(problem);
    const CsvTransfer done = exporting ? exportPartnersCsv(database, arguments.csvFile)
                                       : importPartnersCsv(database, arguments.csvFile);
    const QString file = QDir::toNativeSeparators(arguments.csvFile);
    if (!done.ok)
        return cannotStart(
            QStringLiteral("%1: nothing was %2: %3")
                .arg(file, exporting ? QStringLiteral("exported") : QStringLiteral("imported"), done.error));
    // The file name is filled in after the row count, so a % sequence in it stays as it is.
    say(arguments.quiet,
        (exporting ? QStringLiteral("%1 partners exported to %2")
                   : QStringLiteral("%1 partners imported from %2"))
            .arg(done.rows)
            .arg(file));
    return Done;
}

int checkPartners(const CliArguments &arguments, const QString &database, StopSignals &stops)
{
    if (const QString problem = databaseProblem(database, true); !problem.isEmpty())
        return cannotStart(problem);
    AppSettings &settings = appSettings();
    if (const QString problem = readSettingsUnattended(appFile(QStringLiteral("quillox.ini")), settings);
        !problem.isEmpty())
        return cannotStart(problem);
    // The password is read only for a run that mails, so a locked keyring does not hold up or stop
    // the others. The settings must have been read before, as they are passed along.
    if (arguments.run.sendMail) {
        if (const QString problem = readMailPasswordUnattended(settings, keyringWaitMs); !problem.isEmpty())
            return cannotStart(problem);
    }
    // A signal during the steps above, such as the wait for the keyring, has no run to stop yet:
    // stopRequested is connected further down. It is therefore asked for here, before the run
    // starts.
    if (stops.received())
        return stops.exitStatus();

    RunState &run = runState();
    run.databasePath = database;
    CheckRun check(database, run, settings, arguments.run);
    if (!check.start())
        return cannotStart(QDir::toNativeSeparators(database) + QStringLiteral(": ") + check.error());
    RunReport report({arguments.json, arguments.junitFile, arguments.quiet}, check.total());
    QObject::connect(&check, &CheckRun::partnerChecked, &report, &RunReport::partnerChecked);
    QObject::connect(&stops, &StopSignals::stopRequested, &check, &CheckRun::stop);
    // Queued, because quit() has no effect before exec() is running: if the run finished that
    // early, a direct call would be lost and the loop would never end.
    QObject::connect(&check, &CheckRun::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QCoreApplication::exec();
    // Comes before the signal is looked at, so that a stopped run gets its report finished too.
    const bool reported = report.finish(check.isStopped());
    // The signal outranks the verdicts: a run stopped by SIGINT ends with 130 even if every code
    // checked until then was found. Without a signal, a report that could not be finished gives 1
    // whatever the verdicts were.
    if (stops.received())
        return stops.exitStatus();
    return reported ? report.exitStatus() : SomeFailed;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillox-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLOX_VERSION_TEXT));
    // A reader that went away (a pipe into head) does not end the run half-way: what
    // it would have read is dropped.
    std::signal(SIGPIPE, SIG_IGN);
    StopSignals stops;

    const CliArguments arguments = parseArguments(QCoreApplication::arguments());
    if (!arguments.error.isEmpty())
        return cannotStart(arguments.error + QStringLiteral(" (see quillox-check --help)"));
    // Help and version are answered before the application folder is looked at, so they work where
    // there is none.
    switch (arguments.command) {
    case CliArguments::Command::Help:
        std::fputs(helpText().toUtf8().constData(), stdout);
        return Done;
    case CliArguments::Command::Version:
        std::printf("quillox-check %s\n", QUILLOX_VERSION_TEXT);
        return Done;
    default:
        break;
    }
    // Has to come before appFile(), which builds the paths of the database and the settings from
    // this folder.
    setAppFolder(arguments.folder.isEmpty() ? QCoreApplication::applicationDirPath() : arguments.folder);
    if (!QFileInfo(appFolder()).isDir())
        return cannotStart(QDir::toNativeSeparators(appFolder())
                           + QStringLiteral(": there is no such folder"));
    const QString database = appFile(QStringLiteral("links.mdb"));
    // The status is kept rather than returned from the switch, so that closeAll() also runs after
    // a command that failed. By then the CheckRun, local to checkPartners(), is gone.
    int status = Done;
    switch (arguments.command) {
    case CliArguments::Command::Export:
    case CliArguments::Command::Import:
        status = transferPartners(arguments, database);
        break;
    default:
        status = checkPartners(arguments, database, stops);
        break;
    }
    LinkDatabase::closeAll();
    return status;
}
