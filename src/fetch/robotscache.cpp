#include "fetch/robotscache.h"

#include "fetch/inetworker.h"

namespace {

// RFC 9309 asks crawlers to follow at least five redirects for robots.txt.
constexpr long maxRedirects = 5;

QString siteKey(const QUrl &url)
{
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

} // namespace

RobotsCache &RobotsCache::shared()
{
    static RobotsCache cache;
    return cache;
}

std::optional<RobotsRules> RobotsCache::rulesFor(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString key = siteKey(url);
    std::unique_lock lock(m_mutex);
    for (;;) {
        Entry &entry = m_sites[key];
        if (entry.fetching) {
            m_fetched.wait(lock);
            continue;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (entry.fetchedAt.isValid() && entry.fetchedAt.secsTo(now) < keepSeconds)
            return entry.rules;
        entry.fetching = true;
        ++m_fetchCount;
        break;
    }
    lock.unlock();
    QUrl robotsUrl;
    robotsUrl.setScheme(url.scheme().toLower());
    robotsUrl.setHost(url.host());
    robotsUrl.setPort(url.port());
    robotsUrl.setPath(QStringLiteral("/robots.txt"));
    const std::optional<RobotsRules> rules = fetch(robotsUrl);
    lock.lock();
    Entry &entry = m_sites[key];
    entry.fetching = false;
    entry.rules = rules;
    entry.fetchedAt = QDateTime::currentDateTimeUtc();
    m_fetched.notify_all();
    return rules;
}

// Through the program's transfer thread, so that the look-up keeps to the limit of
// connections to the site that the page fetches keep to, and may reuse theirs.
std::optional<RobotsRules> RobotsCache::fetch(const QUrl &robotsUrl) const
{
    InetWorker::Request request;
    request.url = robotsUrl.toEncoded();
    request.timeoutSeconds = timeoutSeconds;
    request.reportStates = false;
    request.caFile = m_caFile;
    request.maxRedirects = maxRedirects;
    request.maxBytes = RobotsRules::maxBytes;
    request.rawBody = true;
    const InetWorker::Result result = InetWorker::shared()->fetchAndWait(request);
    // A file cut off at the limit still gives its first 500 KiB.
    const int status = result.details.httpStatus;
    if (!result.ok || status >= 500 || status < 200)
        return std::nullopt;
    // A 4xx, or redirects that lead nowhere: the site has no rules to give.
    if (status >= 300)
        return RobotsRules();
    return RobotsRules::parse(result.body);
}

void RobotsCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_sites.clear();
    m_fetchCount = 0;
}

int RobotsCache::fetchCount() const
{
    std::lock_guard lock(m_mutex);
    return m_fetchCount;
}

void RobotsCache::setCaFileForTests(const QString &caFile)
{
    std::lock_guard lock(m_mutex);
    m_caFile = caFile.toLocal8Bit();
}
