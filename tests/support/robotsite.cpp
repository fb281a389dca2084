/*
 * Lays out a folder per host, hands them to a Python server and reads back the server's log. A
 * page is a file under h1, h2 and so on; its status, headers, type and delay are files beside it,
 * with a suffix added to its name. start() passes the root and one loopback address per host to
 * the script and keeps the addresses it prints. host() and url() depend on these, so they give
 * nothing usable before. requests() and paths() read the log afresh at each call and so can be
 * used while the server runs.
 */
#include "robotsite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates the folders of a nested path first, as open() makes only the file itself.
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
}

} // namespace

RobotSite::RobotSite(int hosts)
    : m_hostCount(hosts)
{
    for (int i = 1; i <= hosts; ++i)
        QDir().mkpath(m_root.filePath(QStringLiteral("h%1").arg(i)));
}

// Host 2 and "/dir/" give "h2/dir/index.html" below the root. The path must begin with a slash,
// because it is joined straight to the host's folder name.
QString RobotSite::filePath(int host, const QString &path) const
{
    QString name = path;
    if (name.endsWith(QLatin1Char('/')))
        name += QStringLiteral("index.html");
    return m_root.filePath(QStringLiteral("h%1%2").arg(host).arg(name));
}

void RobotSite::file(int host, const QString &path, const QByteArray &body)
{
    writeFile(filePath(host, path), body);
}

void RobotSite::status(int host, const QString &path, int status)
{
    writeFile(filePath(host, path) + QStringLiteral(".status"), QByteArray::number(status));
    // The placeholder is written only where no body exists, so a page set earlier keeps its
    // content, and one set later replaces the placeholder.
    if (!QFile::exists(filePath(host, path)))
        file(host, path, "<html>status page</html>");
}

void RobotSite::headers(int host, const QString &path, const QByteArray &lines)
{
    // Replaces the lines set before for this path: calling it after redirect() drops the Location
    // line.
    writeFile(filePath(host, path) + QStringLiteral(".headers"), lines);
}

void RobotSite::contentType(int host, const QString &path, const QByteArray &type)
{
    writeFile(filePath(host, path) + QStringLiteral(".type"), type);
}

void RobotSite::delay(int host, const QString &path, int milliseconds)
{
    writeFile(filePath(host, path) + QStringLiteral(".delay"), QByteArray::number(milliseconds));
}

void RobotSite::redirect(int host, const QString &path, const QByteArray &target, int status)
{
    // The body goes first, so that status() finds it and leaves it alone.
    file(host, path, "<html>moved</html>");
    this->status(host, path, status);
    headers(host, path, "Location: " + target + "\n");
}

bool RobotSite::start()
{
    QStringList addresses;
    for (int i = 1; i <= m_hostCount; ++i)
        addresses << QStringLiteral("127.0.0.%1").arg(i);
    const QByteArray line
        = m_peer.startForLine(QStringLiteral(QUILLOX_TEST_SUPPORT_DIR "/robotsite.py"),
                              {QStringLiteral("--root"), m_root.path(), QStringLiteral("--log"),
                               m_root.filePath(QStringLiteral("requests.log")), QStringLiteral("--hosts"),
                               addresses.join(QLatin1Char(','))});
    // One "address:port" per host is expected, separated by blanks and in the order of the
    // addresses passed, as host(n) takes entry n - 1. Too few or too many of them count as a
    // failed start.
    m_hosts = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (m_hosts.size() != m_hostCount) {
        m_error = QStringLiteral("the site printed \"%1\" for %2 hosts")
                      .arg(QString::fromLatin1(line))
                      .arg(m_hostCount);
        return false;
    }
    return true;
}

QString RobotSite::url(int host, const QString &path) const
{
    return QStringLiteral("http://") + this->host(host) + path;
}

QList<RobotSite::Request> RobotSite::requests(int host) const
{
    QList<Request> found;
    QFile log(m_root.filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly))
        return found;
    // The name includes the port, as the log's does. Host 0 leaves it empty, which lets all
    // requests through.
    const QString wanted = host > 0 ? this->host(host) : QString();
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        // Skips the empty piece after the last newline, and a line that is not yet complete JSON.
        if (o.isEmpty())
            continue;
        Request r{
            o.value(QStringLiteral("host")).toString(),    o.value(QStringLiteral("path")).toString(),
            o.value(QStringLiteral("agent")).toString(),   o.value(QStringLiteral("connection")).toInt(),
            o.value(QStringLiteral("arrived")).toDouble(), o.value(QStringLiteral("answered")).toDouble(),
            o.value(QStringLiteral("open")).toInt()};
        if (wanted.isEmpty() || r.host == wanted)
            found.append(r);
    }
    return found;
}

QStringList RobotSite::paths(int host) const
{
    QStringList paths;
    for (const Request &r : requests(host))
        paths << r.path;
    return paths;
}
