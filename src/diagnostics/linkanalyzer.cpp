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
}

LinkAnalyzer::~LinkAnalyzer()
{
    // Words that come back now have nobody to go to: the queued calls die with us.
    m_pool.clear();
    m_pool.waitForDone();
}

void LinkAnalyzer::analyse(LinkFacts facts, Done done)
{
    ++m_waiting;
    const bool robots = m_robotsLookup;
    // The site is asked now, so that the analysis threads find its answer come or coming
    // and a run over many sites does not wait for their look-ups one by one.
    if (robots)
        RobotsCache::shared().prefetch(QUrl(facts.fetch.finalUrl));
    m_pool.start([this, facts = std::move(facts), done = std::move(done), robots]() mutable {
        if (robots)
            facts.robotsAllowed = robotsVerdict(facts);
        Result result{std::move(done), analyseLink(facts)};
        std::lock_guard lock(m_resultsMutex);
        m_results.push_back(std::move(result));
        if (m_results.size() == 1)
            QMetaObject::invokeMethod(this, &LinkAnalyzer::takeResults, Qt::QueuedConnection);
    });
}

// Counted down where the words arrive, so a wait ends only once they are there.
void LinkAnalyzer::takeResults()
{
    std::vector<Result> results;
    {
        std::lock_guard lock(m_resultsMutex);
        results.swap(m_results);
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
