#pragma once

#include "base/clock.h"

#include <QString>

#include <functional>

struct AppSettings;
struct RunState;

// "quillox.log" in the application folder.
QString checkLogPath();

// Appends the check log entry for one partner: the verdict lines chosen by the pending
// events of `run` and the logging options of `options`, the mail status lines and the
// separator of 78 asterisks, each line ended by CR LF. `page` and `email` are the
// partner's addresses as the main window shows them. The clock is read once for every
// line that carries a date or time, when that line is written.
//
// The file is opened for appending and closed again within the call. When it cannot be
// opened or a line cannot be written the entry is abandoned without a message: the
// lines already written stay, no separator follows them. Returns whether the whole
// entry was written. Leaves `run` unchanged; see writeCheckLogAndClearEvents().
bool WriteCheckLog(const RunState &run, const AppSettings &options, const QString &page, const QString &email,
                   const Clock &clock = now, const QString &logPath = checkLogPath());

// The main window's log write: shows "Writing status to log file" through `setStatus`,
// writes the entry, empties the status line only when the entry was written completely
// (an abandoned write leaves the text standing, the user's only sign of it), and then
// clears the pending events, so no later entry reports them under another partner.
bool writeCheckLogAndClearEvents(RunState &run, const AppSettings &options, const QString &page,
                                 const QString &email, const std::function<void(const QString &)> &setStatus);

// Clears pendingFound, pendingNotFound and pendingTimeout. Every operation that sets a
// pending event calls this before it ends, whether or not it wrote the log.
void clearPendingLogEvents(RunState &run);
