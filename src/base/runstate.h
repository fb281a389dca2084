#pragma once

#include <QString>

// The process-wide run record through which the main window's handlers see each
// other's choices. Zeroed at start, never saved. Flags hold 0 or 1 and are tested for 1.
struct RunState
{
    QString runMode; // "one", "all-in-one" or "annars"
    qint16 autoCheckLinks = 0;
    qint16 autoSendEmail = 0;
    qint16 loggingEnabled = 0;
    qint16 includeSearchCode = 0;
    qint16 mailDeclined = 0;
    qint16 stopRequest = 0; // 0 none, 1 stop this address, 2 stop the whole run
    qint16 pendingFound = 0;
    qint16 pendingNotFound = 0;
    qint16 pendingTimeout = 0;
    qint16 endOfSetReached = 0;
    qint16 connectInProgress = 0;
    qint16 timerTicks = 0;
    qint16 editFromMainWindow = 0;
    qint16 mailMenuUsed = 0;
    QString databasePath;
    QString mailHeader;
    QString mailFooter;
};

RunState &runState();
// Tests build several main windows in one process; each starts from a zeroed record.
void resetRunState();
