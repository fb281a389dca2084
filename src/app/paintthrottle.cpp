#include "app/paintthrottle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

PaintThrottle::PaintThrottle(QWidget *window, int intervalMs)
    : QObject(window)
    , m_window(window)
    , m_interval(intervalMs)
{
    m_deferred.setSingleShot(true);
    connect(&m_deferred, &QTimer::timeout, this, &PaintThrottle::paintNow);
    m_sinceLastPaint.start();
    window->installEventFilter(this);
}

// Qt asks a window to repaint what changed with one update request at a time; an
// request held back here is sent again once the interval is over, and everything that
// changed meanwhile is painted then.
bool PaintThrottle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_painting)
        return false;
    if (m_sinceLastPaint.elapsed() >= m_interval) {
        m_sinceLastPaint.restart();
        return false;
    }
    if (!m_deferred.isActive())
        m_deferred.start(int(qMax<qint64>(1, m_interval - m_sinceLastPaint.elapsed())));
    return true;
}

void PaintThrottle::paintNow()
{
    m_painting = true;
    m_sinceLastPaint.restart();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_painting = false;
}
