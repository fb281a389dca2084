#include "ui/pacedhourglass.h"

#include "ui/updatethrottle.h"

#include <QCursor>
#include <QGuiApplication>

PacedHourglass::PacedHourglass(QObject *parent)
    : QObject(parent)
{
    m_release.setSingleShot(true);
    connect(&m_release, &QTimer::timeout, this, &PacedHourglass::release);
}

PacedHourglass::~PacedHourglass()
{
    if (m_shown)
        QGuiApplication::restoreOverrideCursor();
}

void PacedHourglass::show()
{
    m_wanted = true;
    if (m_shown)
        return;
    m_shown = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

// The timer is not restarted for every page of a run: it looks, when it runs out, at
// when the hourglass was last let go.
void PacedHourglass::hide()
{
    m_wanted = false;
    m_sinceLetGo.start();
    if (m_shown && !m_release.isActive())
        m_release.start(UpdateThrottle::pictureIntervalMs);
}

void PacedHourglass::release()
{
    if (m_wanted || !m_shown)
        return;
    const qint64 left = UpdateThrottle::pictureIntervalMs - m_sinceLetGo.elapsed();
    if (left > 0) {
        m_release.start(int(left));
        return;
    }
    m_shown = false;
    QGuiApplication::restoreOverrideCursor();
}
