// Pages per second of the web robot's crawl with no wait between requests, over a
// site of 5 KB pages served by nginx on 127.0.0.1 in which each page links to ten
// others, beside wget crawling the same site (--recursive, robots.txt honoured, one
// connection) and a bare libcurl loop fetching the same pages without reading them.
// The robot reads every page (title, links, text) and matches a search expression.
// Usage: bench_robot [pages [rounds]]   (default 2000 pages, 3 rounds)
#include "fetch/robotscache.h"
#include "robot/crawler.h"
#include "loopbackpages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Page i links to pages 10i+1 ... 10i+10 (a tree every page of which the crawl
// reaches), back to its parent and to the first page.
QByteArray linkedPage(int index, int pages)
{
    QByteArray page = benchPageBytes(index);
    QByteArray links = "<ul>";
    for (int child = 10 * index + 1; child <= 10 * index + 10 && child < pages; ++child)
        links += "<li><a href=\"p" + QByteArray::number(child) + ".html\">Page " + QByteArray::number(child)
            + "</a></li>";
    links += "<li><a href=\"p" + QByteArray::number(index / 10) + ".html\">up</a></li>"
        + "<li><a href=\"/p0.html#top\">home</a></li></ul>";
    return page.replace("</body>", links + "</body>");
}

double robotCrawl(const QString &start, int pages, int *visited)
{
    RobotsCache robots;
    Crawler crawler(nullptr, 0, &robots);
    CrawlRequest request;
    request.start = QUrl(start);
    request.depth = 100;
    request.pageLimit = pages;
    SearchExpression::Error error;
    SearchExpression::parse(QStringLiteral("\"lorem ipsum\" AND (partner OR page) NOT casino"),
                            &request.expression, &error);
    QEventLoop loop;
    QObject::connect(&crawler, &Crawler::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    crawler.start(request);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    *visited = crawler.counts().visited;
    return *visited / seconds;
}

double wgetCrawl(const QString &start, int pages, int *fetched)
{
    QTemporaryDir dir;
    QProcess wget;
    wget.setWorkingDirectory(dir.path());
    QElapsedTimer clock;
    clock.start();
    wget.start(QStringLiteral("wget"),
               {QStringLiteral("--recursive"), QStringLiteral("--level=inf"),
                QStringLiteral("--no-directories"), QStringLiteral("--delete-after"),
                QStringLiteral("--no-verbose"), QStringLiteral("-e"), QStringLiteral("robots=on"), start});
    if (!wget.waitForStarted()) {
        *fetched = 0;
        return 0;
    }
    wget.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    // One line per file downloaded, robots.txt among them.
    *fetched = int(wget.readAllStandardError().count("URL:")) - 1;
    return std::min(*fetched, pages) / seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    LoopbackSite site;
    if (!site.start(pages, [pages](int index) { return linkedPage(index, pages); }))
        return 1;
    const QStringList urls = site.urls();
    const QString start = urls.first();

    // The machine's load varies: the three run in turns, and each keeps its best round.
    double robot = 0, wget = 0, bare = 0;
    int visited = 0, fetched = 0;
    for (int round = 0; round < rounds; ++round) {
        robot = std::max(robot, robotCrawl(start, pages, &visited));
        wget = std::max(wget, wgetCrawl(start, pages, &fetched));
        bare = std::max(bare, bareLibcurl(urls));
    }
    std::printf("%d pages of about %lld bytes, ten links each\n", pages,
                static_cast<long long>(linkedPage(1, pages).size()));
    std::printf("web robot, no wait       %8.0f pages/s  (%d pages visited)\n", robot, visited);
    std::printf("wget --recursive         %8.0f pages/s  (%d pages fetched)\n", wget, fetched);
    std::printf("bare libcurl loop        %8.0f pages/s  (no page read)\n", bare);
    std::printf("peak memory of this process %ld KB\n", peakKilobytes());
    return 0;
}
