#pragma once

#include <QString>

// The reader's own settings, in mail/.settings beside the messages (quillox.ini keeps
// its fixed lines). Messages are left on the server unless the user says otherwise.
struct ReaderSettings
{
    bool leaveCopyOnServer = true;
};

ReaderSettings loadReaderSettings(const QString &mailFolder);
bool saveReaderSettings(const QString &mailFolder, const ReaderSettings &settings);
