/*
 * Serves pages from an nginx of its own on a loopback port and measures how fast two plain curl
 * clients fetch them, as a yardstick for the benchmarks. LoopbackSite writes the files, starts
 * nginx and fills its address list only once the server accepts connections. Callers hand that
 * list to oneCurlProcess or bareLibcurl, which both return pages per second. A successful serve()
 * also sets up libcurl for the process, so it comes before bareLibcurl.
 */
#include "loopbackpages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <curl/curl.h>
#include <string>
#include <sys/resource.h>

// It goes into a single-quoted shell argument in oneCurlProcess, so it must not contain a single
// quote.
const QByteArray benchCode = "<a href=\"http://www.quillox-partner.example/\">Our Partner</a>";

QByteArray benchPageBytes(int index)
{
    QByteArray page = "<html><head><title>Page " + QByteArray::number(index) + "</title></head><body>\r\n";
    // The filler puts the code near the end, so a search has to read almost the whole page. For
    // index 0 the head takes 48 bytes, 77 lines of 65 bytes bring it to 5053, and the code and the
    // closing tags make 5132.
    while (page.size() < 5000)
        page += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\r\n";
    return page + benchCode + "\r\n</body></html>\r\n";
}

namespace {

int freeLoopbackPort()
{
    // Port 0 lets the system choose a free port. The probe closes on return, which releases the
    // number for nginx to listen on.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool writePages(const QString &dir, const QList<std::pair<QString, QByteArray>> &files)
{
    // The result is not needed: without the folder, opening the first file fails and the function
    // returns false.
    QDir(dir).mkdir(QStringLiteral("www"));
    for (const auto &[name, bytes] : files) {
        QFile file(QStringLiteral("%1/www/%2").arg(dir, name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0)
            return false;
    }
    return true;
}

bool startNginx(QProcess &nginx, const QString &dir, int port)
{
    QFile config(dir + QStringLiteral("/nginx.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // With no daemon and no master process, the server is the very process that QProcess started,
    // so killing that one ends it. The pid file and the temporary paths lie in the given folder,
    // so nginx needs no write access to the system's own.
    config.write(
        QStringLiteral("daemon off; master_process off; pid %1/nginx.pid; error_log stderr;\n"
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
    // A started process is not yet a listening one, so this tries to connect until it works. A
    // refused attempt fails at once, so 100 attempts with pauses of 50 ms give nginx about 5
    // seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (socket.waitForConnected(100))
            return true;
        QThread::msleep(50);
    }
    return false;
}

}

LoopbackSite::~LoopbackSite()
{
    // The wait lets the server end before the members are destroyed. If nginx never started, both
    // calls return at once.
    m_nginx.kill();
    m_nginx.waitForFinished();
}

bool LoopbackSite::start(int pages, const std::function<QByteArray(int)> &page)
{
    QList<std::pair<QString, QByteArray>> files;
    // Page i becomes p<i>.html and address i of the list; the "All links" benchmark builds its
    // partners' addresses from this naming.
    for (int i = 0; i < pages; ++i)
        files.append({QStringLiteral("p%1.html").arg(i), page(i)});
    return serve(files);
}

bool LoopbackSite::serve(const QList<std::pair<QString, QByteArray>> &files)
{
    const int port = freeLoopbackPort();
    if (!writePages(m_dir.path(), files) || !startNginx(m_nginx, m_dir.path(), port)) {
        std::fprintf(stderr, "nginx did not start\n");
        return false;
    }
    for (const auto &file : files)
        m_urls << QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(file.first);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this in kilobytes. It is the highest value since the process began and never
    // falls, so a later call includes earlier runs; child processes such as nginx are not in it.
    return usage.ru_maxrss;
}

QString writeCurlConfig(const QStringList &urls, const QString &dir, bool discardBodies)
{
    QFile config(dir + QStringLiteral("/curl.cfg"));
    config.open(QIODevice::WriteOnly);
    for (const QString &url : urls) {
        // In a curl config an output line belongs to one address, so each address gets its own.
        // Without them the bodies go to stdout, where oneCurlProcess pipes them into grep.
        config.write("url = \"" + url.toUtf8() + "\"\n");
        if (discardBodies)
            config.write("output = /dev/null\n");
    }
    return config.fileName();
}

double oneCurlProcess(const QStringList &urls, const QString &dir)
{
    const QString config = writeCurlConfig(urls, dir);
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("curl -s -K '%1' | grep -ciF '%2'").arg(config, QString::fromUtf8(benchCode))});
    shell.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    // grep -c counts matching lines, so the sum equals the number of pages only if each has the
    // code on exactly one line. A mismatch is reported, but the speed is still returned.
    if (shell.readAllStandardOutput().trimmed().toInt() != urls.size())
        std::printf("  one curl + grep missed pages\n");
    return urls.size() / seconds;
}

namespace {

size_t appendTo(char *data, size_t size, size_t count, void *out)
{
    static_cast<std::string *>(out)->append(data, size * count);
    // libcurl takes any other number than the bytes it passed as an error and ends the transfer.
    return size * count;
}

}

double bareLibcurl(const QStringList &urls)
{
    // One handle serves all addresses, so libcurl can keep the connection open from page to page.
    CURL *easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendTo);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    QElapsedTimer clock;
    clock.start();
    for (const QString &url : urls) {
        // Emptied for each page, or the text of the whole run would pile up in memory.
        body.clear();
        const QByteArray address = url.toUtf8();
        curl_easy_setopt(easy, CURLOPT_URL, address.constData());
        curl_easy_perform(easy);
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    curl_easy_cleanup(easy);
    return urls.size() / seconds;
}
