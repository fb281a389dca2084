// What the reading view does with keys, the mouse, its menu, input methods and drops:
// it moves the caret, selects and copies itself, and hands everything that would change
// the text to its edit handler.
#include "ui/longtextview.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int autoScrollMs = 50;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Lets a menu entry arrive at the edit handler as the key press it stands for. It takes the first
// of the platform's bindings and carries no text.
QKeyEvent keyOf(QKeySequence::StandardKey key)
{
    const QKeyCombination combination = QKeySequence(key)[0];
    return QKeyEvent(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
}

}

// A line break counts as one step whatever its length: from the end of a line to the start of the
// next, and back. At either end of the text the position comes back unchanged, so callers need no
// check of their own.
qsizetype LongTextView::nextCharacter(qsizetype position, int direction) const
{
    const qsizetype line = m_lines.lineOf(position);
    if (direction > 0) {
        if (position >= m_lines.end(line))
            return line + 1 < m_lines.count() ? m_lines.start(line + 1) : position;
        // A character beyond the basic plane, an emoji for example, takes two QChars; the step is
        // 2 so that the caret does not land between them.
        const bool pair = position + 1 < m_lines.end(line) && text().at(position).isHighSurrogate()
            && text().at(position + 1).isLowSurrogate();
        return position + (pair ? 2 : 1);
    }
    if (position <= m_lines.start(line))
        return line > 0 ? m_lines.end(line - 1) : position;
    const bool pair = position - 2 >= m_lines.start(line) && text().at(position - 1).isLowSurrogate()
        && text().at(position - 2).isHighSurrogate();
    return position - (pair ? 2 : 1);
}

qsizetype LongTextView::lineMoved(qsizetype lines)
{
    const qsizetype line = m_lines.lineOf(m_position);
    // Set only if no column is kept yet. From cell 40, Down over a line of 10 cells and on to one
    // of 60 asks for cell 40 each time, so the short line does not lose it.
    if (m_preferredCell < 0)
        m_preferredCell = m_lines.cellOf(line, m_position);
    const qsizetype target = std::clamp<qsizetype>(line + lines, 0, m_lines.count() - 1);
    // The caret is already on the first or last line: Up then goes to its start, Down to its end.
    // A page that overshoots is clamped first and lands on the edge line.
    if (target == line)
        return lines < 0 ? m_lines.start(line) : m_lines.end(line);
    return m_lines.positionAtCell(target, m_preferredCell);
}

// Forward skips the rest of the word and then the gap: in "foo, bar" from 1 it passes 3 and stops
// at 5. Backward skips the gap first, then the word: from 5 it passes 3 and stops at 0. Both stay
// within the line; only a caret already at its edge crosses the break.
qsizetype LongTextView::wordStart(qsizetype position, int direction) const
{
    const QString &s = text();
    const qsizetype line = m_lines.lineOf(position);
    const qsizetype first = m_lines.start(line);
    const qsizetype last = m_lines.end(line);
    if (direction > 0) {
        if (position >= last)
            return nextCharacter(position, 1);
        while (position < last && isWordCharacter(s.at(position)))
            ++position;
        while (position < last && !isWordCharacter(s.at(position)))
            ++position;
        return position;
    }
    if (position <= first)
        return nextCharacter(position, -1);
    while (position > first && !isWordCharacter(s.at(position - 1)))
        --position;
    while (position > first && isWordCharacter(s.at(position - 1)))
        --position;
    return position;
}

void LongTextView::selectWordAt(qsizetype position)
{
    const QString &s = text();
    const qsizetype line = m_lines.lineOf(position);
    qsizetype from = position;
    qsizetype to = position;
    if (position < m_lines.end(line) && isWordCharacter(s.at(position))) {
        while (from > m_lines.start(line) && isWordCharacter(s.at(from - 1)))
            --from;
        while (to < m_lines.end(line) && isWordCharacter(s.at(to)))
            ++to;
    } else {
        // Off a word the character at the position is selected alone; at the end of a line that is
        // the line break, and at the end of the text nothing.
        to = nextCharacter(position, 1);
    }
    m_anchor = from;
    m_position = to;
    m_preferredCell = -1;
    selectionMoved();
}

