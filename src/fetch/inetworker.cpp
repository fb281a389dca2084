#include "fetch/inetworker.h"

#include "fetch/pageaddress.h"
#include "fetch/pagetext.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <sys/socket.h>

namespace {

// Deadlines run on the monotonic clock, which no change of the wall time moves.
using SteadyClock = std::chrono::steady_clock;

// curl's own connect time-out only backs up the main window's timer, which owns the
// name look-up and connect phases; it gives that timer a few seconds' lead.
constexpr int connectLeadSeconds = 5;
constexpr int idlePollMilliseconds = 1000;
constexpr int nextRequestSpinMicroseconds = 300;

const char *userAgent()
{
    return "Quillox/" QUILLOX_VERSION_TEXT;
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "name:port" of the host an address names, the port filled in from the scheme; empty
// for an address curl cannot read (its request fails at once, holding no connection).
QByteArray hostKeyOf(const QByteArray &url)
{
    CURLU *parsed = curl_url();
    QByteArray key;
    if (curl_url_set(parsed, CURLUPART_URL, url.constData(), CURLU_GUESS_SCHEME) == CURLUE_OK) {
        char *host = nullptr;
        char *port = nullptr;
        if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            key = QByteArray(host).toLower() + ':' + port;
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    return key;
}

// HTTP/2 answers carry no reason phrase; the standard one stands in.
QString standardReasonPhrase(int status)
{
    static const QHash<int, QString> phrases = {{300, QStringLiteral("Multiple Choices")},
                                                {301, QStringLiteral("Moved Permanently")},
                                                {302, QStringLiteral("Found")},
                                                {303, QStringLiteral("See Other")},
                                                {304, QStringLiteral("Not Modified")},
                                                {305, QStringLiteral("Use Proxy")},
                                                {307, QStringLiteral("Temporary Redirect")},
                                                {308, QStringLiteral("Permanent Redirect")},
                                                {400, QStringLiteral("Bad Request")},
                                                {401, QStringLiteral("Unauthorized")},
                                                {402, QStringLiteral("Payment Required")},
                                                {403, QStringLiteral("Forbidden")},
                                                {404, QStringLiteral("Not Found")},
                                                {405, QStringLiteral("Method Not Allowed")},
                                                {406, QStringLiteral("Not Acceptable")},
                                                {407, QStringLiteral("Proxy Authentication Required")},
                                                {408, QStringLiteral("Request Timeout")},
                                                {409, QStringLiteral("Conflict")},
                                                {410, QStringLiteral("Gone")},
                                                {411, QStringLiteral("Length Required")},
                                                {412, QStringLiteral("Precondition Failed")},
                                                {413, QStringLiteral("Content Too Large")},
                                                {414, QStringLiteral("URI Too Long")},
                                                {415, QStringLiteral("Unsupported Media Type")},
                                                {416, QStringLiteral("Range Not Satisfiable")},
                                                {417, QStringLiteral("Expectation Failed")},
                                                {421, QStringLiteral("Misdirected Request")},
                                                {422, QStringLiteral("Unprocessable Content")},
                                                {425, QStringLiteral("Too Early")},
                                                {426, QStringLiteral("Upgrade Required")},
                                                {428, QStringLiteral("Precondition Required")},
                                                {429, QStringLiteral("Too Many Requests")},
                                                {431, QStringLiteral("Request Header Fields Too Large")},
                                                {451, QStringLiteral("Unavailable For Legal Reasons")},
                                                {500, QStringLiteral("Internal Server Error")},
                                                {501, QStringLiteral("Not Implemented")},
                                                {502, QStringLiteral("Bad Gateway")},
                                                {503, QStringLiteral("Service Unavailable")},
                                                {504, QStringLiteral("Gateway Timeout")},
                                                {505, QStringLiteral("HTTP Version Not Supported")},
                                                {506, QStringLiteral("Variant Also Negotiates")},
                                                {507, QStringLiteral("Insufficient Storage")},
                                                {508, QStringLiteral("Loop Detected")},
                                                {511, QStringLiteral("Network Authentication Required")}};
    if (const auto found = phrases.constFind(status); found != phrases.cend())
        return *found;
    if (status < 400)
        return QStringLiteral("Redirection");
    return status < 500 ? QStringLiteral("Client Error") : QStringLiteral("Server Error");
}

// What a crawler downloads: HTML, or text; a missing Content-Type is looked at too.
bool isPageType(CURL *easy)
{
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300)
        return true; // an error page or a redirect says nothing of the page
    const char *contentType = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
    const QByteArray type = QByteArray(contentType).split(';').first().trimmed().toLower();
    return type.isEmpty() || type == "text/html" || type == "application/xhtml+xml" || type == "text/plain";
}

} // namespace

struct InetWorker::Transfer
{
    InetWorker *worker = nullptr;
    quint64 id = 0;
    std::shared_ptr<TransferClient> client;
    CURL *easy = nullptr;
    curl_slist *resolve = nullptr;
    bool reportStates = true;
    bool rawBody = false;
    bool besideJobs = false;
    qsizetype maxBytes = maxPageBytes;
    int timeoutSeconds = 0;
    int reportedState = 0;
    bool connected = false;
    SteadyClock::time_point deadline;
    bool tooLarge = false;
    bool timedOut = false;
    bool notPage = false; // pagesOnly: the body is of another kind
    bool pagesOnly = false;
    bool checkedType = false;
    AddressCheck addressCheck;
    QString refusal; // why addressCheck refused the last address curl tried
    QByteArray body;
    QByteArray reason;             // of the last status line
    FetchDetails::Headers headers; // of the last response, redirects' dropped
    char error[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        curl_easy_cleanup(easy);
        curl_slist_free_all(resolve);
    }
};

TransferClient::TransferClient(StateSink stateSink, DoneSink doneSink)
    : m_stateSink(std::move(stateSink))
    , m_doneSink(std::move(doneSink))
{ }

void TransferClient::detach()
{
    std::lock_guard lock(m_mutex);
    m_stateSink = nullptr;
    m_doneSink = nullptr;
}

void TransferClient::state(quint64 id, int state)
{
    std::lock_guard lock(m_mutex);
    if (m_stateSink)
        m_stateSink(id, state);
}

void TransferClient::done(const InetWorker::Result &result)
{
    std::lock_guard lock(m_mutex);
    if (m_doneSink)
        m_doneSink(result);
}

InetWorker &InetWorker::instance()
{
    static InetWorker worker;
    return worker;
}

InetWorker::InetWorker()
{
    initCurlOnce();
    m_multi = curl_multi_init();
    // One request at a time on a connection: the connections of a host are then also
    // the most requests it serves for us at once, HTTP/2 included.
    curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, long(CURLPIPE_NOTHING));
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(m_limits.perHost));
    m_thread = std::thread([this] { run(); });
    // Named for the debugger, top and the profiler.
    pthread_setname_np(m_thread.native_handle(), "quillox-fetch");
}

