/*
 * Runs waiting events at most once per millisecond, counted from the end of the previous pass.
 */
#include "app/eventpause.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
constexpr qint64 pauseSpacingNs = 1'000'000;
}

void letEventsRun()
{
    static QElapsedTimer sinceLastPass;
    if (sinceLastPass.isValid() && sinceLastPass.nsecsElapsed() < pauseSpacingNs)
        return;
    QCoreApplication::processEvents();
    sinceLastPass.start();
}