// The keys that only move the caret, select or copy: the view does those itself.
bool LongTextView::isMove(const QKeyEvent *key)
{
    using K = QKeySequence;
    // Each key listed here needs a branch in move(). One without it would be taken from the window
    // and the edit handler, yet at most drop the selection.
    for (K::StandardKey standard : {K::MoveToNextChar,
                                    K::MoveToPreviousChar,
                                    K::MoveToNextWord,
                                    K::MoveToPreviousWord,
                                    K::MoveToNextLine,
                                    K::MoveToPreviousLine,
                                    K::MoveToNextPage,
                                    K::MoveToPreviousPage,
                                    K::MoveToStartOfLine,
                                    K::MoveToEndOfLine,
                                    K::MoveToStartOfDocument,
                                    K::MoveToEndOfDocument,
                                    K::SelectNextChar,
                                    K::SelectPreviousChar,
                                    K::SelectNextWord,
                                    K::SelectPreviousWord,
                                    K::SelectNextLine,
                                    K::SelectPreviousLine,
                                    K::SelectNextPage,
                                    K::SelectPreviousPage,
                                    K::SelectStartOfLine,
                                    K::SelectEndOfLine,
                                    K::SelectStartOfDocument,
                                    K::SelectEndOfDocument,
                                    K::SelectAll,
                                    K::Copy}) {
        if (key->matches(standard))
            return true;
    }
    return false;
}

void LongTextView::move(const QKeyEvent *key)
{
    using K = QKeySequence;
    if (key->matches(K::SelectAll)) {
        selectAll();
        return;
    }
    if (key->matches(K::Copy)) {
        copy();
        return;
    }
    // Shift alone decides whether the anchor stays: the Move and Select forms of a key share their
    // target below, save for the single character steps.
    const bool select = key->modifiers() & Qt::ShiftModifier;
    const qsizetype from = std::min(m_anchor, m_position);
    const qsizetype to = std::max(m_anchor, m_position);
    const qsizetype line = m_lines.lineOf(m_position);
    const bool vertical = key->matches(K::MoveToNextLine) || key->matches(K::SelectNextLine)
        || key->matches(K::MoveToPreviousLine) || key->matches(K::SelectPreviousLine)
        || key->matches(K::MoveToNextPage) || key->matches(K::SelectNextPage)
        || key->matches(K::MoveToPreviousPage) || key->matches(K::SelectPreviousPage);
    qsizetype target = m_position;
    // With a selection, Right without Shift goes to its end and Left to its start instead of
    // stepping: from 3 to 8 they give 8 and 3.
    if (key->matches(K::MoveToNextChar))
        target = from != to ? to : nextCharacter(m_position, 1);
    else if (key->matches(K::MoveToPreviousChar))
        target = from != to ? from : nextCharacter(m_position, -1);
    else if (key->matches(K::SelectNextChar))
        target = nextCharacter(m_position, 1);
    else if (key->matches(K::SelectPreviousChar))
        target = nextCharacter(m_position, -1);
    else if (key->matches(K::MoveToNextWord) || key->matches(K::SelectNextWord))
        target = wordStart(m_position, 1);
    else if (key->matches(K::MoveToPreviousWord) || key->matches(K::SelectPreviousWord))
        target = wordStart(m_position, -1);
    else if (key->matches(K::MoveToNextLine) || key->matches(K::SelectNextLine))
        target = lineMoved(1);
    else if (key->matches(K::MoveToPreviousLine) || key->matches(K::SelectPreviousLine))
        target = lineMoved(-1);
    else if (key->matches(K::MoveToNextPage) || key->matches(K::SelectNextPage))
        target = lineMoved(visibleLines());
    else if (key->matches(K::MoveToPreviousPage) || key->matches(K::SelectPreviousPage))
        target = lineMoved(-visibleLines());
    else if (key->matches(K::MoveToStartOfLine) || key->matches(K::SelectStartOfLine))
        target = m_lines.start(line);
    else if (key->matches(K::MoveToEndOfLine) || key->matches(K::SelectEndOfLine))
        target = m_lines.end(line);
    else if (key->matches(K::MoveToStartOfDocument) || key->matches(K::SelectStartOfDocument))
        target = 0;
    else if (key->matches(K::MoveToEndOfDocument) || key->matches(K::SelectEndOfDocument))
        target = text().size();
    // Up and Down keep the column the caret had before the first of them.
    const qint64 keptCell = m_preferredCell;
    moveTo(target, select);
    // lineMoved() has filled in the column before it was saved, so it outlives the move; a key
    // that is not vertical clears it, and the next Up or Down measures anew.
    m_preferredCell = vertical ? keptCell : -1;
}

