#include "fetch/robotscache.h"

#include <curl/curl.h>

namespace {

// RFC 9309 asks crawlers to follow at least five redirects for robots.txt.
constexpr long maxRedirects = 5;

struct Download
{
    QByteArray body;
};

size_t keepUpToLimit(char *data, size_t size, size_t count, void *out)
{
    auto *download = static_cast<Download *>(out);
    const size_t total = size * count;
    const qsizetype room = RobotsRules::maxBytes - download->body.size();
    if (room <= 0)
        return CURL_WRITEFUNC_ERROR; // the rest of the file does not count
    download->body.append(data, qsizetype(std::min<size_t>(total, size_t(room))));
    return total;
}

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

std::optional<RobotsRules> RobotsCache::fetch(const QUrl &robotsUrl) const
{
    CURL *easy = curl_easy_init();
    if (!easy)
        return std::nullopt;
    Download download;
    const QByteArray address = robotsUrl.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, long(timeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quillox/" QUILLOX_VERSION_TEXT);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keepUpToLimit);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &download);
    if (!m_caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_caFile.constData());
    const CURLcode result = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    // A file cut off at the limit still gives its first 500 KiB.
    const bool complete = result == CURLE_OK
        || (result == CURLE_WRITE_ERROR && download.body.size() >= RobotsRules::maxBytes);
    if (!complete || status >= 500 || status < 200)
        return std::nullopt;
    // A 4xx, or redirects that lead nowhere: the site has no rules to give.
    if (status >= 300)
        return RobotsRules();
    return RobotsRules::parse(download.body);
}

bool RobotsCache::knownRules(const QUrl &url, RobotsRules *rules) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    const auto found = m_sites.constFind(siteKey(url));
    if (found == m_sites.cend() || found->fetching || !found->rules || !found->fetchedAt.isValid()
        || found->fetchedAt.secsTo(QDateTime::currentDateTimeUtc()) >= keepSeconds)
        return false;
    *rules = *found->rules;
    return true;
}

void RobotsCache::remember(const QUrl &url, const RobotsRules &rules)
{
    if (!url.isValid() || url.host().isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    Entry &entry = m_sites[siteKey(url)];
    if (entry.fetching)
        return; // the fetch under way files its own answer
    entry.rules = rules;
    entry.fetchedAt = QDateTime::currentDateTimeUtc();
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
