#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

#include <curl/curl.h>

class QSocketNotifier;

// The transfers behind Inet: one libcurl multi handle, so connections and name look-ups
// are reused from one fetch to the next, driven by the event loop of the thread that
// owns it through curl's multi-socket interface (a socket notifier for each socket curl
// watches, a timer for its time-outs). Nothing waits on a socket and no other thread
// takes part: handing every fetch to a thread of its own and back cost a run more than
// the transfers. Name look-ups run in curl's own resolver thread.
//
// curl runs only inside this object's event handlers. Progress and results leave
// through the two sinks, called from there; a sink must not start or cancel requests
// itself (Inet queues its reactions).
class InetTransfers : public QObject
{
public:
    struct Request
    {
        quint64 id = 0;
        QByteArray url;
        int timeoutSeconds = 0;    // once connected; 0 = no limit
        bool reportStates = true;
        QByteArray caFile;
        QByteArrayList resolve;    // CURLOPT_RESOLVE entries
    };

    struct Result
    {
        quint64 id = 0;
        bool ok = false;
        int code = 0;
        QString info;
        QString text;
    };

    // Raw states 1 to 7 as curl reaches them; a state it skips is not reported.
    using StateSink = std::function<void(quint64 id, int state)>;
    using DoneSink = std::function<void(const Result &result)>;

    // The largest page, counted after content decoding, that a request accepts.
    static constexpr qsizetype maxPageBytes = 16 * 1024 * 1024;

    InetTransfers(StateSink stateSink, DoneSink doneSink, QObject *parent = nullptr);
    ~InetTransfers() override;
    InetTransfers(const InetTransfers &) = delete;
    InetTransfers &operator=(const InetTransfers &) = delete;

    void start(const Request &request);
    // Drops the request without a result.
    void cancel(quint64 id);

private:
    struct Transfer;
    struct SocketWatch;

    void addTransfer(const Request &request);
    void act(curl_socket_t socket, int events);
    void afterAction();
    void readFinished();
    void expireDeadlines();
    void scheduleDeadline();
    void watchSocket(curl_socket_t socket, int what);
    void finish(Transfer *transfer, CURLcode result);
    void drop(quint64 id);
    void report(Transfer *transfer, int state);

    static int onSocket(CURL *, curl_socket_t socket, int what, void *userp, void *);
    static int onTimer(CURLM *, long timeoutMs, void *userp);

    static int onResolverStart(void *, void *, void *clientp);
    static int onSocketOption(void *clientp, curl_socket_t, curlsocktype);
    static int onPrerequest(void *clientp, char *, char *, int, int);
    static int onDebug(CURL *, curl_infotype type, char *, size_t, void *clientp);
    static size_t onHeader(char *data, size_t size, size_t count, void *clientp);
    static size_t onWrite(char *data, size_t size, size_t count, void *clientp);

    StateSink m_stateSink;
    DoneSink m_doneSink;
    CURLM *m_multi = nullptr;
    std::map<quint64, std::unique_ptr<Transfer>> m_transfers;
    std::map<curl_socket_t, std::unique_ptr<SocketWatch>> m_sockets;
    QTimer m_curlTimer;        // the time-out curl asked for
    QTimer m_deadlineTimer;    // the earliest end of a connected request
};
