/*
 * Stands as Qt's accessibility update handler and merges bursts of changes for each control.
 * handle gives every event to take, which either notes it in m_held through hold and starts the
 * timer, or sends what is held for the same object and then forwards the event itself. When the
 * timer fires, flush empties m_held and send builds new events from the state each control has by
 * then. All events leave through forward, which keeps them from coming back in.
 */
#include "ui/accessibilitypacer.h"

#include "ui/updatethrottle.h"

#include <QAccessibleEvent>
#include <QAccessibleInterface>
#include <QAccessibleStateChangeEvent>
#include <QAccessibleTableModelChangeEvent>
#include <QAccessibleValueChangeEvent>
#include <QAccessibleValueInterface>

#include <algorithm>

namespace {

// handle is static and finds the one instance here; it is null until install runs.
AccessibilityPacer *pacer = nullptr;

// A change of the enabled or the checked state, and of nothing else.
bool onlyEnablingOrChecking(const QAccessible::State &changed)
{
    // With the two bits cleared in a copy, anything left is a change that must not wait.
    QAccessible::State rest = changed;
    rest.disabled = 0;
    rest.checked = 0;
    return (changed.disabled || changed.checked) && rest == QAccessible::State();
}

// Rows first..last join the range held when they touch or overlap it.
bool joinRows(int &heldFirst, int &heldLast, int first, int last)
{
    // A first row below 0 means that no rows are held yet.
    if (heldFirst < 0) {
        heldFirst = first;
        heldLast = last;
        return true;
    }
    // A gap can't be told as one range. With 3..5 held, 6..8 makes it 3..8, but 7..8 is refused as
    // 7 > 5 + 1; take then sends the held rows and forwards the new event by itself.
    if (first > heldLast + 1 || last < heldFirst - 1)
        return false;
    heldFirst = std::min(heldFirst, first);
    heldLast = std::max(heldLast, last);
    return true;
}

}

void AccessibilityPacer::install()
{
    if (pacer)
        return;
    pacer = new AccessibilityPacer;
    // The instance is set before this call, so handle finds it from the first event on. The call
    // returns the handler it replaces, which forward needs.
    pacer->m_next = QAccessible::installUpdateHandler(&AccessibilityPacer::handle);
}

AccessibilityPacer::AccessibilityPacer()
{
    m_pace.setSingleShot(true);
    m_pace.setInterval(UpdateThrottle::pictureIntervalMs);
    connect(&m_pace, &QTimer::timeout, this, [this] { flush(); });
}

void AccessibilityPacer::handle(QAccessibleEvent *event)
{
    if (pacer)
        pacer->take(event);
}

void AccessibilityPacer::take(QAccessibleEvent *event)
{
    QObject *object = event->object();
    // A child of -1 means the event is about the object itself. Events for a part of a control are
    // not merged, because m_held is keyed by object alone.
    if (object && event->child() < 0 && hold(event)) {
        // A running timer is not started again, so a steady stream of events can't put off the
        // sending.
        if (!m_pace.isActive())
            m_pace.start();
        return;
    }
    // Nothing can be asked of a destroyed control any more, so what is held for it is dropped, not
    // sent.
    if (object && event->type() == QAccessible::ObjectDestroyed)
        m_held.erase(std::remove_if(m_held.begin(), m_held.end(),
                                    [object](const Held &held) { return held.object == object; }),
                     m_held.end());
    else if (object)
        flush(object); // what came before it goes first
    forward(event);
}

AccessibilityPacer::Held &AccessibilityPacer::heldFor(QObject *object)
{
    // Entries stay in the order of their first change, which is the order flush sends them in. The
    // reference returned holds only until m_held next changes.
    for (Held &held : m_held) {
        if (held.object == object)
            return held;
    }
    m_held.push_back({});
    m_held.back().object = object;
    return m_held.back();
}

