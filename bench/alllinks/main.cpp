// An "All links" run of the real main window (Auto-Check Links, "Don't send email",
// logging on) over partners whose pages nginx serves on 127.0.0.1, against one curl
// process for all pages and a bare libcurl loop, in one run; the run with the check
// history and the link analysis off beside the run with them on (until the last page's
// words are in); the peak memory of the run. The window is offscreen, or with
// --on-display on the display the environment names (QT_QPA_PLATFORM=xcb DISPLAY=:1),
// where painting and the round trips to the display server count too.
// Usage: bench_alllinks [--on-display] [partners [rounds [both|with|without|history [history rows]]]]
//   (default 2000 partners, 3 rounds, both, an empty history); "with", "without" and
//   "history" (the history on, the analysis off) make only that run, for timing them in
//   turns from outside.
#include "base/runstate.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "settings/appsettings.h"
#include "diagnostics/checkdiagnostics.h"
#include "app/form2.h"
#include "app/frmmain.h"
#include "allinksrun.h"
#include "appfixture.h"
#include "loopbackpages.h"
#include "scripteddialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Processor time of the calling thread, user and system.
double threadProcessorMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto micros = [](const timeval &t) { return t.tv_sec * 1e6 + t.tv_usec; };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// What a run adds to its checks, by the name the command line gives it.
enum class Extras { None, History, HistoryAndAnalysis };
struct ExtrasMode
{
    const char *name;
    Extras extras;
    const char *said;
};
constexpr ExtrasMode extrasModes[] = {
    {"without", Extras::None, "without history and analysis"},
    {"history", Extras::History, "with history, without analysis"},
    {"with", Extras::HistoryAndAnalysis, "with history and analysis"},
};

struct RunResult
{
    double pagesPerSecond = 0;
    int cleared = 0;
    int analysed = 0;
    qint64 logBytes = 0;
};

