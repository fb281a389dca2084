#include "ui/paintthrottle.h"

#include "ui/updatethrottle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

PaintThrottle::PaintThrottle(QWidget *window, int intervalMs)
    : QObject(window)
    , m_window(window)
    , m_paints(new UpdateThrottle(
          intervalMs, [this] { paintNow(); }, this))
{
    window->installEventFilter(this);
}

// Qt asks a window to repaint what changed with one update request at a time. Each
// request is taken here and painted at once or once the interval is over; everything
// that changed meanwhile is painted then.
bool PaintThrottle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_painting)
        return false;
    m_paints->request();
    return true;
}

void PaintThrottle::paintNow()
{
    m_painting = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_painting = false;
}
