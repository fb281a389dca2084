#include "check/runpages.h"

#include "fetch/inet.h"
#include "fetch/retryafter.h"

#include <algorithm>
#include <limits>

RunPages::RunPages(int timeoutSeconds, Limits limits, QObject *parent)
    : QObject(parent)
    , m_inet(new Inet(this))
    , m_timeout(timeoutSeconds)
{
    m_inet->setRequestTimeout(timeoutSeconds);
    m_inet->setTransferLimits(limits.jobs, limits.perHost);
    connect(m_inet, &Inet::StateChanged, this, &RunPages::onState);
    m_connectTimer.setInterval(1000);
    connect(&m_connectTimer, &QTimer::timeout, this, &RunPages::onTick);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &RunPages::fetchCurrent);
}

RunPages::~RunPages() = default;

void RunPages::start(const QStringList &addresses)
{
    cancel();
    m_addresses = addresses;
    m_index = -1;
    m_aheadEnd = 0;
}

void RunPages::next()
{
    if (m_index + 1 >= m_addresses.size())
        return;
    ++m_index;
    m_retried = false;
    fetchCurrent();
}

void RunPages::cancel()
{
    ++m_generation;
    m_retryTimer.stop();
    m_connectTimer.stop();
    m_awaiting = false;
    // Also between two pages: the downloads ahead end with it.
    m_inet->Cancel();
}

void RunPages::fetchCurrent()
{
    const QString address = m_addresses.at(m_index);
    m_awaiting = true;
    // As the fetch command: the timer runs from the start, its count reset by the
    // look-up and the connect.
    m_connectTimer.start();
    // A page not fetched ahead ends the downloads ahead: they are asked for anew.
    if (!m_inet->isFetchedAhead(address))
        m_aheadEnd = m_index + 1;
    m_inet->setUrl(address);
    m_inet->Execute(address);
    fetchNextAhead();
}

// The partners after the current one, as many as the transfer may have in flight; the
// ones asked for at an earlier page are still on their way.
void RunPages::fetchNextAhead()
{
    const int end = std::min<qsizetype>(m_addresses.size(), qsizetype(m_index) + 1 + m_inet->aheadLimit());
    for (int index = std::max(m_aheadEnd, m_index + 1); index < end; ++index) {
        if (!m_addresses.at(index).isEmpty())
            m_inet->fetchAhead(m_addresses.at(index));
    }
    m_aheadEnd = std::max(m_aheadEnd, end);
}

void RunPages::onState(int state)
{
    if (!m_awaiting)
        return;
    switch (state) {
    case Inet::Resolving:
    case Inet::Connecting:
        m_ticks = 0;
        if (!m_connectTimer.isActive())
            m_connectTimer.start();
        break;
    case Inet::Resolved:
    case Inet::Connected:
    case Inet::ReceivingResponse:
    case Inet::ResponseReceived:
        m_connectTimer.stop();
        break;
    case Inet::Error:
        failed(QString::number(m_inet->responseCode()) + QStringLiteral(" ; ") + m_inet->responseInfo());
        break;
    case Inet::ResponseCompleted: {
        m_connectTimer.stop();
        m_awaiting = false;
        RunPage page;
        page.fetched = true;
        page.text = m_inet->GetChunk(std::numeric_limits<int>::max());
        page.details = m_inet->lastDetails();
        page.retried = m_retried;
        hand(std::move(page));
        break;
    }
    default:
        break;
    }
}

void RunPages::onTick()
{
    if (m_ticks < m_timeout) {
        ++m_ticks;
        return;
    }
    m_connectTimer.stop();
    // What the request still reports is dropped.
    m_awaiting = false;
    m_inet->Cancel();
    RunPage page;
    page.failure = QStringLiteral("no answer within %1 s (the connection timeout)").arg(m_timeout);
    page.retried = m_retried;
    hand(std::move(page));
}

void RunPages::failed(const QString &reason)
{
    m_connectTimer.stop();
    m_awaiting = false;
    const FetchDetails details = m_inet->lastDetails();
    if (!m_retried) {
        if (const std::optional<int> wait
            = retryAfterSeconds(details, QDateTime::currentDateTimeUtc(), maxRetrySeconds)) {
            m_retried = true;
            m_awaiting = true;
            m_inet->Cancel(); // ends nothing but the downloads ahead
            m_retryTimer.start(*wait * 1000);
            return;
        }
    }
    RunPage page;
    page.details = details;
    page.failure = reason;
    page.retried = m_retried;
    hand(std::move(page));
}

// Handed over once the transfer component's handler has returned: the check that
// follows may let events run, and start the next fetch.
void RunPages::hand(RunPage page)
{
    const int index = m_index;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, index, generation, page = std::move(page)] {
            if (generation == m_generation)
                emit pageReady(index, page);
        },
        Qt::QueuedConnection);
}