// One run from the first partner to the end message, on a fresh links.mdb.
RunResult allLinksRun(const QStringList &urls, Extras extras, int historyRows = 0)
{
    AppFixture app;
    app.exec(
        QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?) "
                       "insert into checks (partner, page, checked_at, outcome, http_status, final_url, "
                       "redirects, bytes, ms, flags) select 1 + i % ?, 'http://127.0.0.1/p.html', "
                       "'2026-01-01T10:00:00+01:00', 'found', 200, 'http://127.0.0.1/p.html', 0, 5132, 1, '' "
                       "from n where ? > 0"),
        {std::max(historyRows, 1), urls.size(), historyRows});
    // One statement for all partners: their pages are p0.html ... on the one server.
    const QString first = urls.value(0);
    app.exec(
        QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?) "
                       "insert into links (page, email, name, code, done) "
                       "select ? || i || '.html', 'p' || i || '@partner.example', 'Partner ' || i, ?, 'N' "
                       "from n"),
        {urls.size(), first.left(first.lastIndexOf(u'/') + 2), QString::fromUtf8(benchCode)});
    AppSettings &settings = appSettings();
    settings.connectionTimeout = 60;
    settings.logFoundLinks = settings.logUnfoundLinks = settings.logMailStatus = 1;
    settings.logDateStamp = settings.logTimeStamp = 1;

    app.writeSettings(settings);
    ScriptedDialogs dialogs;
    frmMain::endProcess = [] {};
    frmMain window;
    window.findChild<CheckDiagnostics *>()->setEnabled(extras != Extras::None);
    window.findChild<CheckDiagnostics *>()->setAnalysing(extras == Extras::HistoryAndAnalysis);
    window.startup();
    window.show();
    tickUnattendedRun(window);

    QElapsedTimer clock;
    clock.start();
    const double busyBefore = threadProcessorMicroseconds();
    runAllLinksToTheEnd(window, dialogs);
    // The run is over once the last page's words are in the file.
    window.findChild<CheckDiagnostics *>()->analyzer().waitForAll();
    window.findChild<CheckDiagnostics *>()->storeWaitingFlags();
    std::printf("  window thread busy %.0f us per page of %.0f us\n",
                (threadProcessorMicroseconds() - busyBefore) / urls.size(),
                clock.nsecsElapsed() / 1e3 / urls.size());
    RunResult result;
    result.pagesPerSecond = urls.size() / (clock.nsecsElapsed() / 1e9);
    result.cleared = app.rows(QStringLiteral("select count(*) as n from links where done='CC'"))
                         .value(0)
                         .value("n")
                         .toInt();
    result.logBytes = app.readFile(QStringLiteral("quillox.log")).size();
    result.analysed = app.rows(QStringLiteral("select count(*) as n from checks where flags is not null"))
                          .value(0)
                          .value("n")
                          .toInt();
    if (Form2 *report = Form2::current())
        report->close();
    // Closing copies what is left of the write-ahead log into the file, as the
    // program's end does; a run of the program ends with it.
    QElapsedTimer closing;
    closing.start();
    LinkDatabase::closeAll();
    std::printf("  the file closed in %.1f ms\n", closing.nsecsElapsed() / 1e6);
    return result;
}

}

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!arguments.removeAll(QStringLiteral("--on-display")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int pages = arguments.size() > 0 ? std::max(1, arguments[0].toInt()) : 2000;
    const int rounds = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : 3;
    const QString mode = arguments.size() > 2 ? arguments[2] : QStringLiteral("both");
    const int historyRows = arguments.size() > 3 ? std::max(0, arguments[3].toInt()) : 0;
    LoopbackSite site;
    if (!site.start(pages))
        return 1;
    const QStringList urls = site.urls();

    // The machine's load varies: the three run in turns, and each keeps its best round;
    // the ratio of a round is also taken within the round, and the median of those given.
    const long before = peakKilobytes();
    double curlProcess = 0, bare = 0;
    RunResult best, bestWithout;
    std::vector<double> ratios;
    if (mode != QLatin1String("both")) {
        const auto chosen
            = std::find_if(std::begin(extrasModes), std::end(extrasModes),
                           [&mode](const ExtrasMode &m) { return mode == QLatin1String(m.name); });
        const ExtrasMode &run = chosen == std::end(extrasModes) ? extrasModes[0] : *chosen;
        const RunResult result = allLinksRun(urls, run.extras, historyRows);
        std::printf("All links run %s, %d history rows before: %.0f pages/s\n", run.said, historyRows,
                    result.pagesPerSecond);
        return 0;
    }
    for (int round = 0; round < rounds; ++round) {
        const double curlRound = oneCurlProcess(urls, site.folder());
        curlProcess = std::max(curlProcess, curlRound);
        bare = std::max(bare, bareLibcurl(urls));
        for (bool diagnostics : {false, true}) {
            std::printf("  history and analysis %s\n", diagnostics ? "on" : "off");
            const RunResult run = allLinksRun(urls, diagnostics ? Extras::HistoryAndAnalysis : Extras::None);
            RunResult &kept = diagnostics ? best : bestWithout;
            if (run.pagesPerSecond > kept.pagesPerSecond)
                kept = run;
            if (run.cleared != pages)
                std::printf("  the run cleared %d of %d partners\n", run.cleared, pages);
            if (diagnostics && run.analysed != pages)
                std::printf("  the run analysed %d of %d pages\n", run.analysed, pages);
            if (diagnostics) {
                ratios.push_back(run.pagesPerSecond / curlRound);
                std::printf("  round %d: one curl + grep %.0f pages/s, All links %.0f pages/s, %.2f x\n",
                            round + 1, curlRound, run.pagesPerSecond, ratios.back());
            }
        }
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("%d partners, pages of %lld bytes, %d rounds, platform %s%s\n", pages,
                static_cast<long long>(benchPageBytes(0).size()), rounds,
                qPrintable(QApplication::platformName()),
                QAccessible::isActive() ? ", accessibility bridge on" : "");
    std::printf("one curl process + grep   %8.0f pages/s\n", curlProcess);
    std::printf("bare libcurl loop         %8.0f pages/s\n", bare);
    std::printf("All links run, main window %7.0f pages/s  (%.0f %% of bare libcurl, %.2f x one curl)\n",
                best.pagesPerSecond, 100.0 * best.pagesPerSecond / bare, best.pagesPerSecond / curlProcess);
    std::printf("  the same without history and analysis %7.0f pages/s: with them %.0f %% of its speed\n",
                bestWithout.pagesPerSecond, 100.0 * best.pagesPerSecond / bestWithout.pagesPerSecond);
    std::printf("median of the rounds' ratios %.2f x one curl\n", ratios[ratios.size() / 2]);
    std::printf("check log of one run %lld bytes\n", static_cast<long long>(best.logBytes));
    std::printf("peak memory: %ld KB before the runs, %ld KB after\n", before, peakKilobytes());
    return 0;
}
