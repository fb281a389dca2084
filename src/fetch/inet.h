#pragma once

#include "fetch/fetchdetails.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class InetWorker;
class QEventLoop;
class TransferClient;

// The HTTP transfer component of the main window (Inet1). Execute() returns at once;
// the request reports through StateChanged, always on the UI thread and never from
// inside Execute(). Every request raises the states 1 to 10 in order, also where curl
// skips some (a reused connection), and ends with exactly one 11 (failed) or 12
// (complete, the page waits for GetChunk). A newer Execute() supersedes a running
// request silently: the states still queued for it are dropped.
//
// Its properties carry the component's names (RequestTimeout, URL, ResponseCode,
// ResponseInfo); they are read and set through accessors named as Qt names them.
class Inet : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int RequestTimeout READ requestTimeout WRITE setRequestTimeout)
    Q_PROPERTY(QString URL READ url WRITE setUrl)
    Q_PROPERTY(int ResponseCode READ responseCode)
    Q_PROPERTY(QString ResponseInfo READ responseInfo)

public:
    enum State {
        NoState = 0,
        Resolving = 1,
        Resolved = 2,
        Connecting = 3,
        Connected = 4,
        Requesting = 5,
        RequestSent = 6,
        ReceivingResponse = 7,
        ResponseReceived = 8,
        Disconnecting = 9,
        Disconnected = 10,
        Error = 11,
        ResponseCompleted = 12
    };
    Q_ENUM(State)

    explicit Inet(QObject *parent = nullptr);
    ~Inet() override;

    // Seconds a request may run once connected before it fails (state 11). 0 or less
    // stands for unsetRequestTimeout: no request waits without end.
    static constexpr int unsetRequestTimeout = 1000;
    void setRequestTimeout(int seconds);
    int requestTimeout() const;

    void setUrl(const QString &url);
    QString url() const;

    // Starts a GET of url (the URL property when url is empty). The operation text is
    // accepted as callers pass it ("GET page.html C:\quillox.htm"); the request is
    // always a GET and no file is written. Never fails here: a bad address ends with
    // state 11.
    void Execute(const QString &url, const QString &operation = QString());

    // The page at url, downloaded while the UI keeps repainting (user input waits,
    // closing a window still works). For the address of the request Execute() is
    // running it returns an empty text at once (the page comes with state 12); while
    // a request for another address runs, or on any failure, it returns nothing.
    std::optional<QString> OpenURL(const QString &url);

    // Successive pieces of the completed page, each at most size characters, then an
    // empty text.
    QString GetChunk(int size);
    // The completed page: all its pieces together.
    QString completedPage() const { return m_page; }

    // Stops an unfinished request: it raises exactly one state 11 (ResponseCode 0,
    // "Request cancelled") and nothing else. After state 11 or 12 it changes nothing.
    // A download ahead (below) is dropped too.
    void Cancel();

    // Starts downloading url ahead of the Execute() for it that is expected soon: a run
    // over many partners takes the next pages while the current one is checked. Each
    // call is one download (a page two partners share is fetched for each). At most
    // aheadLimit() downloads wait (the oldest gives way). They go out in the order they
    // were asked for, within the limits of setTransferLimits(); while the pages that
    // came ahead and wait hold more than maxHeldAheadChars characters, the next ones are
    // not started. Their states are held back.
    //
    // An Execute() of a waiting address takes the first download of it over, running
    // or ended, and raises the states it has reached, in order, after Execute() has
    // returned; the request then goes on like any other. Downloads asked for before the
    // one taken over are dropped, later ones wait on. One that ended longer ago than
    // aheadFreshMs is stale: it is dropped too and the page fetched anew, while the
    // later ones wait on. An Execute() of an address not waiting, a change of the
    // RequestTimeout and Cancel() drop them all. A dropped download raises nothing.
    void fetchAhead(const QString &url);
    // Whether an Execute() of url now takes a download ahead over rather than dropping
    // them all.
    bool isFetchedAhead(const QString &url) const;
    static constexpr int aheadFreshMs = 5000;
    static constexpr qsizetype maxHeldAheadChars = 32 * 1024 * 1024;

    // The most requests in flight at once and the most connections open to one host (a
    // name and a port) at once, at least 1 each. They hold for every transfer of the
    // program, which all share one connection pool (InetWorker); the latest call sets
    // them (16 and 2 until the first).
    void setTransferLimits(int jobs, int perHost);
    // How many downloads ahead may wait: as many as may be in flight.
    int aheadLimit() const;

    int responseCode() const;
    QString responseInfo() const;

    // The final address, redirects, status, header fields, size and time of the
    // request last ended with state 11 or 12; empty until then, and after Cancel().
    const FetchDetails &lastDetails() const { return m_details; }

    // For tests only: a CA bundle for HTTPS and CURLOPT_RESOLVE entries
    // ("host:port:address"), so no test needs the machine's trust store or resolver.
    void setCaFileForTests(const QString &caFile);
    void setResolveForTests(const QByteArrayList &entries);
    // For tests only: what a RequestTimeout of 0 or less stands for, in seconds.
    void setUnsetTimeoutForTests(int seconds) { m_unsetTimeout = seconds; }
    // For tests only: how many characters the pages that came ahead may hold.
    void setHeldAheadLimitForTests(qsizetype chars) { m_heldAheadLimit = chars; }

signals:
    void StateChanged(int state);

private:
    struct SyncWait;
    struct Outcome
    {
        quint64 id = 0;
        bool ok = false;
        int code = 0;
        QString info;
        QString text;
        FetchDetails details;
    };

    quint64 startRequest(const QString &url, bool reportStates, bool urgent);
    void takeLatestStates();
    void onState(quint64 id, int state);
    void onDone(const Outcome &outcome);
    void advanceTo(quint64 id, int state);
    bool isCurrent(quint64 id) const { return m_running && id == m_currentId; }

    // A download asked for ahead: its number (0 until started), address, the latest
    // state it reported and, once ended, its outcome and when that came.
    struct Ahead
    {
        quint64 id = 0;
        QString url;
        int state = NoState;
        std::optional<Outcome> outcome;
        QElapsedTimer endedFor;
    };

    bool takeOverAhead(const QString &url);
    void startAheads();
    qsizetype heldAheadChars() const;
    void cancelAhead(const Ahead &ahead);
    void dropAheads();
    Ahead *aheadOf(quint64 id);

    InetWorker *m_worker = nullptr;
    std::shared_ptr<TransferClient> m_client;
    int m_requestTimeout = 0;
    int m_unsetTimeout = unsetRequestTimeout;
    qsizetype m_heldAheadLimit = maxHeldAheadChars;
    QString m_url;
    QString m_caFile;
    QByteArrayList m_resolve;

    quint64 m_currentId = 0; // states of any other number are stale; every request and
                             // every cancel takes the worker's next number
    bool m_running = false;  // the current request has not ended yet
    QString m_runningUrl;
    int m_lastState = NoState;

    QString m_page;
    qsizetype m_chunkPos = 0;
    int m_responseCode = 0;
    QString m_responseInfo;
    FetchDetails m_details;

    std::vector<Ahead> m_aheads;    // in the order they were started
    SyncWait *m_syncWait = nullptr; // the OpenURL() download in progress

    // Written by the transfer thread: the latest state of each request that reported
    // since the last call to take them; one call is queued while any wait.
    struct LatestState
    {
        quint64 id;
        int state;
    };
    std::mutex m_latestMutex;
    std::vector<LatestState> m_latestStates;
};
