// Pages per second of the transfer component against the two references, in one run,
// over pages served by nginx on 127.0.0.1: one curl process for all addresses piped
// into one grep, a bare libcurl loop with connection reuse, and Inet fetching page
// after page (chunks taken and the code searched, as the main window does).
// Usage: bench_fetch [pages [rounds]]   (default 2000 pages of 5 KB, 5 rounds)
#include "fetch/codematch.h"
#include "fetch/inet.h"
#include "loopbackpages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

double throughInet(const QStringList &urls)
{
    Inet inet;
    inet.setRequestTimeout(60);
    int next = 0;
    int found = 0;
    int failed = 0;
    QEventLoop loop;
    const QString wanted = QString::fromUtf8(benchCode);
    auto fetchNext = [&] {
        if (next == urls.size()) {
            loop.quit();
            return;
        }
        const QString url = urls.at(next++);
        inet.setUrl(url);
        inet.Execute(url,
                     QStringLiteral("GET ") + url.section(u'/', -1) + QStringLiteral(" C:\\quillox.htm"));
    };
    QObject::connect(&inet, &Inet::StateChanged, &inet, [&](int state) {
        if (state == Inet::ResponseCompleted) {
            QString page;
            for (QString chunk = inet.GetChunk(8192); !chunk.isEmpty(); chunk = inet.GetChunk(8192))
                page += chunk;
            if (findCode(page, trimBlanks(wanted)) >= 0)
                ++found;
        } else if (state == Inet::Error) {
            ++failed;
        } else {
            return;
        }
        QTimer::singleShot(0, &inet, fetchNext);
    });
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, &inet, fetchNext);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (found != urls.size())
        std::printf("  Inet found the code in %d pages only, %d failed\n", found, failed);
    return urls.size() / seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    LoopbackSite site;
    if (!site.start(pages))
        return 1;
    const QStringList urls = site.urls();

    // The machine's load varies: the three run in turns, and each keeps its best round.
    double curlProcess = 0, bare = 0, inet = 0;
    for (int round = 0; round < rounds; ++round) {
        curlProcess = std::max(curlProcess, oneCurlProcess(urls, site.folder()));
        bare = std::max(bare, bareLibcurl(urls));
        inet = std::max(inet, throughInet(urls));
    }
    std::printf("%d pages of %lld bytes\n", pages, static_cast<long long>(benchPageBytes(0).size()));
    std::printf("one curl process + grep  %8.0f pages/s\n", curlProcess);
    std::printf("bare libcurl loop        %8.0f pages/s\n", bare);
    std::printf("Inet page after page     %8.0f pages/s  (%.0f %% of bare libcurl)\n", inet,
                100.0 * inet / bare);
    std::printf("peak memory of this process %ld KB\n", peakKilobytes());
    return 0;
}
