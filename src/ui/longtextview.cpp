#include "ui/longtextview.h"

#include "ui/longtextviewaccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Lines up to this long are laid out whole; of a longer line only the stretch on screen.
constexpr qsizetype wholeLineLimit = 2048;
// Cells laid out beyond each edge of the viewport, so that a character cut by an edge
// is drawn, and a click there finds it.
constexpr qint64 marginCells = 16;
// The space a text box leaves around its text, so that a page stands where the text
// box would show it.
constexpr int margin = 4;
constexpr int autoScrollMs = 50;

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QKeyEvent keyOf(QKeySequence::StandardKey key)
{
    const QKeyCombination combination = QKeySequence(key)[0];
    return QKeyEvent(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
}

}

LongTextView::LongTextView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    installLongTextViewAccessibility();
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(1);
    measureFont();
}

void LongTextView::setText(const QString &text)
{
    m_lines.setText(text);
    m_anchor = m_position = 0;
    m_preferredCell = -1;
    updateScrollBars();
    scrollTo(0, 0);
    viewport()->update();
}

void LongTextView::measureFont()
{
    const QFontMetricsF metrics(font());
    m_cellWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('x')));
    m_lineHeight = std::max<qreal>(1, metrics.lineSpacing());
}

// --- where things stand ---

int LongTextView::topLine() const
{
    return verticalScrollBar()->value();
}

int LongTextView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

void LongTextView::scrollTo(int top, int xOffset)
{
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(xOffset);
}

int LongTextView::visibleLines() const
{
    return std::max(1, int((viewport()->height() - margin) / m_lineHeight));
}

qreal LongTextView::lineY(qsizetype line) const
{
    return margin + qreal(line - topLine()) * m_lineHeight;
}