InetWorker::~InetWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_hasCommands = true;
    }
    curl_multi_wakeup(m_multi);
    m_thread.join();
    for (auto &[id, transfer] : m_transfers)
        curl_multi_remove_handle(m_multi, transfer->easy);
    m_transfers.clear();
    curl_multi_cleanup(m_multi);
}

// Queues a command for the transfer thread and wakes it if it waits. The thread says
// it waits before it looks for commands a last time, and a command is queued before
// this looks whether it waits: one of the two always sees the other.
template<typename Command> void InetWorker::command(Command queue)
{
    {
        std::lock_guard lock(m_mutex);
        queue();
        m_hasCommands = true;
    }
    if (m_polling.load())
        curl_multi_wakeup(m_multi);
}

void InetWorker::setLimits(Limits limits)
{
    limits.jobs = std::max(1, limits.jobs);
    limits.perHost = std::max(1, limits.perHost);
    command([&] {
        m_wantedLimits = limits;
        m_limitsChanged = true;
    });
}

InetWorker::Limits InetWorker::limits() const
{
    std::lock_guard lock(m_mutex);
    return m_wantedLimits;
}

void InetWorker::start(const Request &request)
{
    command([&] { m_starts.push_back(request); });
}

void InetWorker::cancel(quint64 id)
{
    command([&] { m_cancels.push_back(id); });
}

