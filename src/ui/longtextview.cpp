// The reading view's text and where it stands: lines, columns, scrolling, painting only
// what is on screen, the caret and the selection.
#include "ui/longtextview.h"

#include "ui/longtextviewaccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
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
    // The old positions may lie beyond the end of the new text, so they are reset before the view
    // uses them again. The scroll range has to fit the new text before scrollTo(). No
    // selectionChanged() is emitted.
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

// Counts whole lines only, as the cut one at the bottom is dropped: 330 pixels at 16 a line give
// 326 / 16, so 20. A viewport too low for one line still counts as one.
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
    // The last value still fills the page: 100 lines with 20 visible scroll from 0 to 80. A text
    // that fits gives a range of 0 to 0.
    verticalScrollBar()->setRange(
        0, int(std::min<qsizetype>(INT_MAX, std::max<qsizetype>(0, m_lines.count() - visible))));
    verticalScrollBar()->setPageStep(visible);
    // One cell more than the widest line leaves room for the caret and for the cell that marks a
    // selected line break. At 8 pixels a cell, 100 cells need 8 + 808 = 816 pixels, so a 600 pixel
    // viewport scrolls up to 216.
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
    // For pixels 80000 to 80600 at 8 a cell this takes cells 9984 to 10091. Near the start of the
    // line the left end is held at 0.
    const qint64 fromCell = std::max<qint64>(0, qint64(fromX / m_cellWidth) - marginCells);
    const qint64 toCell = qint64(toX / m_cellWidth) + marginCells;
    Stretch stretch;
    // The layout begins its tab stops at its own left edge, so the stretch must begin where a tab
    // stop of the line falls, or its tabs would come out with other widths.
    stretch.from = m_lines.tabAlignedBefore(line, m_lines.positionAtCell(line, fromCell));
    stretch.to = std::min(last, m_lines.positionAtCell(line, toCell) + 1);
    // A stretch must not end between the halves of a surrogate pair, which would draw as a broken
    // character.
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

// Works in two steps: the cell count gives a rough x that picks the stretch to lay out, then the
// layout gives the place within it. Thus a position deep in a huge line costs only a short layout.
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
    // floor() rather than a cast keeps points above the text negative: y = -10 with 16 pixel lines
    // gives -14 / 16 and so -1, the line above the top one, which lets a drag reach upwards.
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
    // x counts from the left edge of the unscrolled page. At x = 1000 with 8 pixel cells and a 600
    // pixel viewport, the bar goes to 1008 - 600 + 4 = 412, which leaves the cell inside the right
    // margin.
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

    // Lines come in order from top to bottom, so the loop ends at the first one below the area;
    // lines further down cost nothing, however many there are.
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
        // The selection may run over many lines; here it is cut to this stretch and made relative
        // to it, as the layout knows only its own text.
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
        // On a long line whose stretch stops short of its end, the break is off screen and must
        // not be marked.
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

// Nothing is shifted on screen: the scroll bars hold the only record of where the view stands, and
// paintEvent() reads them afresh.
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
    // The anchor goes first so that, where both ends do not fit, the caret has the last word and
    // is in view.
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

// Does not touch m_preferredCell: move() and mousePressEvent() decide themselves whether the
// column is kept.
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

// Shows the caret at once and starts a full phase, so it stays visible while it is being moved. A
// flash time of 1000 ms toggles it every 500; with 0 or less it stays on.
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
