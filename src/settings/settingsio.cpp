/*
 * Moves settings between quillox.ini, the shared AppSettings record and the password store.
 * Loading turns to the password only after a complete read of the file; saving touches the store
 * only after the file is written. Both share the known flag of popPasswordState(): loading sets it
 * once the record's password is settled, and saving checks it before writing to the store.
 */
#include "settings/settingsio.h"

#include "base/appfolder.h"
#include "ui/dialogseam.h"
#include "settings/appsettings.h"
#include "settings/connectionoptionsform.h"
#include "settings/passwordstore.h"

#include <QDir>

namespace {

// Both kinds of problem share one flag: after a notice about a locked store, an unreachable one
// later in the same run stays silent.
void tellStoreProblem(QWidget *parent, PasswordStore::Status status)
{
    PopPasswordState &state = popPasswordState();
    if (state.storeProblemTold)
        return;
    state.storeProblemTold = true;
    const QString what = status == PasswordStore::Status::Locked
        ? QStringLiteral("The desktop's password store is locked, so Quillox cannot read or "
                         "store the POP password.")
        : QStringLiteral("The desktop's password store cannot be reached, so Quillox cannot "
                         "read or store the POP password.");
    notice(parent,
           what
               + QStringLiteral("\nA password you type is kept only until Quillox ends; it is "
                                "never written to quillox.ini, and a stored one is left as "
                                "it is."),
           QMessageBox::Warning);
}

// A clear-text password in line 3 (written by an old version) is used as it is and
// moves to the store at the next save.
void loadPassword(QWidget *parent, const QString &clearTextPassword)
{
    AppSettings &settings = appSettings();
    PopPasswordState &state = popPasswordState();
    if (!clearTextPassword.isEmpty()) {
        settings.popPassword = clearTextPassword;
        state.known = true;
        return;
    }
    if (state.known)
        return; // typed in this run's Connection Options dialog; the store has it or failed
    const PasswordStore::Read read = PasswordStore::readPassword();
    switch (read.status) {
    case PasswordStore::Status::Ok:
    case PasswordStore::Status::NotFound:
        // NotFound gives an empty password that still counts as known, so the next save may write
        // to the store.
        settings.popPassword = read.password;
        state.known = true;
        break;
    case PasswordStore::Status::Locked:
    case PasswordStore::Status::Unavailable:
        tellStoreProblem(parent, read.status);
        break;
    }
}

}

QString settingsFilePath()
{
    return appFile(QStringLiteral("quillox.ini"));
}

LoadSettingsOutcome LoadSettings(QWidget *parent, const LoggingMarksSetter &setMarks)
{
    // Without a quit, the file is read again after the dialog. A failed read keeps what it got:
    // with only seven lines, the texts other than the password and the timeout are already in the
    // record when the dialog opens.
    for (;;) {
        const SettingsParse parse = readSettingsFile(settingsFilePath(), appSettings());
        if (parse.status == SettingsReadStatus::Read) {
            // The marks go first because reading the password can wait up to desktopWaitMs for the
            // store.
            if (setMarks)
                setMarks(loggingMarksOf(appSettings()));
            loadPassword(parent, parse.clearTextPassword);
            return LoadSettingsOutcome::Loaded;
        }
        ConnectionOptionsForm form(parent);
        if (form.exec() == ConnectionOptionsForm::QuitRequested)
            return LoadSettingsOutcome::Quit;
    }
}

SettingsSaveResult SaveSettings(QWidget *parent, const SettingsSaveChoices &choices)
{
    const QString path = settingsFilePath();
    const QString reason = writeSettingsFile(path, serialiseSettings(appSettings(), choices));
    if (!reason.isEmpty()) {
        return {false,
                QStringLiteral("The settings could not be saved to \"%1\": %2.")
                    .arg(QDir::toNativeSeparators(path), reason)};
    }
    // Only a password read from the store or typed goes there: after a failed read the
    // record holds an empty one that must not replace the stored password.
    if (popPasswordState().known) {
        // A store failure is told here but does not change the result, which speaks for the file
        // alone.
        const PasswordStore::Status status = PasswordStore::writePassword(appSettings().popPassword);
        if (status != PasswordStore::Status::Ok)
            tellStoreProblem(parent, status);
    }
    return {true, {}};
}

bool saveSettingsTellingFailure(QWidget *parent, const SettingsSaveChoices &choices)
{
    const SettingsSaveResult result = SaveSettings(parent, choices);
    if (!result.saved)
        notice(parent, result.failure, QMessageBox::Critical);
    return result.saved;
}
