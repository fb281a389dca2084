/*
 * Keeps the reader's one setting in an INI file inside the mail folder; a missing file or key
 * reads as leaving the messages on the server.
 */
#include "reader/readersettings.h"

#include <QSettings>

namespace {

const QString leaveKey = QStringLiteral("leaveCopyOnServer");

QString settingsPath(const QString &mailFolder)
{
    return mailFolder + QStringLiteral("/.settings");
}

}

ReaderSettings loadReaderSettings(const QString &mailFolder)
{
    const QSettings file(settingsPath(mailFolder), QSettings::IniFormat);
    ReaderSettings settings;
    settings.leaveCopyOnServer = file.value(leaveKey, true).toBool();
    return settings;
}

bool saveReaderSettings(const QString &mailFolder, const ReaderSettings &settings)
{
    QSettings file(settingsPath(mailFolder), QSettings::IniFormat);
    file.setValue(leaveKey, settings.leaveCopyOnServer);
    // Writes now: a failure shows in status() only after the write was tried.
    file.sync();
    return file.status() == QSettings::NoError;
}
