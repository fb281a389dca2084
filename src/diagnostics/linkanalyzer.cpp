#include "diagnostics/linkanalyzer.h"

#include "fetch/robotscache.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace {

// The analysis of a partner page takes a fraction of its fetch; a couple of threads
// keep up with a run while leaving the machine's other cores alone.
constexpr int maxThreads = 2;
// How long pages gather before the threads are woken for them; their words come that
// much later, well inside one picture of the window.
constexpr int handOverDelayMs = 10;
// ... or once this many have gathered, whichever comes first.
constexpr qsizetype handOverBatch = 16;

// The scheme and host of an address as written, up to its path.
QStringView siteOf(const QString &address)
{
    const qsizetype hostAt = address.indexOf(u"://");
    if (hostAt < 0)
        return {};
    const qsizetype pathAt = address.indexOf(u'/', hostAt + 3);
    return QStringView(address).left(pathAt < 0 ? address.size() : pathAt);
}

std::optional<bool> robotsVerdict(const LinkFacts &facts)
{
    // Only a page that was fetched: one checked as typed or pasted has no site asked.
    const QUrl page(facts.fetch.finalUrl);
    if (!page.isValid() || page.host().isEmpty())
        return std::nullopt;
    const std::optional<RobotsRules> rules = RobotsCache::shared().rulesFor(page);
    if (!rules)
        return std::nullopt;
    return rules->isAllowed("Googlebot", page);
}

}

LinkAnalyzer::LinkAnalyzer(QObject *parent)
    : QObject(parent)
{
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, maxThreads));
    m_pool.setObjectName(QStringLiteral("quillox-analysis"));
    m_handOver.setSingleShot(true);
    m_handOver.setInterval(handOverDelayMs);
    connect(&m_handOver, &QTimer::timeout, this, &LinkAnalyzer::handOver);
}

LinkAnalyzer::~LinkAnalyzer()
{
    // Words that come back now have nobody to go to: the queued calls die with us.
    {
        std::lock_guard lock(m_pagesMutex);
        m_pages.clear();
    }
    m_pool.waitForDone();
}

void LinkAnalyzer::analyse(LinkFacts facts, Done done)
{
    ++m_waiting;
    const bool robots = m_robotsLookup;
    // The site is asked now, so that the analysis threads find its answer come or coming
    // and a run over many sites does not wait for their look-ups one by one. The next
    // page of the same site has nothing to ask.
    const QStringView site = siteOf(facts.fetch.finalUrl);
    if (robots && (site.isEmpty() || site != m_lastSiteAsked)) {
        RobotsCache::shared().prefetch(QUrl(facts.fetch.finalUrl));
        m_lastSiteAsked = site.toString();
    }
    qsizetype gathered = 0;
    {
        std::lock_guard lock(m_pagesMutex);
        m_pages.push_back({std::move(facts), std::move(done), robots});
        gathered = qsizetype(m_pages.size());
    }
    // A fast run gathers a batch well before the delay is over, and would otherwise
    // reach the pages it may leave waiting before the threads even start.
    if (gathered >= handOverBatch)
        handOver();
    else if (!m_handOver.isActive())
        m_handOver.start();
}

// Threads still taking pages take the new ones too; only the missing ones are woken.
void LinkAnalyzer::handOver()
{
    int wake = 0;
    {
        std::lock_guard lock(m_pagesMutex);
        wake = std::min<int>(m_pool.maxThreadCount(), int(m_pages.size())) - m_threadsTaking;
        m_threadsTaking += std::max(wake, 0);
    }
    for (int i = 0; i < wake; ++i)
        m_pool.start([this] { analyseWaitingPages(); });
}

// On a thread of the pool, until no page is left.
void LinkAnalyzer::analyseWaitingPages()
{
    for (;;) {
        Page page;
        {
            std::lock_guard lock(m_pagesMutex);
            if (m_pages.empty()) {
                --m_threadsTaking;
                break;
            }
            page = std::move(m_pages.front());
            m_pages.pop_front();
        }
        if (page.robots)
            page.facts.robotsAllowed = robotsVerdict(page.facts);
        Result result{std::move(page.done), analyseLink(page.facts)};
        std::lock_guard lock(m_resultsMutex);
        m_results.push_back(std::move(result));
        if (qsizetype(m_results.size()) >= handOverBatch)
            queueTaking();
    }
    // Whatever this thread handed back goes to the window before the thread stops.
    std::lock_guard lock(m_resultsMutex);
    if (!m_results.empty())
        queueTaking();
}

// With m_resultsMutex held.
void LinkAnalyzer::queueTaking()
{
    if (m_takeQueued)
        return;
    m_takeQueued = true;
    QMetaObject::invokeMethod(this, &LinkAnalyzer::takeResults, Qt::QueuedConnection);
}

// Counted down where the words arrive, so a wait ends only once they are there.
void LinkAnalyzer::takeResults()
{
    std::vector<Result> results;
    {
        std::lock_guard lock(m_resultsMutex);
        results.swap(m_results);
        m_takeQueued = false;
    }
    const QPointer<LinkAnalyzer> self(this);
    for (Result &result : results) {
        if (!self)
            return;
        --m_waiting;
        result.done(result.words);
    }
}

void LinkAnalyzer::waitUntilBelow(int count)
{
    const QPointer<LinkAnalyzer> self(this);
    while (self && m_waiting >= count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void LinkAnalyzer::waitForRoom()
{
    waitUntilBelow(maxWaiting);
}

void LinkAnalyzer::waitForAll()
{
    waitUntilBelow(1);
}
