/*
 * Runs a callback at once when the interval since its last run is over; otherwise a flag and a
 * single-shot timer hold the requests back and flush them as one call.
 */
#include "ui/updatethrottle.h"

UpdateThrottle::UpdateThrottle(int intervalMs, std::function<void()> update, QObject *parent)
    : QObject(parent)
    , m_interval(intervalMs)
    , m_update(std::move(update))
{
    m_deferred.setSingleShot(true);
    connect(&m_deferred, &QTimer::timeout, this, &UpdateThrottle::flush);
}

void UpdateThrottle::request()
{
    m_pending = true;
    if (!m_sinceLastUpdate.isValid() || m_sinceLastUpdate.elapsed() >= m_interval) {
        updateNow();
        return;
    }
    if (!m_deferred.isActive())
        m_deferred.start(int(qMax<qint64>(1, m_interval - m_sinceLastUpdate.elapsed())));
}

void UpdateThrottle::flush()
{
    if (m_pending)
        updateNow();
}

void UpdateThrottle::cancel()
{
    m_pending = false;
    m_deferred.stop();
}

void UpdateThrottle::updateNow()
{
    // Cleared before the callback runs, so a request made inside it is not wiped afterwards.
    m_pending = false;
    m_deferred.stop();
    m_sinceLastUpdate.start();
    m_update();
}
