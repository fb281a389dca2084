#pragma once

#include "settings/appsettings.h"

#include <QList>
#include <QString>

// The five switches of the "Logging options" menu, each mirroring one field of
// AppSettings (1 on, 0 off), in menu order.
struct LoggingOption
{
    const char *objectName;     // the menu entry's name, e.g. "mnuunfound"
    const char *caption;        // "Unfound Links"
    qint16 AppSettings::*field; // &AppSettings::logUnfoundLinks
};

const QList<LoggingOption> &loggingOptions();

bool isLoggingOptionOn(const AppSettings &settings, const LoggingOption &option);
void setLoggingOption(AppSettings &settings, const LoggingOption &option, bool on);

// Which of the five are on, in words, for the tool tip of "Enable Logging": with all of
// them off a log entry holds only the page address and its mail line, which reads like
// a pass.
QString loggingOptionsSummary(const AppSettings &settings);
