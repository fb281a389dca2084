#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Brings a widget up to date at most once per interval: at once when the last update
// is at least an interval ago, else once when the interval is over. A run checks
// thousands of pages a second; laying out every page, status text and field it
// passes through costs more than fetching and checking the pages, and the eye sees
// only the latest at 25 pictures a second.
class UpdateThrottle final : public QObject
{
    Q_OBJECT

public:
    // One picture at 25 pictures a second.
    static constexpr int pictureIntervalMs = 40;

    UpdateThrottle(int intervalMs, std::function<void()> update, QObject *parent = nullptr);

    void request(); // something changed: update now or soon
    void flush();   // a held-back update is made now
    void cancel();  // a held-back update is no longer wanted
    bool isPending() const { return m_pending; }

private:
    void updateNow();

    int m_interval;
    std::function<void()> m_update;
    QElapsedTimer m_sinceLastUpdate;
    QTimer m_deferred;
    bool m_pending = false;
};
