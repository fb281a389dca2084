#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <utility>

// Partner pages of about 5 KB served by nginx on 127.0.0.1, and the two reference ways
// of checking them that the benchmarks measure the program against.

// The code every page carries near its end.
extern const QByteArray benchCode;
QByteArray benchPageBytes(int index);

// Pages p0.html ... in a scratch folder, served by nginx on 127.0.0.1 for as long as
// this lives; libcurl is set up for the reference loops.
class LoopbackSite
{
public:
    ~LoopbackSite();
    // False (and said on standard error) when nginx did not start. page(i) makes the
    // bytes of p<i>.html.
    bool start(int pages, const std::function<QByteArray(int)> &page = benchPageBytes);
    // Serves the given files (name, bytes) instead of generated partner pages.
    bool serve(const QList<std::pair<QString, QByteArray>> &files);
    QString folder() const { return m_dir.path(); }
    // http://127.0.0.1:<port>/p<i>.html, or the served files in their order
    QStringList urls() const { return m_urls; }

private:
    QTemporaryDir m_dir;
    QProcess m_nginx;
    QStringList m_urls;
};

// The most memory this process has held so far, in kilobytes.
long peakKilobytes();

// Writes a curl config file into dir asking for every address (each body thrown away
// with discardBodies, else to standard output); its path.
QString writeCurlConfig(const QStringList &urls, const QString &dir, bool discardBodies = false);
// Pages per second: one curl process for every address piped into one grep.
double oneCurlProcess(const QStringList &urls, const QString &dir);
// Pages per second: one libcurl handle fetching page after page, reusing its connection.
double bareLibcurl(const QStringList &urls);
