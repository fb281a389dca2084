// Startup and "Refresh DB" of the main window over a generated links.mdb of many
// partners (default 100,000) and check history rows (default none), next to sqlite3's
// own count of the same file. With a size in MB, quillox.ini grows to that size after
// its 13 lines (a sparse file), as a settings file that something filled up; compare
// the peak with the size 0.
//   build/bench/startup/bench_startup [partners [history rows [settings MB]]]
#include "ui/recordnavigator.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double sqliteCountMs(const QString &file)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, QStringLiteral("select count(*) from links")});
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int partners = argc > 1 ? atoi(argv[1]) : 100000;
    const int historyRows = argc > 2 ? atoi(argv[2]) : 0;
    const qint64 settingsBytes = (argc > 3 ? atoll(argv[3]) : 0) << 20;
    AppFixture fixture;
    fixture.addPartners(partners);
    fixture.exec(
        QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?) "
                       "insert into checks (partner, page, checked_at, outcome, http_status, final_url, "
                       "redirects, bytes, ms, flags) select 1 + i % ?, 'http://127.0.0.1/p.html', "
                       "'2026-01-01T10:00:00+01:00', 'found', 200, 'http://127.0.0.1/p.html', 0, 5132, 1, '' "
                       "from n where ? > 0"),
        {std::max(historyRows, 1), std::max(partners, 1), historyRows});
    fixture.writeDefaultSettings();
    QFile settings(fixture.path(QStringLiteral("quillox.ini")));
    if (settingsBytes > 0 && !(settings.open(QIODevice::ReadWrite) && settings.resize(settingsBytes)))
        qFatal("cannot grow quillox.ini");
    settings.close();
    ScriptedDialogs dialogs;
    frmMain::endProcess = [] {};
    const double before = peakMegabytes();

    QElapsedTimer t;
    t.start();
    frmMain window;
    window.startup();
    window.show();
    QApplication::processEvents();
    const double startupMs = t.nsecsElapsed() / 1e6;
    const QString first = window.text3->text();

    t.restart();
    window.Command10->click();
    QApplication::processEvents();
    const double refreshMs = t.nsecsElapsed() / 1e6;

    std::printf("partners: %d, check history rows: %d (first shown: %s, caption %s), quillox.ini %.1f MB\n",
                partners, historyRows, qPrintable(first), qPrintable(window.Data1->caption()),
                QFileInfo(settings).size() / 1048576.0);
    std::printf("startup to first partner shown: %.1f ms\n", startupMs);
    std::printf("Refresh DB: %.1f ms\n", refreshMs);
    std::printf("sqlite3 \"select count(*) from links\": %.1f ms\n", sqliteCountMs(fixture.databasePath()));
    std::printf("peak memory: %.1f MB (%.1f MB before the window)\n", peakMegabytes(), before);
    return 0;
}
