#include "log/loggingoptions.h"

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
    return settings.*option.field == 1;
}

void setLoggingOption(AppSettings &settings, const LoggingOption &option, bool on)
{
    settings.*option.field = on ? 1 : 0;
}
