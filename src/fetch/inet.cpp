#include "fetch/inet.h"

#include "fetch/inetworker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

// Holds back what the user types and clicks while OpenURL() waits, and hands it over
// afterwards; painting, timers, transfer events and closing a window go on.
class UserInputHold : public QObject
{
public:
    UserInputHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~UserInputHold() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (auto &[receiver, event] : m_held) {
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        }
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
            m_held.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
            return true;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

} // namespace

struct Inet::SyncWait
{
    quint64 id = 0;
    QEventLoop loop;
    std::optional<Outcome> outcome;
};

Inet::Inet(QObject *parent)
    : QObject(parent)
    , m_worker(&InetWorker::instance())
{
    // The sinks run on the transfer thread; queued calls bring their news here. Calls
    // still queued when this object dies are discarded with it.
    //
    // On a fast server the states of one request follow each other within microseconds:
    // only the latest is kept and one call is queued for all of them, since waking this
    // thread once per state costs more than the whole transfer. The states in between
    // are filled in here as for any state curl skips.
    auto stateSink = [this](quint64 id, int state) {
        std::lock_guard lock(m_latestMutex);
        for (LatestState &latest : m_latestStates) {
            if (latest.id == id) {
                latest.state = state;
                return;
            }
        }
        m_latestStates.push_back({id, state});
        if (m_latestStates.size() == 1)
            QMetaObject::invokeMethod(
                this, [this] { takeLatestStates(); }, Qt::QueuedConnection);
    };
    auto doneSink = [this](const InetWorker::Result &r) {
        const Outcome outcome{r.id, r.ok, r.code, r.info, r.text, r.details};
        QMetaObject::invokeMethod(
            this, [this, outcome] { onDone(outcome); }, Qt::QueuedConnection);
    };
    m_client = std::make_shared<TransferClient>(stateSink, doneSink);
}

Inet::~Inet()
{
    if (m_syncWait)
        m_syncWait->loop.quit();
    m_worker->cancelAll(m_client);
    m_client->detach(); // no sink runs on once this returns
}

void Inet::setTransferLimits(int jobs, int perHost)
{
    m_worker->setLimits({jobs, perHost});
}

int Inet::aheadLimit() const
{
    return m_worker->limits().jobs;
}

// Downloads ahead were asked for with the time-out they run with: another one drops them.
void Inet::setRequestTimeout(int seconds)
{
    if (seconds != m_requestTimeout)
        dropAheads();
    m_requestTimeout = seconds;
}

int Inet::requestTimeout() const
{
    return m_requestTimeout;
}

void Inet::setUrl(const QString &url)
{
    m_url = url;
}

QString Inet::url() const
{
    return m_url;
}

void Inet::setCaFileForTests(const QString &caFile)
{
    m_caFile = caFile;
}

void Inet::setResolveForTests(const QByteArrayList &entries)
{
    m_resolve = entries;
}

quint64 Inet::startRequest(const QString &url, bool reportStates, bool urgent)
{
    InetWorker::Request request;
    request.id = m_worker->nextId();
    request.address = url;
    request.timeoutSeconds = m_requestTimeout > 0 ? m_requestTimeout : m_unsetTimeout;
    request.reportStates = reportStates;
    request.urgent = urgent;
    request.client = m_client;
    request.caFile = m_caFile.toLocal8Bit();
    request.resolve = m_resolve;
    m_worker->start(request);
    return request.id;
}

void Inet::Execute(const QString &url, const QString &operation)
{
    Q_UNUSED(operation);
    const QString address = url.isEmpty() ? m_url : url;
    m_url = address;
    if (m_running)
        m_worker->cancel(m_currentId);
    m_page.clear();
    m_chunkPos = 0;
    m_responseCode = 0;
    m_responseInfo.clear();
    m_details = {};
    m_lastState = NoState;
    m_running = true;
    m_runningUrl = address;
    if (!takeOverAhead(address))
        m_currentId = startRequest(address, true, true);
}

void Inet::fetchAhead(const QString &url)
{
    if (qsizetype(m_aheads.size()) >= aheadLimit()) {
        cancelAhead(m_aheads.front());
        m_aheads.erase(m_aheads.begin());
    }
    Ahead ahead;
    ahead.url = url;
    m_aheads.push_back(std::move(ahead));
    startAheads();
}

bool Inet::isFetchedAhead(const QString &url) const
{
    return std::any_of(m_aheads.begin(), m_aheads.end(),
                       [&url](const Ahead &ahead) { return ahead.url == url; });
}

// Hands the downloads ahead not yet started to the transfer thread, in order, unless
// the pages already come hold much: pages ahead are kept whole until their turn.
void Inet::startAheads()
{
    for (Ahead &ahead : m_aheads) {
        if (heldAheadChars() > m_heldAheadLimit)
            return;
        if (ahead.id == 0)
            ahead.id = startRequest(ahead.url, true, false);
    }
}

qsizetype Inet::heldAheadChars() const
{
    qsizetype held = 0;
    for (const Ahead &ahead : m_aheads) {
        if (ahead.outcome)
            held += ahead.outcome->text.size();
    }
    return held;
}

