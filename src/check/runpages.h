#pragma once

#include "fetch/fetchdetails.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class Inet;

// What the fetch of one partner's page brought.
struct RunPage
{
    bool fetched = false; // the page came: its text is to be checked
    QString text;
    FetchDetails details;
    // Why the page did not come, as the main window's status line tells it: the
    // component's code and text ("404 ; Not Found"), or the connection timeout.
    QString failure;
    bool retried = false; // a busy server's Retry-After was waited out once
};

// The pages of a run's partners for a program without windows, handed over one at a
// time in partner order. The fetch is the main window's: the transfer component with
// the connection timeout as its request timeout, and the same timeout counted in
// seconds while the host's name is looked up and while the connection is made. As in
// the window's runs, the next partners' pages are downloaded ahead while one is
// checked, within the limits of the program's one transfer thread (pages in flight,
// connections to one host). A server that answers 429 or 503 with Retry-After is
// asked once more after that delay (at most maxRetrySeconds) before the page counts
// as failed; the downloads ahead, which would be old by then, are dropped meanwhile
// and asked for anew.
class RunPages : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int jobs = 16;   // pages in flight at once
        int perHost = 2; // connections open to one host at once
    };
    static constexpr int maxRetrySeconds = 60;

    RunPages(int timeoutSeconds, Limits limits, QObject *parent = nullptr);
    ~RunPages() override;

    // The addresses of the run, in partner order; nothing is fetched yet.
    void start(const QStringList &addresses);
    // Asks for the page after the one handed over last (the first at the start); it
    // comes with pageReady, never from inside this call.
    void next();
    // Drops what is on its way; no pageReady follows.
    void cancel();

    // The transfer component, for tests (a CA file, resolve entries).
    Inet &inet() { return *m_inet; }

signals:
    void pageReady(int index, const RunPage &page);

private:
    void fetchCurrent();
    void fetchNextAhead();
    void onState(int state);
    void onTick();
    void failed(const QString &reason);
    void hand(RunPage page);

    Inet *m_inet;
    int m_timeout;
    QStringList m_addresses;
    int m_index = -1;
    int m_aheadEnd = 0;      // the partners before it have been asked for ahead
    bool m_awaiting = false; // the page of m_index is on its way
    bool m_retried = false;
    QTimer m_connectTimer; // counts the look-up and connect phases, as Timer1 does
    int m_ticks = 0;
    QTimer m_retryTimer;
    quint64 m_generation = 0; // a page handed before a cancel is dropped
};
