// An "All links" run of the real main window (Auto-Check Links, "Don't send email",
// logging on) over partners on many hosts whose pages are answered after a delay,
// against `curl --parallel --parallel-max 16` over the same addresses, piped into
// `grep -ciF`, in alternating rounds. Partner i is on host 127.0.0.(2 + i mod hosts),
// all served by tests/support/httpserver.py, which counts the connections each host
// has open; the benchmark prints the most any one host had at once during each run.
// Prints every round and the medians.
//
// Usage: bench_latency [partners [rounds [hosts [delay ms [pages|all]]]]]
//   (default 320 partners, 5 rounds, 32 hosts, 50 ms, pages). With "all" every answer
//   comes after the delay, the sites' robots.txt that the link analysis asks for too;
//   with "pages" only the pages do. On a real display:
//   Xvfb :7 & QT_QPA_PLATFORM=xcb DISPLAY=:7 build/bench/latency/bench_latency
#include "base/runstate.h"
#include "fetch/robotscache.h"
#include "store/linkdatabase.h"
#include "settings/appsettings.h"
#include "diagnostics/checkdiagnostics.h"
#include "app/form2.h"
#include "app/frmmain.h"
#include "allinksrun.h"
#include "appfixture.h"
#include "localhttpserver.h"
#include "loopbackpages.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString partnerCode = QStringLiteral("<a href=\"http://127.0.0.1/\">Quillox Partner</a>");

struct Round
{
    double pagesPerSecond = 0;
    int mostPerHost = -1;
    int checked = 0; // pages with the code found
};

// A page's own delay, unless the server delays every answer.
QStringList partnerPages(const LocalHttpServer &server, int partners, int hosts, int pageDelayMs)
{
    QStringList pages;
    for (int i = 0; i < partners; ++i)
        pages << server.hostUrl(i % hosts, QStringLiteral("/page?ms=%1&partner=%2").arg(pageDelayMs).arg(i));
    return pages;
}

Round allLinksRun(LocalHttpServer &server, const QStringList &pages)
{
    AppFixture app;
    for (int i = 0; i < pages.size(); ++i)
        app.addPartner({{"page", pages.at(i)},
                        {"email", QStringLiteral("p%1@partner.example").arg(i)},
                        {"code", partnerCode},
                        {"done", "N"}});
    AppSettings &settings = appSettings();
    settings.connectionTimeout = 60;
    settings.logFoundLinks = settings.logUnfoundLinks = settings.logMailStatus = 1;
    settings.logDateStamp = settings.logTimeStamp = 1;
    app.writeSettings(settings);
    // Every round asks the sites for their robots.txt, as the first run of a day does.
    RobotsCache::shared().clear();

    ScriptedDialogs dialogs;
    frmMain::endProcess = [] {};
    Round round;
    {
        frmMain window;
        window.startup();
        window.show();
        tickUnattendedRun(window);

        server.connections(true);
        QElapsedTimer clock;
        clock.start();
        runAllLinksToTheEnd(window, dialogs);
        round.pagesPerSecond = pages.size() / (clock.nsecsElapsed() / 1e9);
        round.mostPerHost = server.mostConnectionsToOneHost();
        window.findChild<CheckDiagnostics *>()->analyzer().waitForAll();
        if (Form2 *report = Form2::current())
            report->close();
    }
    round.checked = app.rows(QStringLiteral("select count(*) as n from links where done='CC'"))
                        .value(0)
                        .value("n")
                        .toInt();
    LinkDatabase::closeAll();
    return round;
}

Round parallelCurl(LocalHttpServer &server, const QStringList &pages, const QString &dir)
{
    const QString config = writeCurlConfig(pages, dir);
    server.connections(true);
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("curl -s --parallel --parallel-max 16 -K '%1' | grep -ciF '%2'")
                     .arg(config, partnerCode)});
    shell.waitForFinished(-1);
    Round round;
    round.pagesPerSecond = pages.size() / (clock.nsecsElapsed() / 1e9);
    round.mostPerHost = server.mostConnectionsToOneHost();
    round.checked = shell.readAllStandardOutput().trimmed().toInt();
    return round;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int partners = argc > 1 ? std::max(1, atoi(argv[1])) : 320;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int hosts = argc > 3 ? std::clamp(atoi(argv[3]), 1, 250) : 32;
    const int delayMs = argc > 4 ? std::max(0, atoi(argv[4])) : 50;
    const bool everyAnswer = argc > 5 && QByteArray(argv[5]) == "all";

    LocalHttpServer server;
    server.setHosts(hosts);
    if (everyAnswer)
        server.setAnswerDelay(delayMs);
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    QTemporaryDir dir;
    const QStringList pages = partnerPages(server, partners, hosts, everyAnswer ? 0 : delayMs);
    std::printf("%d partners on %d hosts, every %s answered after %d ms, platform %s\n", partners, hosts,
                everyAnswer ? "request (robots.txt too)" : "page", delayMs,
                qPrintable(QGuiApplication::platformName()));

    std::vector<double> quillox, curl;
    int quilloxMost = 0, curlMost = 0;
    for (int round = 0; round < rounds; ++round) {
        // Who goes first alternates, so that a drift of the machine's speed favours neither.
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                const Round run = parallelCurl(server, pages, dir.path());
                curl.push_back(run.pagesPerSecond);
                curlMost = std::max(curlMost, run.mostPerHost);
                std::printf("  round %d  curl --parallel-max 16 %7.1f pages/s, most per host %d%s\n",
                            round + 1, run.pagesPerSecond, run.mostPerHost,
                            run.checked == partners ? "" : ", pages missed");
            } else {
                const Round run = allLinksRun(server, pages);
                quillox.push_back(run.pagesPerSecond);
                quilloxMost = std::max(quilloxMost, run.mostPerHost);
                std::printf("  round %d  All links run          %7.1f pages/s, most per host %d%s\n",
                            round + 1, run.pagesPerSecond, run.mostPerHost,
                            run.checked == partners ? "" : ", partners not cleared");
            }
            std::fflush(stdout);
        }
    }
    const double q = median(quillox), c = median(curl);
    std::printf("median All links run          %7.1f pages/s, most connections to one host %d\n", q,
                quilloxMost);
    std::printf("median curl --parallel-max 16 %7.1f pages/s, most connections to one host %d\n", c,
                curlMost);
    std::printf("ratio %.2f (goal at least 0.80, at most 2 connections to one host)\n", q / c);
    return 0;
}
