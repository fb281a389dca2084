#pragma once

#include <QObject>

class QWidget;
class UpdateThrottle;

// Repaints a window at most every interval. A run checks thousands of pages a minute
// and every status text, page and report row would otherwise repaint the window at
// once, which costs more than fetching and checking the page; the eye sees no
// difference at 25 pictures a second.
class PaintThrottle final : public QObject
{
    Q_OBJECT

public:
    PaintThrottle(QWidget *window, int intervalMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintNow();

    QWidget *m_window;
    UpdateThrottle *m_paints;
    bool m_painting = false;
};