// Takes the event into what is held for its control; false for an event that goes at once.
bool AccessibilityPacer::hold(QAccessibleEvent *event)
{
    QObject *object = event->object();
    switch (event->type()) {
    // For name, description and value only the fact of a change is noted; what they are now is
    // read when the event is sent or received.
    case QAccessible::NameChanged:
        heldFor(object).name = true;
        return true;
    case QAccessible::DescriptionChanged:
        heldFor(object).description = true;
        return true;
    case QAccessible::ValueChanged:
        heldFor(object).value = true;
        return true;
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide: {
        Held &held = heldFor(object);
        // Only the first event sets the earlier state, so opposite changes cancel out. After a
        // hide and a show visibleBefore is true, the control is visible again, and send says
        // nothing.
        if (!held.visibility) {
            held.visibility = true;
            held.visibleBefore = event->type() == QAccessible::ObjectHide;
        }
        return true;
    }
    case QAccessible::StateChanged: {
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        QAccessibleInterface *accessible = event->accessibleInterface();
        if (!onlyEnablingOrChecking(changed) || !accessible)
            return false;
        const QAccessible::State now = accessible->state();
        Held &held = heldFor(object);
        if (changed.disabled && !held.enabling) {
            held.enabling = true;
            // The event names the bits that flipped but not their values, so the earlier value is
            // the opposite of the present one.
            held.disabledBefore = !now.disabled;
        }
        if (changed.checked && !held.checking) {
            held.checking = true;
            held.checkedBefore = !now.checked;
        }
        return true;
    }
    case QAccessible::TableModelChanged: {
        auto *change = static_cast<QAccessibleTableModelChangeEvent *>(event);
        const bool inserted = change->modelChangeType() == QAccessibleTableModelChangeEvent::RowsInserted;
        const bool changedData = change->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged;
        // Removed rows, resets and column changes go at once. As take sends the held rows first,
        // their numbers still fit the list as it was told before.
        if (!inserted && !changedData)
            return false;
        Held &held = heldFor(object);
        if (inserted)
            return joinRows(held.firstRow, held.lastRow, change->firstRow(), change->lastRow());
        return joinRows(held.firstChangedRow, held.lastChangedRow, change->firstRow(), change->lastRow());
    }
    default:
        return false;
    }
}

void AccessibilityPacer::flush()
{
    m_pace.stop();
    // The list is moved out before anything is sent, so an event that arrives during the sending
    // goes into a fresh list and not into the one being walked.
    const std::vector<Held> held = std::move(m_held);
    m_held.clear();
    for (const Held &control : held)
        send(control);
}

void AccessibilityPacer::flush(QObject *object)
{
    const auto found = std::find_if(m_held.begin(), m_held.end(),
                                    [object](const Held &held) { return held.object == object; });
    if (found == m_held.end())
        return;
    // Copied first because erase makes found invalid, and erased before sending so that the same
    // entry can't be sent twice.
    const Held held = *found;
    m_held.erase(found);
    send(held);
}

// Tells what changed, as the control stands now.
void AccessibilityPacer::send(const Held &held)
{
    QObject *object = held.object;
    // The QPointer is null if the control was deleted meanwhile; its entry is then skipped.
    QAccessibleInterface *accessible = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    if (!accessible || !accessible->isValid())
        return;
    const QAccessible::State now = accessible->state();
    if (held.visibility && bool(!now.invisible) != held.visibleBefore) {
        QAccessibleEvent shown(object, now.invisible ? QAccessible::ObjectHide : QAccessible::ObjectShow);
        forward(&shown);
    }
    if (held.enabling && bool(now.disabled) != held.disabledBefore) {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent enabling(object, changed);
        forward(&enabling);
    }
    if (held.checking && bool(now.checked) != held.checkedBefore) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent checking(object, changed);
        forward(&checking);
    }
    // No earlier text is kept to compare with, so a noted change of name or description is sent
    // even if the text is the same again.
    for (const auto &[changed, type] : {std::pair(held.name, QAccessible::NameChanged),
                                        std::pair(held.description, QAccessible::DescriptionChanged)}) {
        if (changed) {
            QAccessibleEvent text(object, type);
            forward(&text);
        }
    }
    if (held.value) {
        // A control without a value interface still gets its event, with an empty QVariant as the
        // value.
        const QAccessibleValueInterface *value = accessible->valueInterface();
        QAccessibleValueChangeEvent changed(object, value ? value->currentValue() : QVariant());
        forward(&changed);
    }
    const std::pair<int, int> rows[]
        = {{held.firstRow, held.lastRow}, {held.firstChangedRow, held.lastChangedRow}};
    // Added rows are told before changed ones, so a change in a new row comes after the news of
    // that row.
    for (int i = 0; i < 2; ++i) {
        if (rows[i].first < 0)
            continue;
        QAccessibleTableModelChangeEvent change(object,
                                                i == 0 ? QAccessibleTableModelChangeEvent::RowsInserted
                                                       : QAccessibleTableModelChangeEvent::DataChanged);
        change.setFirstRow(rows[i].first);
        change.setLastRow(rows[i].second);
        forward(&change);
    }
}

// On to the handler installed before, or to the platform's accessibility bridge, which
// Qt hands the events to when no handler is installed. Qt brings its accessible lists up
// to date with every table event before handing it on; for lists, which is what holds
// rows here, doing so twice leaves them as once.
void AccessibilityPacer::forward(QAccessibleEvent *event)
{
    if (m_next) {
        m_next(event);
        return;
    }
    // updateAccessibility calls the installed handler, so with handle still in place the event
    // would come straight back here without end. It has to be installed again afterwards, or later
    // events would pass the pacer by.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&AccessibilityPacer::handle);
}