void LongTextView::updateScrollBars()
{
    const int visible = visibleLines();
    verticalScrollBar()->setRange(
        0, int(std::min<qsizetype>(INT_MAX, std::max<qsizetype>(0, m_lines.count() - visible))));
    verticalScrollBar()->setPageStep(visible);
    const qreal width = 2 * margin + qreal(m_lines.widestCells() + 1) * m_cellWidth;
    const qreal beyond = std::ceil(width) - viewport()->width();
    horizontalScrollBar()->setRange(0, int(std::clamp<qreal>(beyond, 0, INT_MAX)));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

LongTextView::Stretch LongTextView::stretchOf(qsizetype line, qreal fromX, qreal toX) const
{
    const qsizetype first = m_lines.start(line);
    const qsizetype last = m_lines.end(line);
    if (last - first <= wholeLineLimit)
        return {first, last, 0};
    const qint64 fromCell = std::max<qint64>(0, qint64(fromX / m_cellWidth) - marginCells);
    const qint64 toCell = qint64(toX / m_cellWidth) + marginCells;
    Stretch stretch;
    stretch.from = m_lines.tabAlignedBefore(line, m_lines.positionAtCell(line, fromCell));
    stretch.to = std::min(last, m_lines.positionAtCell(line, toCell) + 1);
    if (stretch.to < last && QChar::isLowSurrogate(text().at(stretch.to).unicode()))
        ++stretch.to;
    stretch.x = qreal(m_lines.cellOf(line, stretch.from)) * m_cellWidth;
    return stretch;
}

void LongTextView::layOut(QTextLayout &layout, const Stretch &stretch) const
{
    layout.setText(text().sliced(stretch.from, stretch.to - stretch.from));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(TextLines::tabCells * m_cellWidth);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(qreal(INT_MAX) / 4);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

qreal LongTextView::xOf(qsizetype position) const
{
    const qsizetype line = m_lines.lineOf(position);
    const qreal approximate = qreal(m_lines.cellOf(line, position)) * m_cellWidth;
    const Stretch stretch = stretchOf(line, approximate, approximate);
    QTextLayout layout;
    layOut(layout, stretch);
    return stretch.x + layout.lineAt(0).cursorToX(int(position - stretch.from));
}

qsizetype LongTextView::positionAt(const QPoint &point) const
{
    const qsizetype below = topLine() + qsizetype(std::floor((point.y() - margin) / m_lineHeight));
    const qsizetype line = std::clamp<qsizetype>(below, 0, m_lines.count() - 1);
    const qreal x = point.x() - margin + horizontalOffset();
    const Stretch stretch = stretchOf(line, x, x);
    QTextLayout layout;
    layOut(layout, stretch);
    return stretch.from + layout.lineAt(0).xToCursor(x - stretch.x);
}

QRect LongTextView::cursorRect(qsizetype position) const
{
    const qsizetype line = m_lines.lineOf(position);
    const QPointF at(margin + xOf(position) - horizontalOffset(), lineY(line));
    return QRect(at.toPoint(), QSize(1, int(std::ceil(m_lineHeight))));
}

void LongTextView::ensureVisible(qsizetype position)
{
    const qsizetype line = m_lines.lineOf(position);
    const int visible = visibleLines();
    QScrollBar *vertical = verticalScrollBar();
    if (line < vertical->value())
        vertical->setValue(int(line));
    else if (line >= vertical->value() + visible)
        vertical->setValue(int(line - visible + 1));
    const qreal x = margin + xOf(position);
    QScrollBar *horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    if (x < horizontal->value() + margin)
        horizontal->setValue(int(x) - margin);
    else if (x + m_cellWidth > horizontal->value() + width - margin)
        horizontal->setValue(int(std::ceil(x + m_cellWidth)) - width + margin);
}

// --- painting ---

void LongTextView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const qreal left = horizontalOffset() - margin;
    const qreal right = left + viewport()->width();
    const qsizetype selectionFrom = std::min(m_anchor, m_position);
    const qsizetype selectionTo = std::max(m_anchor, m_position);
    const qsizetype caretLine = m_lines.lineOf(m_position);
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextLayout::FormatRange selected;
    selected.format.setBackground(palette().brush(group, QPalette::Highlight));
    selected.format.setForeground(palette().brush(group, QPalette::HighlightedText));
    painter.setPen(palette().color(group, QPalette::Text));

    for (qsizetype line = topLine(); line < m_lines.count(); ++line) {
        const qreal y = lineY(line);
        if (y > area.bottom())
            break;
        if (y + m_lineHeight < area.top())
            continue;
        const Stretch stretch = stretchOf(line, left, right);
        QTextLayout layout;
        layOut(layout, stretch);
        const QPointF origin(stretch.x - left, y);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype from = std::max(selectionFrom, stretch.from);
        const qsizetype to = std::min(selectionTo, stretch.to);
        if (from < to) {
            selected.start = int(from - stretch.from);
            selected.length = int(to - from);
            selections << selected;
        }
        layout.draw(&painter, origin, selections);
        // A selected line break shows as a selected cell after the line.
        const qsizetype end = m_lines.end(line);
        if (selectionFrom <= end && selectionTo > end && stretch.to == end) {
            const qreal x = origin.x() + layout.lineAt(0).cursorToX(int(end - stretch.from));
            painter.fillRect(QRectF(x, y, m_cellWidth, m_lineHeight), selected.format.background());
        }
        if (m_caretShown && line == caretLine && m_position >= stretch.from && m_position <= stretch.to)
            layout.drawCursor(&painter, origin, int(m_position - stretch.from), 1);
    }
}

void LongTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LongTextView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void LongTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureFont();
        updateScrollBars();
        viewport()->update();
    }
}

// --- the caret and the selection ---

void LongTextView::setSelection(qsizetype anchor, qsizetype position)
{
    m_anchor = m_lines.snapped(anchor);
    m_position = m_lines.snapped(position);
    m_preferredCell = -1;
    ensureVisible(m_anchor);
    ensureVisible(m_position);
    selectionMoved();
}

QString LongTextView::selectedText() const
{
    const qsizetype from = std::min(m_anchor, m_position);
    return text().sliced(from, std::max(m_anchor, m_position) - from);
}

void LongTextView::copy() const
{
    if (m_anchor != m_position)
        QGuiApplication::clipboard()->setText(selectedText());
}

