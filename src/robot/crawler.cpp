/*
 * Crawls web pages breadth first from a start address, with one request at a time per host and a
 * pause between them. start() queues the first address; pump() lets dispatch() serve the idle
 * hosts, and serve() settles a host's robots rules before its first page. Results come by queued
 * call to onResult(), on the crawler's own thread, and go to robotsArrived() or pageArrived().
 * Links and redirects found there pass through enqueue(), and pump() runs again until nothing is
 * left or the page limit is met.
 */
#include "robot/crawler.h"

#include "base/makersite.h"
#include "fetch/codematch.h"
#include "fetch/robotscache.h"
#include "robot/robotaddress.h"

#include <QTimer>

#include <algorithm>

namespace {

// Expects an address from normalisedAddress(); two spellings of one page would otherwise count as
// two.
QString seenKey(const QUrl &normalised)
{
    return normalised.toString(QUrl::FullyEncoded);
}

QUrl robotsAddress(const QUrl &url)
{
    QUrl robots = siteRoot(url);
    robots.setPath(QStringLiteral("/robots.txt"));
    return robots;
}

bool isStatus(int code, int from, int to)
{
    return code >= from && code < to;
}

// The server answered (a redirect, an error page) with a status in [from, to).
bool answered(const InetWorker::Result &result, int from, int to)
{
    return result.code == result.details.httpStatus && isStatus(result.code, from, to);
}

} // namespace

Crawler::Crawler(QObject *parent, int minimumSpacingMs, RobotsCache *robots)
    : QObject(parent)
    , m_minimumSpacingMs(qMax(0, minimumSpacingMs))
    , m_robots(robots ? robots : &RobotsCache::shared())
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Crawler::pump);
    m_clock.start();
    // Results come on the transfer thread; a queued call brings each here. Calls still
    // queued when the crawler dies are discarded with it.
    auto done = [this](const InetWorker::Result &result) {
        QMetaObject::invokeMethod(
            this, [this, result] { onResult(result); }, Qt::QueuedConnection);
    };
    m_client = std::make_shared<TransferClient>(nullptr, done);
}

Crawler::~Crawler()
{
    // The callback captures this and runs on the transfer thread, so both calls must come before
    // the members are destroyed.
    InetWorker::instance().cancelAll(m_client);
    m_client->detach(); // no result reaches this crawler once this returns
}

QByteArray Crawler::userAgent()
{
    return QByteArray(robotName) + "/" QUILLOX_VERSION_TEXT " (+" + makerWebAddress + ")";
}

// A crawl still running is stopped first, even if the new address is then refused. On refusal the
// pages of the last crawl stay.
bool Crawler::start(const CrawlRequest &request, QString *problem)
{
    stop();
    const QUrl start = normalisedAddress(request.start);
    if (!isCrawlable(start)) {
        if (problem)
            *problem = QStringLiteral("The robot starts only at an http or https address.");
        return false;
    }
    m_request = request;
    m_request.start = start;
    m_request.depth = qMax(0, request.depth);
    m_request.pageLimit = qMax(1, request.pageLimit);
    // Settled once by the start address; a redirect does not change it. baseRequest() adds the
    // address check unless this is true.
    m_allowInternal = isInternalHost(start);
    m_homeHost = start.host();
    m_hosts.clear();
    m_seen.clear();
    m_transfers.clear();
    m_pages.clear();
    m_counts = {};
    m_asked = 0;
    m_running = true;
    // Must follow the assignments above, as enqueue() reads m_request and m_homeHost and fills
    // m_hosts and m_seen.
    enqueue(start, 0, 0, true);
    emit countsChanged();
    // The first request starts from the event loop, so every signal comes after this
    // call has returned.
    QMetaObject::invokeMethod(this, &Crawler::pump, Qt::QueuedConnection);
    return true;
}

void Crawler::stop()
{
    if (!m_running)
        return;
    for (const auto &[id, transfer] : m_transfers)
        InetWorker::instance().cancel(id);
    // With its entry gone, a result already on its way is ignored by onResult().
    m_transfers.clear();
    for (Host &host : m_hosts) {
        host.busy = false;
        host.queue.clear();
    }
    finish(End::Stopped);
}

void Crawler::finish(End end)
{
    m_running = false;
    m_timer->stop();
    emit countsChanged();
    emit finished(end);
}

Crawler::Counts Crawler::counts() const
{
    Counts counts = m_counts;
    // Waiting addresses are counted from the queues rather than tracked, so code that takes or
    // drops one need not adjust a count. An address being fetched is in none of them.
    for (const Host &host : m_hosts)
        counts.waiting += int(host.queue.size());
    return counts;
}

