#pragma once

#include "fetch/fetchdetails.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QHostAddress>
#include <QString>

#include <atomic>
#include <curl/curl.h>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TransferClient;

// The transfer thread of the program: one libcurl multi handle that every HTTP request
// of the process goes through (the page fetches of every Inet, the robots.txt look-ups
// of the link analysis, the web robot's crawl), so that connections and name look-ups
// are reused from one request to the next, and so that the limits hold for the program
// as a whole:
//
// - at most Limits::jobs requests are in flight at once; the others wait in the order
//   they were started, urgent ones (a page the user waits for) before the rest. A small
//   look-up beside the pages (Request::besideJobs: a site's robots.txt) does not take
//   one of those places, so the pages keep all of them;
// - at most Limits::perHost connections to one host (a name and a port) are open at
//   once, idle ones kept for reuse included; a connection carries one request at a
//   time, so HTTP/2 streams count as connections too. A request whose host is busy
//   waits and lets later requests for other hosts go first. The limit is counted by
//   the host of the address asked for; a redirect to another host is held to it by
//   libcurl's own limit on the connections of a host.
//
// Requests are started, promoted and cancelled from any thread but the transfer
// thread; progress and results leave through the sinks of the request's client (a
// TransferClient, below), called on the transfer thread (Inet turns them into queued
// calls).
class InetWorker
{
public:
    struct Limits
    {
        int jobs = 16;   // requests in flight at once
        int perHost = 2; // connections open to one host at once
    };

    // The largest page, counted after content decoding, that a request accepts.
    static constexpr qsizetype maxPageBytes = 16 * 1024 * 1024;

    // Asked on the transfer thread about every address curl is about to connect to:
    // why it must not be connected to, or an empty text when it may be.
    using AddressCheck = std::function<QString(const QHostAddress &address)>;

    struct Request
    {
        quint64 id = 0; // from nextId()
        QByteArray url;
        // An address as typed, made into url by the transfer thread when url is empty:
        // a run hands a page over for every partner, and the window need not parse it.
        QString address;
        int timeoutSeconds = 0; // once connected; more than 0
        bool reportStates = true;
        bool urgent = false;     // goes before every request that is not
        bool besideJobs = false; // not counted against Limits::jobs; still against perHost
        QByteArray caFile;
        QByteArrayList resolve; // CURLOPT_RESOLVE entries
        // The largest body, counted after content decoding, that the request accepts:
        // a page beyond it fails; a raw body is cut off there and counts as complete.
        qsizetype maxBytes = maxPageBytes;
        // The body as received, whatever the status (a file such as robots.txt), in
        // Result::body; otherwise the page text of a status below 300, in Result::text.
        bool rawBody = false;
        std::shared_ptr<TransferClient> client;

        // What a crawler changes. Without redirects followed, a redirect is a result
        // like any other (its Location among the headers); with pagesOnly a body that
        // is neither HTML nor plain text is not downloaded (Result::notPage). With an
        // addressCheck the request goes to the server itself, never through a proxy,
        // which would hide the address.
        bool followRedirects = true;
        int maxRedirects = 10;
        bool pagesOnly = false;
        AddressCheck addressCheck;
        QByteArray userAgent; // empty: "Quillox/" and the version
    };

    struct Result
    {
        quint64 id = 0;
        // A page: a status below 300 and its text. A raw body: the transfer completed
        // (details.httpStatus tells with what).
        bool ok = false;
        int code = 0;
        QString info;
        QString text;
        QByteArray body;
        FetchDetails details;
        bool notPage = false; // pagesOnly: another kind of document, not downloaded
    };

    // The program's one transfer thread, started on first use and ended as the program
    // ends.
    static InetWorker &instance();

    ~InetWorker();
    InetWorker(const InetWorker &) = delete;
    InetWorker &operator=(const InetWorker &) = delete;

    // A number no other request or cancel of the process has.
    quint64 nextId() { return ++m_lastId; }

