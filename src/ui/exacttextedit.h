#pragma once

#include <QPlainTextEdit>

#include <optional>

class LongTextView;
class UpdateThrottle;

// A multi-line text box that hands back exactly the text it was given (CR LF, a lone LF
// or a lone CR kept as they are) until the user edits it. Qt's text box keeps its own
// line breaks, so the exact text is kept beside it; text the user types gets CR LF line
// breaks, as partners' pages and the database expect.
//
// A box that does not wrap lines shows a long text (a downloaded page of megabytes)
// through a reading view laid over it, which lays out only what is on screen, and puts
// the text into the box itself only once the user starts to change it or a caller asks
// for the box's own text cursor: Qt's text box takes a third of a second for ten
// megabytes in short lines, and seconds for one long line.
class ExactTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ExactTextEdit(QWidget *parent = nullptr);
    ~ExactTextEdit() override;

    void setExactText(const QString &text); // shown soon; counts as not edited
    QString exactText() const;
    bool isUserModified() const;
    void setUserModified(bool modified); // a command that fills the box counts as an edit

    // Position in the shown text of a position in exactText().
    int displayPosition(int exactPosition) const;
    // Selects length characters of exactText() starting at exactPosition.
    void selectExact(int exactPosition, int length);
    // The selected text, exactly as in exactText(); it is also what copying and
    // dragging the selection give.
    QString selectedExactText() const;
    // The box's text, cursor and cursor moves, with a text and selection given above
    // shown first. The cursor and its moves need the text in the box itself.
    QString toPlainText() const;
    QTextCursor textCursor() const;
    void moveCursor(QTextCursor::MoveOperation operation,
                    QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
    void selectAll();
    void clear();
    // Shows what setExactText() and selectExact() gave now rather than soon.
    void showPending() const;
    // True while the text is shown through the reading view.
    bool inReadingView() const { return m_reading; }
    // Texts at least this long, in a box that does not wrap, go to the reading view.
    static constexpr qsizetype readingViewFrom = 64 * 1024;

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void doSetTextCursor(const QTextCursor &cursor) override;
    void resizeEvent(QResizeEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    static bool actsOnShownText(QEvent::Type type);
    static bool changesShownText(QEvent::Type type);
    bool typedInto() const;
    void showExactText();
    void applyPendingSelection();
    void showInReadingView();
    void leaveReadingView();
    void dropReadingView();
    void editFromReadingView(QEvent *event);
    void fillBox(const QString &shown);

    QString m_exact;
    bool m_filledByCommand = false;
    bool m_settingExact = false;
    bool m_replaced = false; // the text was set some other way since setExactText()
    // Putting a text into the box lays out its lines, and setting the box's cursor
    // scrolls it into view, which lays out every line above it. Both wait until the
    // box is looked at, the user turns to it, or a moment has passed, so a run checking
    // many pages a second lays out only the pages that are on screen long enough to see.
    bool m_textPending = false;
    struct Selection // positions in exactText()
    {
        int start = 0;
        int end = 0;
    };
    std::optional<Selection> m_pendingSelection;
    LongTextView *m_view = nullptr; // made for the first long text
    bool m_reading = false;
    // Made last: making it sends the box an event, which reads the members above.
    UpdateThrottle *m_display;
};
