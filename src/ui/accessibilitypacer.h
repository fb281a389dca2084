#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <vector>

class QAccessibleEvent;

// Tells assistive technology about the windows at the pace they repaint. A run changes
// the partner's labels, the enabled state of the check button, the busy icon and the
// report for every page, thousands a minute; sent one by one, each a message on the
// accessibility bus, they made a run under a screen reader twice as slow and gave it
// nothing it could speak. Changes of a control's name, description, value, visibility,
// enabled or checked state, and rows added to a list, are held back for a picture
// interval and then sent once, as the control stands then, and only where it differs
// from before. Everything else (focus, text, windows, dialogs) goes out at once, after
// what was held back for the same control.
class AccessibilityPacer final : public QObject
{
    Q_OBJECT

public:
    // Installs the pacer for the program; later calls do nothing.
    static void install();
    // Where Qt hands every accessibility event while the pacer is installed.
    static void handle(QAccessibleEvent *event);

private:
    // What is held back for one control, and how it stood before.
    struct Held
    {
        QPointer<QObject> object;
        bool name = false;
        bool description = false;
        bool value = false;
        bool visibility = false;
        bool visibleBefore = false;
        bool enabling = false;
        bool disabledBefore = false;
        bool checking = false;
        bool checkedBefore = false;
        int firstRow = -1; // rows added, and rows whose data changed, of a list
        int lastRow = -1;
        int firstChangedRow = -1;
        int lastChangedRow = -1;
    };

    AccessibilityPacer();
    void take(QAccessibleEvent *event);
    bool hold(QAccessibleEvent *event);
    Held &heldFor(QObject *object);
    void flush();
    void flush(QObject *object);
    void send(const Held &held);
    void forward(QAccessibleEvent *event);

    QAccessible::UpdateHandler m_next = nullptr; // a handler installed before, if any
    std::vector<Held> m_held;
    QTimer m_pace;
};
