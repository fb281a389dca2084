#include "cli/runstart.h"

#include "store/linkdatabase.h"
#include "settings/appsettings.h"
#include "settings/passwordstore.h"
#include "settings/settingsfile.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString named(const QString &path, const QString &reason)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

}

QString databaseProblem(const QString &path, bool writes)
{
    if (!QFileInfo::exists(path))
        return named(path,
                     QStringLiteral("there is no partner database (install Quillox into the folder "
                                    "first, or name it with --folder)"));
    if (!LinkDatabase::connection(path).isOpen())
        return LinkDatabase::openError(path);
    if (writes && !LinkDatabase::isWritable(path))
        return named(path,
                     QStringLiteral("the partner database cannot be written (a read-only file or folder)"));
    return {};
}

QString settingsProblem(const QString &path, AppSettings &settings)
{
    const SettingsParse parse = readSettingsFile(path, settings);
    switch (parse.status) {
    case SettingsReadStatus::Read:
        break;
    case SettingsReadStatus::Missing:
        return named(path,
                     QFileInfo::exists(path)
                         ? QStringLiteral("the settings file cannot be read")
                         : QStringLiteral("there is no settings file (start Quillox once to make it)"));
    case SettingsReadStatus::TooShort:
        return named(path, QStringLiteral("the settings file ends before its twelfth value"));
    case SettingsReadStatus::OutOfRange:
        return named(path, QStringLiteral("a number of the settings file lies outside -32768..32767"));
    }
    settings.popPassword = parse.clearTextPassword;
    popPasswordState().known = !parse.clearTextPassword.isEmpty();
    return {};
}

QString mailPasswordProblem(AppSettings &settings, int waitMs)
{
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
