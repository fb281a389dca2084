// Pages per second of the transfer component against the two references, in one run,
// over pages served by nginx on 127.0.0.1: one curl process for all addresses piped
// into one grep, a bare libcurl loop with connection reuse, and Inet fetching page
// after page (chunks taken and the code searched, as the main window does).
// Usage: bench_fetch [pages [rounds]]   (default 2000 pages of 5 KB, 5 rounds)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <string>

#include <curl/curl.h>
#include <sys/resource.h>

#include "app/codematch.h"
#include "fetch/inet.h"

namespace {

const QByteArray code = "<a href=\"http://www.quillox-partner.example/\">Our Partner</a>";

QByteArray pageBytes(int index)
{
    QByteArray page = "<html><head><title>Page " + QByteArray::number(index) + "</title></head><body>\r\n";
    while (page.size() < 5000)
        page += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\r\n";
    return page + code + "\r\n</body></html>\r\n";
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool startNginx(QProcess &nginx, const QString &dir, int port, int pages)
{
    QDir(dir).mkdir(QStringLiteral("www"));
    for (int i = 0; i < pages; ++i) {
        QFile file(QStringLiteral("%1/www/p%2.html").arg(dir).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(pageBytes(i)) < 0)
            return false;
    }
    QFile config(dir + QStringLiteral("/nginx.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral(
                     "daemon off; master_process off; pid %1/nginx.pid; error_log stderr;\n"
                     "events {}\nhttp {\n access_log off;\n"
                     " client_body_temp_path %1/t1; proxy_temp_path %1/t2; fastcgi_temp_path %1/t3;\n"
                     " uwsgi_temp_path %1/t4; scgi_temp_path %1/t5;\n"
                     " server { listen 127.0.0.1:%2; root %1/www; }\n}\n")
                     .arg(dir)
                     .arg(port)
                     .toUtf8());
    config.close();
    nginx.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    nginx.start(QStringLiteral("/usr/sbin/nginx"),
                {QStringLiteral("-p"), dir, QStringLiteral("-c"), config.fileName(), QStringLiteral("-e"),
                 QStringLiteral("stderr")});
    if (!nginx.waitForStarted())
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

double oneCurlProcess(const QStringList &urls, const QString &dir)
{
    QFile config(dir + QStringLiteral("/curl.cfg"));
    config.open(QIODevice::WriteOnly);
    for (const QString &url : urls)
        config.write("url = \"" + url.toUtf8() + "\"\n");
    config.close();
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                       QStringLiteral("curl -s -K '%1' | grep -ciF '%2'")
                                           .arg(config.fileName(), QString::fromUtf8(code))});
    shell.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (shell.readAllStandardOutput().trimmed().toInt() != urls.size())
        std::printf("  one curl + grep missed pages\n");
    return urls.size() / seconds;
}

size_t appendTo(char *data, size_t size, size_t count, void *out)
{
    static_cast<std::string *>(out)->append(data, size * count);
    return size * count;
}

double bareLibcurl(const QStringList &urls)
{
    CURL *easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendTo);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    QElapsedTimer clock;
    clock.start();
    for (const QString &url : urls) {
        body.clear();
        const QByteArray address = url.toUtf8();
        curl_easy_setopt(easy, CURLOPT_URL, address.constData());
        curl_easy_perform(easy);
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    curl_easy_cleanup(easy);
    return urls.size() / seconds;
}

double throughInet(const QStringList &urls)
{
    Inet inet;
    inet.setRequestTimeout(60);
    int next = 0;
    int found = 0;
    int failed = 0;
    QEventLoop loop;
    const QString wanted = QString::fromUtf8(code);
    auto fetchNext = [&] {
        if (next == urls.size()) {
            loop.quit();
            return;
        }
        const QString url = urls.at(next++);
        inet.setURL(url);
        inet.Execute(url, QStringLiteral("GET ") + url.section(u'/', -1) + QStringLiteral(" C:\\quillox.htm"));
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
    QTemporaryDir dir;
    const int port = freePort();
    QProcess nginx;
    if (!startNginx(nginx, dir.path(), port, pages)) {
        std::fprintf(stderr, "nginx did not start\n");
        return 1;
    }
    QStringList urls;
    for (int i = 0; i < pages; ++i)
        urls << QStringLiteral("http://127.0.0.1:%1/p%2.html").arg(port).arg(i);

    // The machine's load varies: the three run in turns, and each keeps its best round.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    double curlProcess = 0, bare = 0, inet = 0;
    for (int round = 0; round < rounds; ++round) {
        curlProcess = std::max(curlProcess, oneCurlProcess(urls, dir.path()));
        bare = std::max(bare, bareLibcurl(urls));
        inet = std::max(inet, throughInet(urls));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d pages of %lld bytes\n", pages, static_cast<long long>(pageBytes(0).size()));
    std::printf("one curl process + grep  %8.0f pages/s\n", curlProcess);
    std::printf("bare libcurl loop        %8.0f pages/s\n", bare);
    std::printf("Inet page after page     %8.0f pages/s  (%.0f %% of bare libcurl)\n", inet,
                100.0 * inet / bare);
    std::printf("peak memory of this process %ld KB\n", usage.ru_maxrss);
    nginx.kill();
    nginx.waitForFinished();
    return 0;
}
