// An "All links" run as a user starts it, for the crash-kill trials: the main window
// on the application folder given as the argument, with Auto-Check Links and logging
// on, started with "Goto &URL" (F2). Message boxes are answered with OK. The
// program ends by itself after the run; the trials kill it long before.
#include "base/appfolder.h"
#include "store/committhread.h"
#include "app/frmmain.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The trials kill runs whose commits are handed over, on a machine of any size.
    CommitThread::setUsedOnEveryMachine(true);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s APPLICATION-FOLDER\n", argv[0]);
        return 2;
    }
    setAppFolder(QString::fromLocal8Bit(argv[1]));
    ScriptedDialogs dialogs;
    frmMain::endProcess = [] { std::_Exit(0); };
    frmMain window;
    if (!window.startup())
        return 3;
    window.show();
    window.Check1->setChecked(true);                             // Auto-Check Links
    window.Check3->setChecked(true);                             // Enable Logging
    window.Option2->setChecked(true);                            // All links
    QTimer::singleShot(0, window.mnuGotoUrl, &QAction::trigger); // F2, "Goto &URL"

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&dialogs] {
        if (dialogs.messages().contains(QStringLiteral("You have reached the last entry in the database.")))
            QCoreApplication::exit(0); // quit() would ask the window to close
    });
    watch.start(50);
    return app.exec();
}
