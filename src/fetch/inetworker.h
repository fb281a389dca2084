#pragma once

#include "fetch/fetchdetails.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QString>

#include <atomic>
#include <curl/curl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The transfer thread behind Inet: one libcurl multi handle, so connections and name
// look-ups are reused from one fetch to the next. Requests are started and cancelled
// from the UI thread; progress and results leave through the two sinks, called on the
// transfer thread (Inet turns them into queued calls).
class InetWorker
{
public:
    // The largest page, counted after content decoding, that a request accepts.
    static constexpr qsizetype maxPageBytes = 16 * 1024 * 1024;

    // Asked on the transfer thread about every address curl is about to connect to:
    // why it must not be connected to, or an empty text when it may be.
    using AddressCheck = std::function<QString(const QHostAddress &address)>;

    struct Request
    {
        quint64 id = 0;
        QByteArray url;
        int timeoutSeconds = 0; // once connected; Inet always gives more than 0
        bool reportStates = true;
        QByteArray caFile;
        QByteArrayList resolve; // CURLOPT_RESOLVE entries

        // What a crawler changes. Without redirects followed, a redirect is a result
        // like any other (its Location among the headers); a body longer than
        // maxBytes fails, or with keepCutBody ends the request with its first
        // maxBytes; with pagesOnly a body that is neither HTML nor plain text is not
        // downloaded (Result::notPage). With an addressCheck the request goes to the
        // server itself, never through a proxy, which would hide the address.
        bool followRedirects = true;
        int maxRedirects = 10;
        qsizetype maxBytes = maxPageBytes;
        bool keepCutBody = false;
        bool pagesOnly = false;
        AddressCheck addressCheck;
        QByteArray userAgent; // empty: "Quillox/" and the version
    };

    struct Result
    {
        quint64 id = 0;
        bool ok = false;
        int code = 0;
        QString info;
        QString text;
        FetchDetails details;
        bool notPage = false; // pagesOnly: another kind of document, not downloaded
    };

    // Raw states 1 to 7 as curl reaches them; a state it skips is not reported.
    using StateSink = std::function<void(quint64 id, int state)>;
    using DoneSink = std::function<void(const Result &result)>;

    InetWorker(StateSink stateSink, DoneSink doneSink);
    ~InetWorker();
    InetWorker(const InetWorker &) = delete;
    InetWorker &operator=(const InetWorker &) = delete;

    void start(const Request &request);
    // Drops the request without a result.
    void cancel(quint64 id);

private:
    struct Transfer;

    void run();
    bool takeCommands();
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

    StateSink m_stateSink;
    DoneSink m_doneSink;
    CURLM *m_multi = nullptr;
    std::map<quint64, std::unique_ptr<Transfer>> m_transfers;

    std::mutex m_mutex; // guards the three command fields below
    std::vector<Request> m_starts;
    std::vector<quint64> m_cancels;
    bool m_quit = false;
    std::atomic<bool> m_hasCommands{false}; // set with every command, cleared when taken

    std::thread m_thread;
};