    // Applies to the requests in flight from the next start on (default: 16 and 2).
    void setLimits(Limits limits);
    Limits limits() const;

    void start(const Request &request);
    // Drops the request without a result, waiting or in flight.
    void cancel(quint64 id);
    // Drops every request of the client without a result.
    void cancelAll(const std::shared_ptr<TransferClient> &client);
    // A waiting request becomes urgent (the page ahead the user now waits for).
    void promote(quint64 id);

private:
    struct Transfer;

    InetWorker();
    template<typename Command> void command(Command queue);
    void run();
    bool takeCommands();
    void enqueue(Request request);
    bool dropWaiting(quint64 id);
    void dropClient(const TransferClient *client);
    void promoteWaiting(quint64 id);
    void startWaiting();
    void startBesideJobs(std::deque<Request> &queue);
    bool startNext(std::deque<Request> &queue);
    bool hostIsBusy(quint64 id) const;
    void addTransfer(const Request &request);
    bool readFinished();
    void awaitNextRequest();
    void expireDeadlines();
    int pollMilliseconds() const;
    void finish(Transfer *transfer, CURLcode result);
    void drop(quint64 id);
    void report(Transfer *transfer, int state);
    static FetchDetails detailsOf(Transfer *transfer);

    static int onResolverStart(void *, void *, void *clientp);
    static int onSocketOption(void *clientp, curl_socket_t, curlsocktype);
    static int onPrerequest(void *clientp, char *, char *, int, int);
    static curl_socket_t onOpenSocket(void *clientp, curlsocktype purpose, curl_sockaddr *address);
    static int onDebug(CURL *, curl_infotype type, char *, size_t, void *clientp);
    static size_t onHeader(char *data, size_t size, size_t count, void *clientp);
    static size_t onWrite(char *data, size_t size, size_t count, void *clientp);

    std::atomic<quint64> m_lastId{0};
    CURLM *m_multi = nullptr;
    std::map<quint64, std::unique_ptr<Transfer>> m_transfers;
    // Requests not yet in flight, in the order they go: the urgent ones first.
    std::deque<Request> m_urgent;
    std::deque<Request> m_waiting;
    QHash<quint64, QByteArray> m_hostOf; // "name:port" of each request waiting or in flight
    QHash<QByteArray, int> m_busyHosts;  // requests in flight per host
    int m_jobsInFlight = 0;              // requests in flight that count against jobs
    Limits m_limits;                     // in force on the transfer thread

    mutable std::mutex m_mutex; // guards the command fields below
    std::vector<Request> m_starts;
    std::vector<quint64> m_cancels;
    std::vector<std::shared_ptr<TransferClient>> m_clientCancels; // kept alive until taken
    std::vector<quint64> m_promotions;
    Limits m_wantedLimits;
    bool m_limitsChanged = false;
    bool m_quit = false;
    std::atomic<bool> m_hasCommands{false}; // set with every command, cleared when taken
    // Set while the thread waits in curl_multi_poll(): only then does a command need to
    // wake it (a write to its wake-up socket, for every page of a run otherwise).
    std::atomic<bool> m_polling{false};

    std::thread m_thread;
};

// Whom the news of a request goes to, called on the transfer thread. Once detach() has
// returned, no sink of it is called any more; a request whose client is detached ends
// without a word.
class TransferClient
{
public:
    // Raw states 1 to 7 as curl reaches them; a state it skips is not reported.
    using StateSink = std::function<void(quint64 id, int state)>;
    using DoneSink = std::function<void(const InetWorker::Result &result)>;

    TransferClient(StateSink stateSink, DoneSink doneSink);
    void detach();

private:
    friend class InetWorker;
    void state(quint64 id, int state);
    void done(const InetWorker::Result &result);

    std::mutex m_mutex;
    StateSink m_stateSink;
    DoneSink m_doneSink;
};