Crawler::Robots Crawler::robotsVerdict(const QUrl &url) const
{
    if (!isCrawlable(url))
        return Robots::Unknown;
    const auto found = m_hosts.constFind(hostKey(normalisedAddress(url)));
    if (found == m_hosts.cend()) {
        // A site this crawl did not visit may be known from an earlier one.
        RobotsRules kept;
        if (!m_robots->knownRules(url, &kept))
            return Robots::Unknown;
        return kept.isAllowed(robotName, url) ? Robots::Allowed : Robots::Disallowed;
    }
    switch (found->robots) {
    case RobotsState::Unknown:
    case RobotsState::Fetching:
        return Robots::Unknown;
    case RobotsState::Unreachable:
        return Robots::Disallowed;
    case RobotsState::Known:
        break;
    }
    if (found->refused)
        return Robots::Disallowed;
    return found->rules.isAllowed(robotName, url) ? Robots::Allowed : Robots::Disallowed;
}

// Compares the host name only: another scheme or port on the same host passes, a subdomain does
// not.
bool Crawler::allowedHost(const QUrl &url) const
{
    return !m_request.sameHostOnly || url.host().compare(m_homeHost, Qt::CaseInsensitive) == 0;
}

void Crawler::enqueue(const QUrl &url, int depth, int hops, bool fromStart)
{
    if (!isCrawlable(url))
        return;
    const QUrl address = normalisedAddress(url);
    const QString key = seenKey(address);
    if (m_seen.contains(key) || !allowedHost(address))
        return;
    // Marked when queued, not when fetched, so a link found on many pages waits only once.
    m_seen.insert(key);
    Host &host = m_hosts[hostKey(address)];
    if (host.someUrl.isEmpty()) {
        host.someUrl = address;
        host.spacingMs = m_minimumSpacingMs;
    }
    host.queue.push_back({address, depth, hops, m_nextOrder++, fromStart});
}

void Crawler::pump()
{
    if (!m_running)
        return;
    dispatch();
    emit countsChanged();
    // A request under way can still bring new links, so the crawl cannot end yet; its result calls
    // pump() again.
    if (!m_transfers.empty())
        return;
    const bool waiting
        = std::any_of(m_hosts.cbegin(), m_hosts.cend(), [](const Host &h) { return !h.queue.empty(); });
    if (!waiting)
        finish(End::Done);
    else if (m_asked >= m_request.pageLimit)
        finish(End::LimitReached);
}

// Serves the hosts in the order of the first address each has waiting, so the crawl
// stays breadth first where the hosts' spacing lets it.
void Crawler::dispatch()
{
    // Collected first, since serve() changes the queues. With host A's first address numbered 5
    // and host B's 2, B is served before A.
    QList<std::pair<quint64, QString>> ready;
    for (auto it = m_hosts.begin(); it != m_hosts.end(); ++it) {
        if (!it->busy && !it->queue.empty())
            ready.append({it->queue.front().order, it.key()});
    }
    std::sort(ready.begin(), ready.end());
    for (const auto &[order, key] : ready)
        serve(m_hosts[key], key);
}

// Starts at most one request and returns whether it did. The robots rules come first; with rules
// from the cache the same call goes on to a page. Otherwise the host is busy until robots.txt is
// in.
bool Crawler::serve(Host &host, const QString &key)
{
    const qint64 now = m_clock.elapsed();
    if (host.robots == RobotsState::Unknown) {
        if (m_robots->knownRules(host.someUrl, &host.rules)) {
            host.robots = RobotsState::Known;
            hostDelayKnown(host, key);
        } else if (now < host.nextAtMs) {
            schedule(host.nextAtMs);
            return false;
        } else {
            host.robots = RobotsState::Fetching;
            startTransfer(host, key, robotsAddress(host.someUrl), true, {});
            return true;
        }
    }
    if (host.robots == RobotsState::Fetching)
        return false;
    if (host.refused) {
        m_counts.skipped += int(host.queue.size());
        host.queue.clear();
        return false;
    }
    // Drops addresses from the front until one may be fetched. This precedes the tests for limit
    // and spacing, so a forbidden address costs neither a request nor a wait. Addresses behind the
    // first allowed one are looked at later.
    while (!host.queue.empty()) {
        if (host.robots != RobotsState::Unreachable
            && host.rules.isAllowed(robotName, host.queue.front().url))
            break;
        const Item head = host.queue.front();
        host.queue.pop_front();
        if (host.robots == RobotsState::Unreachable)
            failed(head, 0, host.unreachable);
        else
            ++m_counts.skipped;
    }
    // failed() emits a signal, and a slot may have called stop().
    if (host.queue.empty() || !m_running)
        return false;
    // A redirect finishes the page it belongs to, also at the limit.
    if (m_asked >= m_request.pageLimit && host.queue.front().hops == 0)
        return false;
    if (now < host.nextAtMs) {
        schedule(host.nextAtMs);
        return false;
    }
    const Item item = host.queue.front();
    host.queue.pop_front();
    // Neither robots.txt nor a redirect's target counts towards the page limit: a page reached by
    // two redirects uses one.
    if (item.hops == 0)
        ++m_asked;
    startTransfer(host, key, item.url, false, item);
    return true;
}