void InetWorker::cancelAll(const std::shared_ptr<TransferClient> &client)
{
    command([&] { m_clientCancels.push_back(client); });
}

void InetWorker::promote(quint64 id)
{
    command([&] { m_promotions.push_back(id); });
}

void InetWorker::run()
{
    while (takeCommands()) {
        int running = 0;
        curl_multi_perform(m_multi, &running);
        const bool ended = readFinished();
        expireDeadlines();
        startWaiting();
        if (ended && m_transfers.empty())
            awaitNextRequest();
        m_polling = true;
        if (!m_hasCommands.load())
            curl_multi_poll(m_multi, nullptr, 0, pollMilliseconds(), nullptr);
        m_polling = false;
    }
}

// A run over many partners starts the next fetch as soon as the last one has ended.
// Waking this thread from its poll costs about as much as a whole fetch from a fast
// server, so it stays awake a moment for that request.
void InetWorker::awaitNextRequest()
{
    const SteadyClock::time_point until
        = SteadyClock::now() + std::chrono::microseconds(nextRequestSpinMicroseconds);
    while (!m_hasCommands.load() && SteadyClock::now() < until)
        std::this_thread::yield();
}

// Applies the commands the other threads queued; false once the worker is to stop.
bool InetWorker::takeCommands()
{
    std::vector<Request> starts;
    std::vector<quint64> cancels;
    std::vector<std::shared_ptr<TransferClient>> clientCancels;
    std::vector<quint64> promotions;
    {
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return false;
        m_hasCommands = false;
        starts.swap(m_starts);
        cancels.swap(m_cancels);
        clientCancels.swap(m_clientCancels);
        promotions.swap(m_promotions);
        if (m_limitsChanged) {
            m_limits = m_wantedLimits;
            m_limitsChanged = false;
            curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(m_limits.perHost));
        }
    }
    // A cancel always concerns a request started earlier, so starts go first: a request
    // started and cancelled between two passes is then dropped too.
    for (Request &request : starts)
        enqueue(std::move(request));
    for (quint64 id : cancels) {
        if (!dropWaiting(id))
            drop(id);
    }
    for (const std::shared_ptr<TransferClient> &client : clientCancels)
        dropClient(client.get());
    for (quint64 id : promotions)
        promoteWaiting(id);
    startWaiting();
    return true;
}

void InetWorker::enqueue(Request request)
{
    if (request.url.isEmpty())
        request.url = transferAddress(request.address);
    m_hostOf.insert(request.id, hostKeyOf(request.url));
    (request.urgent ? m_urgent : m_waiting).push_back(std::move(request));
}

bool InetWorker::dropWaiting(quint64 id)
{
    for (std::deque<Request> *queue : {&m_urgent, &m_waiting}) {
        const auto found = std::find_if(queue->begin(), queue->end(),
                                        [id](const Request &request) { return request.id == id; });
        if (found != queue->end()) {
            queue->erase(found);
            m_hostOf.remove(id);
            return true;
        }
    }
    return false;
}

void InetWorker::dropClient(const TransferClient *client)
{
    for (std::deque<Request> *queue : {&m_urgent, &m_waiting}) {
        for (auto it = queue->begin(); it != queue->end();) {
            if (it->client.get() == client) {
                m_hostOf.remove(it->id);
                it = queue->erase(it);
            } else {
                ++it;
            }
        }
    }
    std::vector<quint64> ids;
    for (const auto &[id, transfer] : m_transfers) {
        if (transfer->client.get() == client)
            ids.push_back(id);
    }
    for (quint64 id : ids)
        drop(id);
}

void InetWorker::promoteWaiting(quint64 id)
{
    const auto found = std::find_if(m_waiting.begin(), m_waiting.end(),
                                    [id](const Request &request) { return request.id == id; });
    if (found == m_waiting.end())
        return;
    m_urgent.push_back(std::move(*found));
    m_waiting.erase(found);
}