// Keys that would change the text: typing, deleting, line breaks, cut, paste, undo.
bool LongTextView::isEdit(const QKeyEvent *key)
{
    using K = QKeySequence;
    for (K::StandardKey standard :
         {K::Cut, K::Paste, K::Undo, K::Redo, K::Delete, K::Backspace, K::DeleteStartOfWord,
          K::DeleteEndOfWord, K::DeleteEndOfLine, K::DeleteCompleteLine, K::InsertParagraphSeparator,
          K::InsertLineSeparator}) {
        if (key->matches(standard))
            return true;
    }
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    const QString typed = key->text();
    // With Ctrl or Meta held a letter is a command, not typing. Escape and Tab carry control
    // characters, which isPrint() turns down, so they do not count as typing either.
    const Qt::KeyboardModifiers chord = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    return !typed.isEmpty() && !chord && typed.at(0).isPrint();
}

bool LongTextView::event(QEvent *event)
{
    // Qt asks this before it tries shortcuts; accepting makes the same key arrive again as a
    // normal KeyPress, which keyPressEvent() then handles.
    if (event->type() == QEvent::ShortcutOverride) {
        // Like any text box, the view keeps the keys of text boxes from the window's
        // shortcuts ("Cop&y" is Ctrl+C too).
        auto *key = static_cast<QKeyEvent *>(event);
        if (isMove(key) || isEdit(key)) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        // Tab leaves the view as it leaves the text box; Ctrl+Tab types a tab there.
        auto *key = static_cast<QKeyEvent *>(event);
        // Has to be caught here: isEdit() does not count it, as Ctrl is held, so keyPressEvent()
        // would ignore it.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            handOver(event);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LongTextView::keyPressEvent(QKeyEvent *event)
{
    if (isMove(event)) {
        move(event);
        event->accept();
    } else if (isEdit(event)) {
        handOver(event);
    } else {
        event->ignore(); // Escape, the function keys and the like are the window's
    }
}

// Calls the edit handler directly with the event itself, so whatever the handler does to the text
// is done on return. Without a handler the event is ignored, as one the view has no use for.
void LongTextView::handOver(QEvent *event)
{
    if (m_editHandler)
        m_editHandler(event);
    else
        event->ignore();
}

// --- the mouse ---

void LongTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        handOver(event); // pastes the selection of another program
        return;
    }
    if (event->button() != Qt::LeftButton)
        return; // the right button brings the context menu
    setFocus(Qt::MouseFocusReason);
    m_preferredCell = -1;
    moveTo(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
    m_selecting = true;
}

void LongTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    m_lastMouse = event->position().toPoint();
    // The timer is not restarted while it runs: each mouse move would otherwise put off the next
    // tick.
    if (viewport()->rect().contains(m_lastMouse))
        m_scrollTimer.stop();
    else if (!m_scrollTimer.isActive())
        m_scrollTimer.start(autoScrollMs, this);
    moveTo(positionAt(m_lastMouse), true);
}