// One timer serves all hosts and keeps the earliest time. If A waits 5000 ms and B asks for 800,
// it restarts with 800; pump() then serves again, and A schedules its remaining 4200.
void Crawler::schedule(qint64 atMs)
{
    const int wait = int(qMax<qint64>(0, atMs - m_clock.elapsed()));
    if (!m_timer->isActive() || m_timer->remainingTime() > wait)
        m_timer->start(wait);
}

InetWorker::Request Crawler::baseRequest(const QUrl &url) const
{
    InetWorker::Request request;
    request.url = url.toEncoded();
    request.timeoutSeconds = requestTimeoutSeconds;
    request.reportStates = false;
    request.caFile = m_caFile;
    request.resolve = m_resolve;
    request.client = m_client;
    request.userAgent = userAgent();
    if (!m_allowInternal)
        request.addressCheck = &internalAddressRefusal;
    return request;
}

void Crawler::startTransfer(Host &host, const QString &key, const QUrl &url, bool robots, const Item &item)
{
    InetWorker::Request request = baseRequest(url);
    request.id = InetWorker::instance().nextId();
    if (robots) {
        // Robots exclusion asks crawlers to follow five redirects for robots.txt and to
        // read at least 500 KiB of it.
        request.maxRedirects = maxRedirectsInRow;
        request.maxBytes = RobotsRules::maxBytes;
        request.rawBody = true;
    } else {
        // Each redirect of a page comes back to redirected(), so the new address passes the checks
        // for host, seen addresses and robots rules like any other.
        request.followRedirects = false;
        request.pagesOnly = true;
    }
    host.busy = true;
    m_transfers[request.id] = {key, robots, item};
    InetWorker::instance().start(request);
}

void Crawler::onResult(const InetWorker::Result &result)
{
    const auto found = m_transfers.find(result.id);
    if (found == m_transfers.end())
        return; // dropped by stop()
    const Transfer transfer = found->second;
    m_transfers.erase(found);
    Host &host = m_hosts[transfer.host];
    host.busy = false;
    if (transfer.robots) {
        robotsArrived(host, result);
        // Before nextAtMs is set, because a Crawl-delay changes spacingMs.
        if (host.robots == RobotsState::Known)
            hostDelayKnown(host, transfer.host);
        host.nextAtMs = m_clock.elapsed() + host.spacingMs;
    } else {
        // The wait runs from the end of one request to the start of the next; the next
        // address already waiting goes out before this page is read, so the two overlap.
        host.nextAtMs = m_clock.elapsed() + host.spacingMs;
        dispatch();
        pageArrived(transfer.item, result);
    }
    pump();
}

// A 200 gives the parsed rules, a 404 empty ones; both go into the cache. A 503 forbids
// everything, so serve() counts the addresses as skipped. With no usable answer the host is
// Unreachable and its addresses are listed as failed.
void Crawler::robotsArrived(Host &host, const InetWorker::Result &result)
{
    const bool readable = result.ok && answered(result, 200, 300);
    // No file to read (a redirect that leads nowhere, a 4xx): every address is allowed.
    const bool noFile = answered(result, 300, 500) || (!result.ok && result.code == CURLE_TOO_MANY_REDIRECTS);
    if (readable || noFile) {
        host.rules = readable ? RobotsRules::parse(result.body) : RobotsRules();
        host.robots = RobotsState::Known;
        m_robots->remember(host.someUrl, host.rules);
    } else if (answered(result, 500, 600)) {
        // The site cannot say what it allows, so nothing is allowed; not kept for the
        // day, a server error passes.
        host.rules = RobotsRules::parse("User-agent: *\nDisallow: /\n");
        host.robots = RobotsState::Known;
    } else {
        host.robots = RobotsState::Unreachable;
        host.unreachable = QStringLiteral("robots.txt could not be fetched: %1").arg(result.info);
    }
}