// Makes the download ahead for this address, if there is one and it is still fresh,
// the current request; what it reached so far is raised once Execute() has returned.
// Those asked for before it were for partners passed over and are dropped.
bool Inet::takeOverAhead(const QString &url)
{
    const auto found = std::find_if(m_aheads.begin(), m_aheads.end(),
                                    [&url](const Ahead &ahead) { return ahead.url == url; });
    if (found == m_aheads.end()) {
        dropAheads();
        return false;
    }
    for (auto passed = m_aheads.begin(); passed != found; ++passed)
        cancelAhead(*passed);
    const Ahead taken = *found;
    m_aheads.erase(m_aheads.begin(), found + 1);
    const bool stale = taken.outcome && taken.endedFor.hasExpired(aheadFreshMs);
    if (taken.id == 0 || stale) {
        startAheads();
        return false;
    }
    const quint64 id = taken.id;
    const int state = taken.state;
    const std::optional<Outcome> outcome = taken.outcome;
    m_currentId = id;
    if (!outcome)
        m_worker->promote(id);
    QMetaObject::invokeMethod(
        this,
        [this, id, state, outcome] {
            const QPointer<Inet> alive(this);
            onState(id, state);
            if (alive && outcome)
                onDone(*outcome);
        },
        Qt::QueuedConnection);
    startAheads();
    return true;
}

void Inet::cancelAhead(const Ahead &ahead)
{
    if (ahead.id != 0 && !ahead.outcome)
        m_worker->cancel(ahead.id);
}

void Inet::dropAheads()
{
    for (const Ahead &ahead : m_aheads)
        cancelAhead(ahead);
    m_aheads.clear();
}

Inet::Ahead *Inet::aheadOf(quint64 id)
{
    for (Ahead &ahead : m_aheads) {
        if (ahead.id == id)
            return &ahead;
    }
    return nullptr;
}

std::optional<QString> Inet::OpenURL(const QString &url)
{
    if (m_running) {
        if (url == m_runningUrl)
            return QString();
        return std::nullopt;
    }
    if (m_syncWait)
        return std::nullopt;

    SyncWait wait;
    wait.id = startRequest(url, false, true);
    m_syncWait = &wait;
    const QPointer<Inet> alive(this);
    {
        UserInputHold hold;
        wait.loop.exec();
    }
    if (!alive) // deleted by a handler that ran while we waited
        return std::nullopt;
    m_syncWait = nullptr;
    if (!wait.outcome) { // the application is quitting
        m_worker->cancel(wait.id);
        return std::nullopt;
    }
    m_responseCode = wait.outcome->code;
    m_responseInfo = wait.outcome->info;
    if (!wait.outcome->ok)
        return std::nullopt;
    return wait.outcome->text;
}

QString Inet::GetChunk(int size)
{
    if (size <= 0)
        return QString();
    const QString piece = m_page.mid(m_chunkPos, size);
    m_chunkPos += piece.size();
    return piece;
}

void Inet::Cancel()
{
    dropAheads();
    if (m_syncWait && !m_syncWait->outcome) {
        m_worker->cancel(m_syncWait->id);
        m_syncWait->outcome = Outcome{m_syncWait->id, false, 0, QStringLiteral("Request cancelled"), {}, {}};
        m_syncWait->loop.quit();
    }
    if (!m_running)
        return;
    m_worker->cancel(m_currentId);
    m_running = false;
    m_responseCode = 0;
    m_responseInfo = QStringLiteral("Request cancelled");
    m_details = {};
    // A fresh number makes whatever is still queued for the cancelled request stale;
    // a later Execute() makes this state 11 stale in turn.
    const quint64 token = m_worker->nextId();
    m_currentId = token;
    QMetaObject::invokeMethod(
        this,
        [this, token] {
            if (m_currentId == token && !m_running)
                emit StateChanged(Error);
        },
        Qt::QueuedConnection);
}

int Inet::responseCode() const
{
    return m_responseCode;
}

QString Inet::responseInfo() const
{
    return m_responseInfo;
}

void Inet::takeLatestStates()
{
    std::vector<LatestState> states;
    {
        std::lock_guard lock(m_latestMutex);
        states.swap(m_latestStates);
    }
    const QPointer<Inet> alive(this);
    for (const LatestState &latest : states) {
        if (!alive)
            return;
        onState(latest.id, latest.state);
    }
}

void Inet::onState(quint64 id, int state)
{
    if (Ahead *ahead = aheadOf(id)) {
        ahead->state = qMax(ahead->state, state);
        return;
    }
    // curl may report the end of a connection before the response is complete; the
    // closing states wait for state 8.
    advanceTo(id, qMin(state, int(ReceivingResponse)));
}

// Raises every state up to the given one that was not raised yet. A handler may start
// or cancel a request, or let events run and so raise later states itself: the loop
// re-reads where the request stands before each state.
void Inet::advanceTo(quint64 id, int state)
{
    const QPointer<Inet> alive(this);
    while (alive && isCurrent(id) && m_lastState < state) {
        ++m_lastState;
        emit StateChanged(m_lastState);
    }
}

void Inet::onDone(const Outcome &outcome)
{
    if (m_syncWait && outcome.id == m_syncWait->id) {
        if (!m_syncWait->outcome)
            m_syncWait->outcome = outcome;
        m_syncWait->loop.quit();
        return;
    }
    if (Ahead *ahead = aheadOf(outcome.id)) {
        ahead->outcome = outcome;
        ahead->endedFor.start();
        return;
    }
    if (!isCurrent(outcome.id))
        return;
    const QPointer<Inet> alive(this);
    advanceTo(outcome.id, Disconnected);
    if (!alive || !isCurrent(outcome.id))
        return;
    m_running = false;
    m_responseCode = outcome.code;
    m_responseInfo = outcome.ok ? QString() : outcome.info;
    m_details = outcome.details;
    if (outcome.ok) {
        m_page = outcome.text;
        m_chunkPos = 0;
        emit StateChanged(ResponseCompleted);
    } else {
        emit StateChanged(Error);
    }
}
