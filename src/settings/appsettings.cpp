/*
 * Holds the settings and the password state in function-local statics, built on first use and
 * reset together.
 */
#include "settings/appsettings.h"

AppSettings &appSettings()
{
    static AppSettings settings;
    return settings;
}

PopPasswordState &popPasswordState()
{
    static PopPasswordState state;
    return state;
}

void resetAppSettings()
{
    appSettings() = AppSettings{};
    popPasswordState() = PopPasswordState{};
}
