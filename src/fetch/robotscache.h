#pragma once

#include "fetch/robotsrules.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class TransferClient;

// Each site's /robots.txt, fetched once per scheme, host and port and kept for a day.
// Thread-safe: the link analysis asks from its worker threads, and a site asked for by
// several at once is fetched once while the others wait for it. A 4xx answer allows
// everything; a 5xx answer or an unreachable site gives no rules (nothing is known).
// The file comes through the program's transfer thread (InetWorker), before the pages
// waiting there, and within the limit of connections to one host that the page fetches
// keep to.
class RobotsCache
{
public:
    static constexpr qint64 keepSeconds = 24 * 60 * 60;
    static constexpr int timeoutSeconds = 10; // once connected

    // The one cache of the program.
    static RobotsCache &shared();
    // A cache of its own, apart from the program's (a benchmark's crawl).
    RobotsCache();
    ~RobotsCache();
    RobotsCache(const RobotsCache &) = delete;
    RobotsCache &operator=(const RobotsCache &) = delete;

    // Starts fetching the rules for url's site unless they are known or on their way,
    // and returns at once: the link analysis asks as it is handed a page, so that the
    // sites of many pages are asked at once rather than one by one as its threads get to
    // them.
    void prefetch(const QUrl &url);
    // The rules for url's site; blocks while they are fetched.
    std::optional<RobotsRules> rulesFor(const QUrl &url);

    // The rules of url's site as kept, without fetching or waiting: false when the
    // site has no fresh rules (not asked yet, being fetched, or not reachable when
    // asked). A crawler that fetches robots.txt itself asks here first and hands what
    // it fetched to remember().
    bool knownRules(const QUrl &url, RobotsRules *rules) const;
    void remember(const QUrl &url, const RobotsRules &rules);

    // Forgets every site (tests).
    void clear();
    // How many times robots.txt was requested so far (tests).
    int fetchCount() const;
    // For tests only: a CA bundle for HTTPS.
    void setCaFileForTests(const QString &caFile);

private:
    struct Entry
    {
        bool fetching = false;
        std::optional<RobotsRules> rules;
        QDateTime fetchedAt;
    };

    bool isKnown(const Entry &entry) const;
    void startFetch(const QString &key, const QUrl &url, Entry &entry);
    void fetched(const QString &key, std::optional<RobotsRules> rules);

    mutable std::mutex m_mutex;
    std::condition_variable m_fetched;
    QHash<QString, Entry> m_sites;
    QHash<quint64, QString> m_pending; // the sites on their way, by request number
    int m_fetchCount = 0;
    QByteArray m_caFile;
    std::shared_ptr<TransferClient> m_client;
};