// Puts waiting requests in flight while the limits allow: the urgent ones first, each
// queue in its order, passing over a request whose host is busy.
void InetWorker::startWaiting()
{
    startBesideJobs(m_urgent);
    startBesideJobs(m_waiting);
    while (m_jobsInFlight < m_limits.jobs) {
        if (!startNext(m_urgent) && !startNext(m_waiting))
            return;
    }
}

void InetWorker::startBesideJobs(std::deque<Request> &queue)
{
    for (auto it = queue.begin(); it != queue.end();) {
        if (!it->besideJobs || hostIsBusy(it->id)) {
            ++it;
            continue;
        }
        const Request request = std::move(*it);
        it = queue.erase(it);
        addTransfer(request);
    }
}

bool InetWorker::startNext(std::deque<Request> &queue)
{
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (hostIsBusy(it->id))
            continue;
        const Request request = std::move(*it);
        queue.erase(it);
        addTransfer(request);
        return true;
    }
    return false;
}

bool InetWorker::hostIsBusy(quint64 id) const
{
    const QByteArray host = m_hostOf.value(id);
    return !host.isEmpty() && m_busyHosts.value(host) >= m_limits.perHost;
}

void InetWorker::addTransfer(const Request &request)
{
    auto transfer = std::make_unique<Transfer>();
    Transfer *t = transfer.get();
    t->worker = this;
    t->id = request.id;
    t->client = request.client;
    t->reportStates = request.reportStates;
    t->rawBody = request.rawBody;
    t->besideJobs = request.besideJobs;
    t->maxBytes = request.maxBytes;
    t->pagesOnly = request.pagesOnly;
    t->addressCheck = request.addressCheck;
    t->timeoutSeconds = request.timeoutSeconds;
    t->easy = curl_easy_init();
    CURL *e = t->easy;

    curl_easy_setopt(e, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(request.maxRedirects));
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_USERAGENT,
                     request.userAgent.isEmpty() ? userAgent() : request.userAgent.constData());
    if (t->addressCheck) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &InetWorker::onOpenSocket);
        curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, t);
    }
    // Set for every request, so that none can hang without end: our own deadline ends
    // the request once connected; this only backs it up.
    const long connectMs = (request.timeoutSeconds + connectLeadSeconds) * 1000L;
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, connectMs + request.timeoutSeconds * 1000L + 1000L);
    if (!request.caFile.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, request.caFile.constData());
    for (const QByteArray &entry : request.resolve)
        t->resolve = curl_slist_append(t->resolve, entry.constData());
    if (t->resolve)
        curl_easy_setopt(e, CURLOPT_RESOLVE, t->resolve);

    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &InetWorker::onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &InetWorker::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &InetWorker::onPrerequest);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t);
    if (request.reportStates) {
        curl_easy_setopt(e, CURLOPT_RESOLVER_START_FUNCTION, &InetWorker::onResolverStart);
        curl_easy_setopt(e, CURLOPT_RESOLVER_START_DATA, t);
        curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &InetWorker::onSocketOption);
        curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, t);
        // The debug hook is the only place curl tells that the request went out.
        curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &InetWorker::onDebug);
        curl_easy_setopt(e, CURLOPT_DEBUGDATA, t);
        curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    }

    m_transfers[request.id] = std::move(transfer);
    if (!request.besideJobs)
        ++m_jobsInFlight;
    const QByteArray host = m_hostOf.value(request.id);
    if (!host.isEmpty())
        ++m_busyHosts[host];
    const CURLMcode added = curl_multi_add_handle(m_multi, e);
    if (added != CURLM_OK) {
        qstrncpy(t->error, curl_multi_strerror(added), CURL_ERROR_SIZE);
        finish(t, CURLE_FAILED_INIT);
    }
}

bool InetWorker::readFinished()
{
    bool ended = false;
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        Transfer *transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        const CURLcode result = message->data.result;
        if (transfer)
            finish(transfer, result);
        ended = true;
    }
    return ended;
}

