#pragma once

#include "diagnostics/linkanalysis.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// Runs the link analysis of found pages off the window thread, a few at a time, and
// hands each page's words back on the thread that asked. The site's robots.txt is
// asked for there too (RobotsCache), so a slow site holds up no window.
class LinkAnalyzer : public QObject
{
    Q_OBJECT

public:
    // A run waits while this many pages wait for their analysis.
    static constexpr int maxWaiting = 64;

    explicit LinkAnalyzer(QObject *parent = nullptr);
    ~LinkAnalyzer() override;

    using Done = std::function<void(const QStringList &words)>;
    // Analyses the page; done runs on this object's thread when the words are known.
    void analyse(LinkFacts facts, Done done);

    // Pages handed over whose words have not come back yet.
    int waiting() const { return m_waiting; }
    // Lets events run until fewer than maxWaiting pages wait.
    void waitForRoom();
    // Lets events run until no page waits (tests, benchmarks).
    void waitForAll();

    // Whether robots.txt is asked for (on by default).
    void setRobotsLookup(bool on) { m_robotsLookup = on; }

private:
    void waitUntilBelow(int count);
    void handOver();
    void analyseWaitingPages();
    void queueTaking();
    void takeResults();

    struct Page
    {
        LinkFacts facts;
        Done done;
        bool robots = false;
    };
    struct Result
    {
        Done done;
        QStringList words;
    };

    QThreadPool m_pool;
    // The pages not yet taken by a thread. They are handed to the threads a few
    // milliseconds after the first of them came: waking a thread for every page of a
    // run would cost the window thread more than the page's check.
    std::mutex m_pagesMutex;
    std::deque<Page> m_pages;
    int m_threadsTaking = 0; // threads taking pages until none is left
    QTimer m_handOver;
    // Written by the workers: the words that came back since the last call to take
    // them. A call is queued for a batch of them, or as a thread finds no page left:
    // one call (and one wake of the window) per page would cost a run more than the
    // page's history row.
    std::mutex m_resultsMutex;
    std::vector<Result> m_results;
    bool m_takeQueued = false;
    int m_waiting = 0;       // changed on this object's thread only
    QString m_lastSiteAsked; // for its robots.txt
    bool m_robotsLookup = true;
};