void LongTextView::selectAll()
{
    m_anchor = 0;
    m_position = text().size();
    selectionMoved();
}

void LongTextView::moveTo(qsizetype position, bool keepAnchor)
{
    m_position = m_lines.snapped(position);
    if (!keepAnchor)
        m_anchor = m_position;
    ensureVisible(m_position);
    selectionMoved();
}

void LongTextView::selectionMoved()
{
    viewport()->update();
    restartCaret();
    emit selectionChanged();
    if (QAccessible::isActive()) {
        const int position = int(m_lines.shownPosition(m_position));
        QAccessibleTextCursorEvent cursor(this, position);
        QAccessible::updateAccessibility(&cursor);
        const int anchor = int(m_lines.shownPosition(m_anchor));
        QAccessibleTextSelectionEvent selection(this, std::min(anchor, position), std::max(anchor, position));
        QAccessible::updateAccessibility(&selection);
    }
}

void LongTextView::restartCaret()
{
    m_caretTimer.stop();
    m_caretShown = hasFocus();
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (m_caretShown && flash > 0)
        m_caretTimer.start(flash / 2, this);
}

void LongTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartCaret();
    viewport()->update();
}

void LongTextView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_caretTimer.stop();
    m_caretShown = false;
    viewport()->update();
}

void LongTextView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_caretTimer.timerId()) {
        m_caretShown = !m_caretShown;
        viewport()->update(cursorRect(m_position).adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == m_scrollTimer.timerId()) {
        autoScroll();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

// --- keys ---

qsizetype LongTextView::nextCharacter(qsizetype position, int direction) const
{
    const qsizetype line = m_lines.lineOf(position);
    if (direction > 0) {
        if (position >= m_lines.end(line))
            return line + 1 < m_lines.count() ? m_lines.start(line + 1) : position;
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
    if (m_preferredCell < 0)
        m_preferredCell = m_lines.cellOf(line, m_position);
    const qsizetype target = std::clamp<qsizetype>(line + lines, 0, m_lines.count() - 1);
    if (target == line)
        return lines < 0 ? m_lines.start(line) : m_lines.end(line);
    return m_lines.positionAtCell(target, m_preferredCell);
}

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
    const bool select = key->modifiers() & Qt::ShiftModifier;
    const qsizetype from = std::min(m_anchor, m_position);
    const qsizetype to = std::max(m_anchor, m_position);
    const qsizetype line = m_lines.lineOf(m_position);
    const bool vertical = key->matches(K::MoveToNextLine) || key->matches(K::SelectNextLine)
        || key->matches(K::MoveToPreviousLine) || key->matches(K::SelectPreviousLine)
        || key->matches(K::MoveToNextPage) || key->matches(K::SelectNextPage)
        || key->matches(K::MoveToPreviousPage) || key->matches(K::SelectPreviousPage);
    qsizetype target = m_position;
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
    const Qt::KeyboardModifiers chord = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    return !typed.isEmpty() && !chord && (typed.at(0).isPrint() || typed.at(0) == u'\t');
}

bool LongTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Like any text box, the view keeps the keys of text boxes from the window's
        // shortcuts ("Cop&y" is Ctrl+C too).
        auto *key = static_cast<QKeyEvent *>(event);
        if (isMove(key) || isEdit(key)) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            handOver(event); // a tab is typed into the text, as in the text box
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
    const QPoint inside(std::clamp(m_lastMouse.x(), area.left(), area.right()),
                        std::clamp(m_lastMouse.y(), area.top(), area.bottom()));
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
    if (m_anchor != m_position && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LongTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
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
        QKeyEvent key = keyOf(chosen == cut         ? QKeySequence::Cut
                                  : chosen == paste ? QKeySequence::Paste
                                                    : QKeySequence::Delete);
        handOver(&key);
    }
}

// --- input methods and drops change the text ---

void LongTextView::inputMethodEvent(QInputMethodEvent *event)
{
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
        return cursorRect(m_position);
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LongTextView::dragEnterEvent(QDragEnterEvent *event)
{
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
    handOver(event);
}
