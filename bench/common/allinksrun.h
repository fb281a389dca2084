#pragma once

#include "app/frmmain.h"
#include "scripteddialogs.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

// What the window benchmarks share: an "All links" run as a user starts it for a night
// of checks. Only for targets that link the windows (quillox_gui and the test support).

// Ticks Auto-Check Links, "Don't send email" and Enable Logging, as the benchmarks' runs
// are made.
inline void tickUnattendedRun(frmMain &window)
{
    window.Option2->setChecked(true);
    window.Check1->setChecked(true);
    window.Option6->setChecked(true);
    window.Check3->setChecked(true);
}

// Presses "All links" and returns once the run has shown its end message.
inline void runAllLinksToTheEnd(frmMain &window, const ScriptedDialogs &dialogs)
{
    static const QString endMessage = QStringLiteral("You have reached the last entry in the database.");
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (dialogs.messages().contains(endMessage))
            loop.quit();
    });
    watch.start();
    QTimer::singleShot(0, &window, [&window] { window.Command6[2]->click(); });
    loop.exec();
}
