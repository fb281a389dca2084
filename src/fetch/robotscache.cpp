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

// What a robots.txt answer says: a file cut off at the limit still gives its first
// 500 KiB.
std::optional<RobotsRules> rulesOf(const InetWorker::Result &result)
{
    const int status = result.details.httpStatus;
    if (!result.ok || status >= 500 || status < 200)
        return std::nullopt;
    // A 4xx, or redirects that lead nowhere: the site has no rules to give.
    if (status >= 300)
        return RobotsRules();
    return RobotsRules::parse(result.body);
}

} // namespace

RobotsCache &RobotsCache::shared()
{
    static RobotsCache cache;
    return cache;
}

RobotsCache::RobotsCache()
{
    auto done = [this](const InetWorker::Result &result) {
        std::optional<RobotsRules> rules = rulesOf(result);
        std::lock_guard lock(m_mutex);
        const QString key = m_pending.take(result.id);
        if (!key.isEmpty())
            fetched(key, std::move(rules));
    };
    m_client = std::make_shared<TransferClient>(nullptr, done);
}

RobotsCache::~RobotsCache()
{
    // Look-ups still on their way end without a word (the program's cache may outlive
    // the transfer thread).
    m_client->detach();
}

bool RobotsCache::isKnown(const Entry &entry) const
{
    return entry.fetchedAt.isValid() && entry.fetchedAt.secsTo(QDateTime::currentDateTimeUtc()) < keepSeconds;
}

void RobotsCache::prefetch(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return;
    const QString key = siteKey(url);
    std::lock_guard lock(m_mutex);
    Entry &entry = m_sites[key];
    if (!entry.fetching && !isKnown(entry))
        startFetch(key, url, entry);
}

std::optional<RobotsRules> RobotsCache::rulesFor(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString key = siteKey(url);
    std::unique_lock lock(m_mutex);
    for (;;) {
        Entry &entry = m_sites[key];
        if (!entry.fetching && isKnown(entry))
            return entry.rules;
        if (!entry.fetching)
            startFetch(key, url, entry);
        m_fetched.wait(lock);
    }
}

// Under m_mutex. The analysis, and with it a run, waits for the answer: it goes before
// the pages waiting to be fetched ahead.
void RobotsCache::startFetch(const QString &key, const QUrl &url, Entry &entry)
{
    entry.fetching = true;
    ++m_fetchCount;
    QUrl robotsUrl;
    robotsUrl.setScheme(url.scheme().toLower());
    robotsUrl.setHost(url.host());
    robotsUrl.setPort(url.port());
    robotsUrl.setPath(QStringLiteral("/robots.txt"));
    InetWorker &worker = InetWorker::instance();
    InetWorker::Request request;
    request.id = worker.nextId();
    request.url = robotsUrl.toEncoded();
    request.timeoutSeconds = timeoutSeconds;
    request.reportStates = false;
    request.urgent = true;
    request.besideJobs = true; // the pages of a run keep every place in flight
    request.caFile = m_caFile;
    request.maxRedirects = maxRedirects;
    request.maxBytes = RobotsRules::maxBytes;
    request.rawBody = true;
    request.client = m_client;
    m_pending.insert(request.id, key);
    worker.start(request);
}

// Under m_mutex.
void RobotsCache::fetched(const QString &key, std::optional<RobotsRules> rules)
{
    Entry &entry = m_sites[key];
    entry.fetching = false;
    entry.rules = std::move(rules);
    entry.fetchedAt = QDateTime::currentDateTimeUtc();
    m_fetched.notify_all();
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

// A look-up still on its way is forgotten too: its answer is dropped, and whoever waits
// for it asks anew.
void RobotsCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_sites.clear();
    m_pending.clear();
    m_fetchCount = 0;
    m_fetched.notify_all();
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
