#pragma once

#include "ui/textlines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <functional>

class QTextLayout;

// Shows a text of any size for reading, selecting and copying, and lays out only what is
// on screen: the visible lines, and of a long line only its visible stretch. A page of
// ten megabytes in one line shows as fast as a short one. Everything that would change
// the text (typing, pasting, a drop) is handed to the edit handler instead, with the
// event that asked for it. Positions are offsets into the text as given.
class LongTextView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit LongTextView(QWidget *parent = nullptr);

    void setText(const QString &text); // shares the text; caret at the start
    const QString &text() const { return m_lines.text(); }
    const TextLines &lines() const { return m_lines; }

    qsizetype anchor() const { return m_anchor; }
    qsizetype position() const { return m_position; }
    // Selects from anchor to position, the caret at position, and scrolls it into view.
    void setSelection(qsizetype anchor, qsizetype position);
    QString selectedText() const; // as in the text, line breaks included
    void copy() const;
    void selectAll();

    // Where the view stands: the line at the top and the pixels scrolled to the right.
    int topLine() const;
    int horizontalOffset() const;
    void scrollTo(int topLine, int horizontalOffset);
    void ensureVisible(qsizetype position);
    // The position shown at a point of the viewport, and the caret's rectangle there.
    qsizetype positionAt(const QPoint &point) const;
    QRect cursorRect(qsizetype position) const;

    void setEditHandler(std::function<void(QEvent *)> handler) { m_editHandler = std::move(handler); }

signals:
    void selectionChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // The stretch of a line that is laid out: all of a short line, of a long one what
    // the viewport shows with some margin, from a cell where its tabs line up.
    struct Stretch
    {
        qsizetype from = 0;
        qsizetype to = 0;
        qreal x = 0; // where it starts, in pixels from the start of the line
    };
    Stretch stretchOf(qsizetype line, qreal fromX, qreal toX) const;
    void layOut(QTextLayout &layout, const Stretch &stretch) const;
    qreal lineY(qsizetype line) const;
    qreal xOf(qsizetype position) const; // from the start of its line
    void measureFont();
    void updateScrollBars();
    int visibleLines() const;

    static bool isEdit(const QKeyEvent *key);
    static bool isMove(const QKeyEvent *key);
    void move(const QKeyEvent *key);
    void moveTo(qsizetype position, bool keepAnchor);
    qsizetype nextCharacter(qsizetype position, int direction) const;
    qsizetype lineMoved(qsizetype lines);
    qsizetype wordStart(qsizetype position, int direction) const;
    void selectWordAt(qsizetype position);
    void selectionMoved();
    void restartCaret();
    void autoScroll();
    void handOver(QEvent *event);

    TextLines m_lines;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    qint64 m_preferredCell = -1; // the column Up and Down keep
    qreal m_cellWidth = 8;
    qreal m_lineHeight = 16;
    bool m_caretShown = false;
    bool m_selecting = false;
    QPoint m_lastMouse;
    QBasicTimer m_caretTimer;
    QBasicTimer m_scrollTimer;
    std::function<void(QEvent *)> m_editHandler;
};
