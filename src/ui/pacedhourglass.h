#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The hourglass a window shows while it fetches or checks. It shows at once; the arrow
// comes back once no hourglass was asked for during a picture interval. A run fetches
// page after page, and changing the pointer twice a page is two round trips to the
// display server each time, for a change the eye cannot see.
class PacedHourglass final : public QObject
{
    Q_OBJECT

public:
    explicit PacedHourglass(QObject *parent = nullptr);
    ~PacedHourglass() override;

    void show(); // the hourglass, now
    void hide(); // the arrow, soon
    bool isWanted() const { return m_wanted; }

private:
    void release();

    QTimer m_release;
    QElapsedTimer m_sinceLetGo;
    bool m_wanted = false;
    bool m_shown = false; // our hourglass is on Qt's stack of pointers
};
