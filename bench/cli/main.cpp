// quillox-check --all --json over partners on many loopback hosts that answer slowly,
// against curl --parallel over the same addresses, taking turns; the most connections
// each host saw at once.
// Usage: bench_cli [partners [hosts [delay ms [rounds [jobs [per host [pages|all]]]]]]]
//   (default 320 partners on 32 hosts answering after 50 ms, 3 rounds, 16 jobs, 2 per
//   host, pages). With "all" every answer comes after the delay, the sites' robots.txt
//   that the link analysis asks for too; with "pages" only the pages do.
#include "settings/appsettings.h"
#include "appfixture.h"
#include "loopbackpages.h"
#include "partnerhosts.h"
#include "windowlesscheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

int argument(int argc, char *argv[], int index, int fallback)
{
    return argc > index ? std::max(1, atoi(argv[index])) : fallback;
}

// Seconds of one quillox-check run over a fresh copy of the partners.
double checkRun(const QStringList &pages, int jobs, int perHost, int *found)
{
    AppFixture app;
    for (int i = 0; i < pages.size(); ++i)
        app.addPartner({{"page", pages.at(i)},
                        {"email", QStringLiteral("p%1@partner.example").arg(i)},
                        {"code", PartnerHosts::code()},
                        {"done", "N"}});
    AppSettings settings = loggingEverything(QStringLiteral("127.0.0.1:1"));
    settings.connectionTimeout = 60;
    app.writeSettings(settings);
    QProcess program;
    QElapsedTimer clock;
    clock.start();
    program.start(QStringLiteral(QUILLOX_CHECK_PROGRAM),
                  {QStringLiteral("--all"), QStringLiteral("--json"), QStringLiteral("--jobs"),
                   QString::number(jobs), QStringLiteral("--per-host"), QString::number(perHost),
                   QStringLiteral("--folder"), app.folder()});
    program.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    *found = int(program.readAllStandardOutput().count("\"outcome\":\"found\""));
    return seconds;
}

// Seconds of one curl process fetching every address, at most jobs at once.
double curlRun(const QStringList &pages, const QString &folder, int jobs)
{
    const QString config = writeCurlConfig(pages, folder, true);
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
                QString::number(jobs), QStringLiteral("-K"), config});
    curl.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e9;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int partners = argument(argc, argv, 1, 320);
    const int hosts = argument(argc, argv, 2, 32);
    const int delay = argument(argc, argv, 3, 50);
    const int rounds = argument(argc, argv, 4, 3);
    const int jobs = argument(argc, argv, 5, 16);
    const int perHost = argument(argc, argv, 6, 2);
    const bool delayAll = argc > 7 && QByteArray(argv[7]) == "all";
    PartnerHosts sites;
    if (!sites.start(hosts, delayAll ? delay : 0)) {
        std::fprintf(stderr, "%s\n", qPrintable(sites.error()));
        return 1;
    }
    QStringList pages;
    for (int i = 0; i < partners; ++i)
        pages << sites.url(i % hosts, QStringLiteral("/found/%1?wait=%2").arg(i).arg(delay));

    QTemporaryDir scratch;
    QList<double> check, curl;
    int mostConnections = 0;
    for (int round = 0; round < rounds; ++round) {
        int found = 0;
        curl << curlRun(pages, scratch.path(), jobs);
        sites.resetConnections();
        check << checkRun(pages, jobs, perHost, &found);
        for (int host = 0; host < hosts; ++host)
            mostConnections = std::max(mostConnections, sites.maxConnections(host));
        if (found != partners)
            std::printf("  round %d: quillox-check found %d of %d codes\n", round + 1, found, partners);
    }
    std::printf("%d partners on %d hosts, %s answered after %d ms, %d rounds, medians\n", partners, hosts,
                delayAll ? "everything" : "the pages", delay, rounds);
    std::printf("curl --parallel --parallel-max %d      %6.2f s  %7.1f pages/s\n", jobs, median(curl),
                partners / median(curl));
    std::printf("quillox-check --all --json --jobs %d --per-host %d  %6.2f s  %7.1f pages/s  (%.2f x curl)\n",
                jobs, perHost, median(check), partners / median(check), median(curl) / median(check));
    std::printf("most connections quillox-check had open to one host at once: %d\n", mostConnections);
    return 0;
}
