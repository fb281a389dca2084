#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Partner pages of about 5 KB served by nginx on 127.0.0.1, and the two reference ways
// of checking them that the benchmarks measure the program against.

// The code every page carries near its end.
extern const QByteArray benchCode;
QByteArray benchPageBytes(int index);

int freeLoopbackPort();
// Writes pages p0.html ... into dir/www and starts nginx there on the port.
bool startNginx(QProcess &nginx, const QString &dir, int port, int pages);
// http://127.0.0.1:<port>/p<i>.html
QStringList benchPageUrls(int port, int pages);

// Pages per second: one curl process for every address piped into one grep.
double oneCurlProcess(const QStringList &urls, const QString &dir);
// Pages per second: one libcurl handle fetching page after page, reusing its connection.
double bareLibcurl(const QStringList &urls);
