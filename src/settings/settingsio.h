#pragma once

#include "settings/settingsfile.h"

#include <QString>

#include <functional>

class QWidget;

// The application's settings file, quillox.ini in the application folder.
QString settingsFilePath();

enum class LoadSettingsOutcome {
    Loaded, // AppSettings holds a complete read
    Quit,   // the settings could not be saved and the user chose to quit
};

using LoggingMarksSetter = std::function<void(const LoggingMarks &)>;

// Startup: reads quillox.ini into AppSettings and the password from the password store.
// While the file cannot be read, the Connection Options dialog is shown again and again.
// After a complete read, setMarks receives the check marks of the five logging menu
// entries.
LoadSettingsOutcome LoadSettings(QWidget *parent, const LoggingMarksSetter &setMarks);

struct SettingsSaveResult
{
    bool saved = false;
    QString failure; // names the file and the reason
};

// Writes quillox.ini from AppSettings (line 3 empty) and the password to the store.
// A problem with the store is told once per run; a failed file write is returned.
SettingsSaveResult SaveSettings(QWidget *parent, const SettingsSaveChoices &choices);
// The same, telling the user in a message box when the file could not be written.
bool saveSettingsTellingFailure(QWidget *parent, const SettingsSaveChoices &choices);