void InetWorker::expireDeadlines()
{
    const SteadyClock::time_point now = SteadyClock::now();
    std::vector<Transfer *> expired;
    for (auto &[id, transfer] : m_transfers) {
        if (transfer->connected && transfer->timeoutSeconds > 0 && now >= transfer->deadline)
            expired.push_back(transfer.get());
    }
    for (Transfer *transfer : expired) {
        transfer->timedOut = true;
        finish(transfer, CURLE_OPERATION_TIMEDOUT);
    }
}

int InetWorker::pollMilliseconds() const
{
    using std::chrono::milliseconds;
    const SteadyClock::time_point now = SteadyClock::now();
    long long wait = idlePollMilliseconds;
    for (const auto &[id, transfer] : m_transfers) {
        if (!transfer->connected || transfer->timeoutSeconds <= 0)
            continue;
        const auto left = std::chrono::duration_cast<milliseconds>(transfer->deadline - now).count();
        wait = std::min(wait, std::max(0LL, static_cast<long long>(left) + 1));
    }
    return int(wait);
}

void InetWorker::finish(Transfer *transfer, CURLcode result)
{
    Result outcome;
    outcome.id = transfer->id;
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (transfer->notPage) {
        const char *contentType = nullptr;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_TYPE, &contentType);
        outcome.code = int(status);
        outcome.notPage = true;
        outcome.info
            = QStringLiteral("Not a web page (%1): not downloaded").arg(QString::fromLatin1(contentType));
    } else if (transfer->rawBody && !transfer->timedOut && (result == CURLE_OK || transfer->tooLarge)) {
        // A file cut off at its limit still gives what came before.
        outcome.ok = true;
        outcome.code = int(status);
        outcome.body = std::move(transfer->body);
    } else if (transfer->tooLarge) {
        outcome.code = CURLE_FILESIZE_EXCEEDED;
        outcome.info = QStringLiteral("Page larger than 16 MiB: download stopped");
    } else if (transfer->timedOut) {
        outcome.code = CURLE_OPERATION_TIMEDOUT;
        outcome.info = QStringLiteral("Request timed out after %1 seconds").arg(transfer->timeoutSeconds);
    } else if (result != CURLE_OK && !transfer->refusal.isEmpty()) {
        outcome.code = result;
        outcome.info = transfer->refusal;
    } else if (result != CURLE_OK) {
        outcome.code = result;
        outcome.info = QString::fromUtf8(transfer->error[0] ? transfer->error : curl_easy_strerror(result));
    } else if (status >= 300) {
        // An error page is not the partner's page: it must never reach the code check.
        // Nor is a redirect that was not followed (no Location, or one that leads
        // nowhere curl may go): its body is a note about the page, not the page.
        outcome.code = int(status);
        outcome.info = transfer->reason.isEmpty() ? standardReasonPhrase(int(status))
                                                  : QString::fromLatin1(transfer->reason);
    } else {
        const char *contentType = nullptr;
        curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_TYPE, &contentType);
        outcome.ok = true;
        outcome.code = int(status);
        outcome.text = decodePageText(transfer->body, QByteArray(contentType));
    }
    outcome.details = detailsOf(transfer);
    const std::shared_ptr<TransferClient> client = transfer->client;
    drop(transfer->id);
    if (client)
        client->done(outcome);
}

