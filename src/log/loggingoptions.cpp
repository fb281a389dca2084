/*
 * Ties each logging option's menu name and caption to its AppSettings field through a member
 * pointer, so that reading, setting and summing up all work from one table. The order of its rows
 * is also the order of the menu entries and of the captions in the summary.
 */
#include "log/loggingoptions.h"

#include <QStringList>

const QList<LoggingOption> &loggingOptions()
{
    static const QList<LoggingOption> options{
        {"mnuunfound", "Unfound Links", &AppSettings::logUnfoundLinks},
        {"mnuFound", "Found Links", &AppSettings::logFoundLinks},
        {"mnuMailstatus", "Mail Status", &AppSettings::logMailStatus},
        {"mnuDatestamp", "Date Stamp", &AppSettings::logDateStamp},
        {"mnuTimestamp", "Time Stamp", &AppSettings::logTimeStamp},
    };
    return options;
}

bool isLoggingOptionOn(const AppSettings &settings, const LoggingOption &option)
{
    // Exactly 1 counts as on: a field holding 2 or -1 reads as off.
    return settings.*option.field == 1;
}

void setLoggingOption(AppSettings &settings, const LoggingOption &option, bool on)
{
    settings.*option.field = on ? 1 : 0;
}

QString loggingOptionsSummary(const AppSettings &settings)
{
    QStringList on;
    for (const LoggingOption &option : loggingOptions())
        if (isLoggingOptionOn(settings, option))
            on << QString::fromLatin1(option.caption);
    if (on.isEmpty())
        return QStringLiteral("Every logging option is off (Reports > Logging options): a log entry holds "
                              "only the page address and its mail line, not the verdict.");
    // With only logFoundLinks and logTimeStamp at 1 the list reads "Found Links, Time Stamp".
    return QStringLiteral("Logging options on: %1 (Reports > Logging options)")
        .arg(on.join(QStringLiteral(", ")));
}
