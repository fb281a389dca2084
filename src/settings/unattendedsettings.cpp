/*
 * Loads the settings without any dialog: a failure comes back as text for the caller, and an empty
 * text means success. The file must be read first, because the password step depends on the user
 * name and the known flag it leaves behind.
 */
#include "settings/unattendedsettings.h"

#include "settings/appsettings.h"
#include "settings/passwordstore.h"
#include "settings/settingsfile.h"

#include <QDir>
#include <QFileInfo>

QString readSettingsUnattended(const QString &path, AppSettings &settings)
{
    const SettingsParse parse = readSettingsFile(path, settings);
    QString reason;
    switch (parse.status) {
    case SettingsReadStatus::Read:
        settings.popPassword = parse.clearTextPassword;
        popPasswordState().known = !parse.clearTextPassword.isEmpty();
        return {};
    case SettingsReadStatus::Missing:
        // Missing also covers a file that exists but cannot be opened, so the two are told apart
        // here.
        reason = QFileInfo::exists(path)
            ? QStringLiteral("the settings file cannot be read")
            : QStringLiteral("there is no settings file (start Quillox once to make it)");
        break;
    case SettingsReadStatus::TooShort:
        reason = QStringLiteral("the settings file ends before its twelfth value");
        break;
    case SettingsReadStatus::OutOfRange:
        reason = QStringLiteral("a number of the settings file lies outside -32768..32767");
        break;
    }
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

QString readMailPasswordUnattended(AppSettings &settings, int waitMs)
{
    // Without a user name the store is never asked, so no wait occurs.
    if (settings.popUserName.isEmpty() || popPasswordState().known)
        return {};
    const PasswordStore::Read read = PasswordStore::readPassword(waitMs);
    switch (read.status) {
    case PasswordStore::Status::Ok:
    case PasswordStore::Status::NotFound:
        settings.popPassword = read.password;
        popPasswordState().known = true;
        return {};
    case PasswordStore::Status::Locked:
    case PasswordStore::Status::Unavailable:
        break;
    }
    return QStringLiteral("the keyring holding the mail password is locked or unreachable");
}