FetchDetails InetWorker::detailsOf(Transfer *transfer)
{
    FetchDetails details;
    CURL *e = transfer->easy;
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    details.httpStatus = int(status);
    const char *effective = nullptr;
    curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
    details.finalUrl = QString::fromUtf8(effective ? effective : "");
    long redirects = 0;
    curl_easy_getinfo(e, CURLINFO_REDIRECT_COUNT, &redirects);
    details.redirects = int(redirects);
    curl_off_t bytes = 0;
    curl_easy_getinfo(e, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
    details.bytes = qint64(bytes);
    curl_off_t micros = 0;
    curl_easy_getinfo(e, CURLINFO_TOTAL_TIME_T, &micros);
    details.milliseconds = qint64(micros / 1000);
    details.headers = transfer->headers;
    return details;
}

void InetWorker::drop(quint64 id)
{
    const auto found = m_transfers.find(id);
    if (found == m_transfers.end())
        return;
    curl_multi_remove_handle(m_multi, found->second->easy);
    if (!found->second->besideJobs)
        --m_jobsInFlight;
    m_transfers.erase(found);
    const QByteArray host = m_hostOf.take(id);
    if (!host.isEmpty() && --m_busyHosts[host] <= 0)
        m_busyHosts.remove(host);
}

void InetWorker::report(Transfer *transfer, int state)
{
    if (!transfer->reportStates || state <= transfer->reportedState)
        return;
    transfer->reportedState = state;
    if (transfer->client)
        transfer->client->state(transfer->id, state);
}

int InetWorker::onResolverStart(void *, void *, void *clientp)
{
    auto *t = static_cast<Transfer *>(clientp);
    t->worker->report(t, 1);
    return 0;
}

// Called when the socket exists and is about to connect: the address was found.
int InetWorker::onSocketOption(void *clientp, curl_socket_t, curlsocktype)
{
    auto *t = static_cast<Transfer *>(clientp);
    t->worker->report(t, 3);
    return CURL_SOCKOPT_OK;
}

// Called once connected (TCP and TLS), for a reused connection too, just before the
// request is sent.
int InetWorker::onPrerequest(void *clientp, char *, char *, int, int)
{
    auto *t = static_cast<Transfer *>(clientp);
    if (!t->connected) {
        t->connected = true;
        t->deadline = SteadyClock::now() + std::chrono::seconds(t->timeoutSeconds);
    }
    t->worker->report(t, 5);
    return CURL_PREREQFUNC_OK;
}

// Called before every connection curl makes, to make its socket: the one place where
// the address it is about to connect to can still be refused.
curl_socket_t InetWorker::onOpenSocket(void *clientp, curlsocktype purpose, curl_sockaddr *address)
{
    auto *t = static_cast<Transfer *>(clientp);
    if (purpose == CURLSOCKTYPE_IPCXN && t->addressCheck) {
        const QString refusal = t->addressCheck(QHostAddress(&address->addr));
        if (!refusal.isEmpty()) {
            t->refusal = refusal;
            return CURL_SOCKET_BAD;
        }
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int InetWorker::onDebug(CURL *, curl_infotype type, char *, size_t, void *clientp)
{
    if (type == CURLINFO_HEADER_OUT) {
        auto *t = static_cast<Transfer *>(clientp);
        t->worker->report(t, 6);
    }
    return 0;
}

size_t InetWorker::onHeader(char *data, size_t size, size_t count, void *clientp)
{
    auto *t = static_cast<Transfer *>(clientp);
    const size_t total = size * count;
    const QByteArray line = QByteArray(data, qsizetype(total)).trimmed();
    if (line.startsWith("HTTP/")) {
        t->worker->report(t, 7);
        t->headers.clear();
        // "HTTP/1.1 404 Not Found": the reason is what follows the status.
        const QList<QByteArray> parts = line.split(' ');
        t->reason
            = parts.size() > 2 ? line.mid(parts[0].size() + parts[1].size() + 2).trimmed() : QByteArray();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        t->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return total;
}

size_t InetWorker::onWrite(char *data, size_t size, size_t count, void *clientp)
{
    auto *t = static_cast<Transfer *>(clientp);
    const size_t total = size * count;
    // Counted after content decoding, so a small compressed answer cannot unpack into
    // more than the limit either.
    if (t->pagesOnly && !t->checkedType) {
        t->checkedType = true;
        if (!isPageType(t->easy)) {
            t->notPage = true;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    if (t->body.size() + qsizetype(total) > t->maxBytes) {
        t->tooLarge = true;
        if (t->rawBody)
            t->body.append(data, t->maxBytes - t->body.size());
        return CURL_WRITEFUNC_ERROR;
    }
    // A page of megabytes grown piece by piece would be copied over and over: room for
    // all of it is made once, when the answer says how long it is.
    if (t->body.isEmpty()) {
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0
            && length <= t->maxBytes)
            t->body.reserve(qsizetype(length));
    }
    t->body.append(data, qsizetype(total));
    return total;
}