void LongTextView::autoScroll()
{
    const QRect area = viewport()->rect();
    QScrollBar *vertical = verticalScrollBar();
    QScrollBar *horizontal = horizontalScrollBar();
    if (m_lastMouse.y() < area.top())
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (m_lastMouse.y() > area.bottom())
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (m_lastMouse.x() < area.left())
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (m_lastMouse.x() > area.right())
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The point is pulled to the nearest edge, so the selection grows by the text that has just
    // scrolled in and not by lines still out of sight.
    const QPoint inside(std::clamp(m_lastMouse.x(), area.left(), area.right()),
                        std::clamp(m_lastMouse.y(), area.top(), area.bottom()));
    // Not through moveTo(): its ensureVisible() could scroll further, for example to bring in
    // whole a line cut by the bottom edge, and the steady pace would be lost.
    m_position = m_lines.snapped(positionAt(inside));
    selectionMoved();
}

void LongTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    m_scrollTimer.stop();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Where the platform has a selection clipboard, selected text can be pasted with the middle
    // button. A plain click selects nothing and leaves it alone, so it does not wipe what was
    // selected before.
    if (m_anchor != m_position && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LongTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The release of the first click cleared m_selecting, so moving the mouse with the button
    // still down does not disturb the word selected.
    selectWordAt(positionAt(event->position().toPoint()));
}

void LongTextView::contextMenuEvent(QContextMenuEvent *event)
{
    const bool selection = m_anchor != m_position;
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    QMenu menu(this);
    auto add = [&menu](const char *text, QKeySequence::StandardKey key, bool enabled) {
        QAction *entry = menu.addAction(QCoreApplication::translate("QWidgetTextControl", text));
        entry->setShortcut(key);
        entry->setEnabled(enabled);
        return entry;
    };
    add("&Undo", QKeySequence::Undo, false);
    add("&Redo", QKeySequence::Redo, false);
    menu.addSeparator();
    QAction *cut = add("Cu&t", QKeySequence::Cut, selection);
    QAction *copyEntry = add("&Copy", QKeySequence::Copy, selection);
    QAction *paste = add("&Paste", QKeySequence::Paste, clipboard && clipboard->hasText());
    QAction *remove = add("Delete", QKeySequence::Delete, selection);
    menu.addSeparator();
    QAction *all = add("Select All", QKeySequence::SelectAll, !text().isEmpty());
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == copyEntry) {
        copy();
    } else if (chosen == all) {
        selectAll();
    } else if (chosen == cut || chosen == paste || chosen == remove) {
        // The handler sees a menu choice just as it would the key. The event lives on the stack,
        // so it is valid only during the call.
        QKeyEvent key = keyOf(chosen == cut         ? QKeySequence::Cut
                                  : chosen == paste ? QKeySequence::Paste
                                                    : QKeySequence::Delete);
        handOver(&key);
    }
}

// --- input methods and drops change the text ---

void LongTextView::inputMethodEvent(QInputMethodEvent *event)
{
    // An event without text would insert nothing and is kept from the handler; a composition that
    // has just begun already goes to it.
    if (event->commitString().isEmpty() && event->preeditString().isEmpty())
        event->accept();
    else
        handOver(event);
}

QVariant LongTextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // In viewport coordinates; input methods place their candidate window by it.
        return cursorRect(m_position);
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LongTextView::dragEnterEvent(QDragEnterEvent *event)
{
    // Text is welcome though the view does not insert it: the drop goes on to the edit handler.
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void LongTextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void LongTextView::dropEvent(QDropEvent *event)
{
    // The event's position is in viewport coordinates, so a handler can turn it into a text offset
    // with positionAt().
    handOver(event);
}
