#include "settings/appsettings.h"

AppSettings &appSettings()
{
    static AppSettings settings;
    return settings;
}

void resetAppSettings()
{
    appSettings() = AppSettings{};
}
