// The settings file reader: any bytes in quillox.ini are read without harm, and what
// a save writes from a complete read reads back as the same settings.
#include "settings/settingsfile.h"

#include <QByteArray>

namespace {

bool sameValues(const AppSettings &a, const AppSettings &b)
{
    return a.popHost == b.popHost && a.popUserName == b.popUserName && a.smtpHost == b.smtpHost
        && a.senderEmail == b.senderEmail && a.senderName == b.senderName
        && a.connectionTimeout == b.connectionTimeout && a.logUnfoundLinks == b.logUnfoundLinks
        && a.logFoundLinks == b.logFoundLinks && a.logMailStatus == b.logMailStatus
        && a.logDateStamp == b.logDateStamp && a.logTimeStamp == b.logTimeStamp;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    AppSettings read;
    const SettingsParse parse = parseSettings(bytes, read);
    if (parse.status != SettingsReadStatus::Read)
        return 0;
    // A byte-order mark opening the file is not part of the first value, so a first
    // value that itself starts with one cannot come back.
    if (read.popHost.startsWith(QChar(0xfeff)))
        return 0;
    AppSettings again;
    const SettingsParse reread = parseSettings(serialiseSettings(read, {}), again);
    if (reread.status != SettingsReadStatus::Read || !reread.clearTextPassword.isEmpty()
        || !sameValues(read, again))
        __builtin_trap();
    return 0;
}