// A delay at the maximum is still accepted; one above it makes serve() skip the whole host. With a
// minimum spacing of 1000 ms, a delay of 2.5 gives 2500 and a delay of 0.5 gives 1000.
void Crawler::hostDelayKnown(Host &host, const QString &key)
{
    const std::optional<double> delay = host.rules.crawlDelay(robotName);
    if (delay && *delay > maxCrawlDelaySeconds) {
        host.refused = true;
        emit notice(
            QStringLiteral("%1 asks for %2 seconds between requests (Crawl-delay); the robot waits at "
                           "most %3 seconds and leaves that site alone.")
                .arg(key, QString::number(*delay), QString::number(maxCrawlDelaySeconds)));
        return;
    }
    host.spacingMs = qMax<qint64>(m_minimumSpacingMs, delay ? qint64(*delay * 1000.0) : 0);
}

void Crawler::pageArrived(const Item &item, const InetWorker::Result &result)
{
    const int status = result.details.httpStatus;
    // Tested first: something other than a page counts as visited, not failed, and result.info
    // becomes its problem text.
    if (result.notPage) {
        ++m_counts.visited;
        addPage({item.url, item.depth, status, QString(), result.info, false, {}});
    } else if (answered(result, 300, 400)) {
        redirected(item, result);
    } else if (!result.ok) {
        failed(item, status, result.info);
    } else {
        read(item, result);
    }
}

void Crawler::redirected(const Item &item, const InetWorker::Result &result)
{
    const int status = result.details.httpStatus;
    const QByteArrayList locations = result.details.header("Location");
    if (locations.isEmpty()) {
        failed(item, status, QStringLiteral("Redirect without a Location"));
        return;
    }
    // hops is the number of redirects already followed, so exactly maxRedirectsInRow are allowed.
    if (item.hops >= maxRedirectsInRow) {
        failed(item, status, QStringLiteral("More than %1 redirects in a row").arg(maxRedirectsInRow));
        return;
    }
    const QUrl target = item.url.resolved(QUrl(QString::fromUtf8(locations.last().trimmed())));
    if (!isCrawlable(target)) {
        failed(item, status,
               QStringLiteral("Redirected to %1, which the robot does not fetch").arg(target.toString()));
        return;
    }
    // Where the start address leads is the site the crawl keeps to.
    if (item.fromStart)
        m_homeHost = target.host().toLower();
    else if (!allowedHost(target)) {
        failed(item, status, QStringLiteral("Redirected to another site: %1").arg(target.toString()));
        return;
    }
    // The depth stays, as a redirect is no link level. fromStart is handed on, so a chain from the
    // start address moves m_homeHost at each hop, before this call checks the host again. A target
    // already seen is dropped, which also ends a redirect loop.
    enqueue(target, item.depth, item.hops + 1, item.fromStart);
}

void Crawler::read(const Item &item, const InetWorker::Result &result)
{
    const PageReading reading = readPage(result.text, item.url, result.details);
    const bool matched = matches(result.text, reading);
    ++m_counts.visited;
    if (matched)
        ++m_counts.matched;
    addPage(
        {item.url, item.depth, result.details.httpStatus, reading.title, QString(), matched, reading.links});
    // The page is listed with its links in any case; only following them stops here. A depth of 0
    // reads just the start page. m_running is tested because a slot of pageAdded may have called
    // stop().
    if (item.depth >= m_request.depth || reading.nofollow || !m_running)
        return;
    for (const PageLink &link : reading.links)
        enqueue(link.target, item.depth + 1, 0, false);
}

// A code search takes precedence and looks through the page text before extraction, markup
// included; an expression sees only the extracted text. An empty expression matches every page.
bool Crawler::matches(const QString &pageText, const PageReading &reading) const
{
    if (m_request.code)
        return findCode(pageText, trimBlanks(*m_request.code)) >= 0;
    return m_request.expression.isEmpty() || m_request.expression.matches(PageWords(reading.text));
}

// status is 0 when the address was never asked for, as with an unreachable robots.txt.
void Crawler::failed(const Item &item, int status, const QString &problem)
{
    ++m_counts.failed;
    addPage({item.url, item.depth, status, QString(), problem, false, {}});
}

void Crawler::addPage(const CrawledPage &page)
{
    m_pages.append(page);
    emit pageAdded(int(m_pages.size()) - 1);
}
