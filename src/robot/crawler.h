#pragma once

#include "fetch/inetworker.h"
#include "fetch/robotsrules.h"
#include "robot/crawledpage.h"
#include "robot/searchexpression.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <deque>
#include <map>
#include <memory>
#include <optional>

class QTimer;
class RobotsCache;

// What a crawl looks for, and how far it goes.
struct CrawlRequest
{
    QUrl start;
    int depth = 2; // 0: the start page only
    bool sameHostOnly = true;
    int pageLimit = 500;
    SearchExpression expression;
    // Set: a page matches when it holds this code as the code check finds it (blanks
    // around it trimmed, letter case ignored, in the page's source); the expression is
    // not used.
    std::optional<QString> code;
};

// The web robot without a window: from a start address it follows the links of pages
// breadth first to a depth, visiting each address once, and tells which pages match.
// It is polite: it fetches only what each site's robots.txt allows its user agent
// "Quillox", never holds two connections to one host (scheme, name and port) and waits
// max(1 s, the site's Crawl-delay) between two requests to a host; a site that asks
// for more than 30 s is left alone. curl follows no redirect: each Location is a new
// address, checked like a link, at most 5 in a row. Unless the start address is on
// this computer or a local network, it connects to no such address.
class Crawler : public QObject
{
    Q_OBJECT

public:
    enum class End { Done, LimitReached, Stopped };
    Q_ENUM(End)

    struct Counts
    {
        int visited = 0; // pages downloaded
        int skipped = 0; // addresses robots exclusion keeps the robot from
        int failed = 0;  // addresses that gave no page
        int matched = 0;
        int waiting = 0; // addresses found and not yet asked for
    };

    // What robots exclusion says of an address: its site's robots.txt is not known
    // (not asked for in this crawl nor kept from an earlier one), or it allows or
    // forbids the address.
    enum class Robots { Unknown, Allowed, Disallowed };

    static constexpr int defaultSpacingMs = 1000;
    static constexpr int maxCrawlDelaySeconds = 30;
    static constexpr int maxRedirectsInRow = 5;
    static constexpr int requestTimeoutSeconds = 30;
    static constexpr const char *robotName = "Quillox";

    // minimumSpacingMs is the least wait between two requests to one host; only the
    // tests and the benchmark lower it, no window does. robots is the cache of the
    // sites' rules, RobotsCache::shared() when none is given.
    explicit Crawler(QObject *parent = nullptr, int minimumSpacingMs = defaultSpacingMs,
                     RobotsCache *robots = nullptr);
    ~Crawler() override;

    // Starts a crawl; a running one is stopped first. False, with *problem, for a start
    // address the robot cannot fetch.
    bool start(const CrawlRequest &request, QString *problem = nullptr);
    // Ends the crawl at once: the transfers under way are dropped.
    void stop();
    bool isRunning() const { return m_running; }

    // Every page asked for in this crawl, in the order the answers came.
    const QList<CrawledPage> &pages() const { return m_pages; }
    Counts counts() const;
    Robots robotsVerdict(const QUrl &url) const;

    // The User-Agent the robot sends: its name, version and the product's address.
    static QByteArray userAgent();

    // For tests only, as for the transfer component.
    void setCaFileForTests(const QString &caFile) { m_caFile = caFile.toLocal8Bit(); }
    void setResolveForTests(const QByteArrayList &entries) { m_resolve = entries; }

signals:
    // pages()[index] was added.
    void pageAdded(int index);
    void countsChanged();
    // A site the robot leaves alone, and why.
    void notice(const QString &text);
    void finished(Crawler::End end);

private:
    struct Item
    {
        QUrl url;
        int depth = 0;
        int hops = 0;           // redirects in a row that led here
        quint64 order = 0;      // breadth first: lower goes first
        bool fromStart = false; // the start address or a redirect of it
    };

    enum class RobotsState { Unknown, Fetching, Known, Unreachable };

    struct Host
    {
        QUrl someUrl; // of the host, for its robots.txt
        RobotsState robots = RobotsState::Unknown;
        RobotsRules rules;
        QString unreachable;  // why robots.txt could not be fetched
        bool refused = false; // Crawl-delay beyond the limit
        qint64 spacingMs = 0;
        qint64 nextAtMs = 0; // no request before this time of m_clock
        bool busy = false;
        std::deque<Item> queue;
    };

    struct Transfer
    {
        QString host;
        bool robots = false;
        Item item;
    };

    void onResult(const InetWorker::Result &result);
    void robotsArrived(Host &host, const InetWorker::Result &result);
    void pageArrived(const Item &item, const InetWorker::Result &result);
    void redirected(const Item &item, const InetWorker::Result &result);
    void read(const Item &item, const InetWorker::Result &result);
    void failed(const Item &item, int status, const QString &problem);
    void addPage(const CrawledPage &page);

    void enqueue(const QUrl &url, int depth, int hops, bool fromStart);
    bool allowedHost(const QUrl &url) const;
    void pump();
    void dispatch();
    bool serve(Host &host, const QString &key);
    void dropQueue(Host &host);
    void startTransfer(Host &host, const QString &key, const QUrl &url, bool robots, const Item &item);
    void schedule(qint64 atMs);
    void finish(End end);
    void hostDelayKnown(Host &host, const QString &key);

    InetWorker::Request baseRequest(const QUrl &url) const;
    bool matches(const QString &pageText, const PageReading &reading) const;

    int m_minimumSpacingMs;
    RobotsCache *m_robots;
    std::shared_ptr<TransferClient> m_client;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;

    CrawlRequest m_request;
    bool m_running = false;
    bool m_allowInternal = false;
    QString m_homeHost; // the host name "Same host only" keeps to
    QHash<QString, Host> m_hosts;
    QSet<QString> m_seen; // normalised addresses found so far
    quint64 m_nextOrder = 0;
    std::map<quint64, Transfer> m_transfers; // under way, by request number
    int m_asked = 0;                         // pages asked for, towards the limit
    QList<CrawledPage> m_pages;
    Counts m_counts;

    QByteArray m_caFile;
    QByteArrayList m_resolve;
};
