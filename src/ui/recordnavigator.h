#pragma once

#include <QString>
#include <QWidget>

class Cursor;
class QLabel;
class QToolButton;

// A navigator's caption over a selection: "Record: 3/12" for the third of twelve records,
// and "Record: 3" where the count is not shown.
QString recordCaption(int number, int count);
QString recordCaption(int number);

// The record navigator bar: first, previous, next and last buttons around a caption.
// Its next button on the last row and its previous button on the first row leave the
// cursor where it is; only a move by the program passes the end of the selection.
class RecordNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit RecordNavigator(QWidget *parent = nullptr);

    void setCursor(Cursor *cursor);
    Cursor *cursor() const { return m_cursor; }
    void setCaption(const QString &caption);
    QString caption() const;
    QLabel *captionLabel() const { return m_caption; }

    // Ctrl+Home, Ctrl+PgUp, Ctrl+PgDn and Ctrl+End press the first, previous, next and
    // last buttons while the focus is in scope (the window's client area, so that the
    // window's own dialogs keep their keys), and the buttons' tool tips name them. A
    // window gives them to the one navigator of its partners or templates. A multi-line
    // box that has the focus keeps its own Ctrl+Home and Ctrl+End (the start and the end
    // of its text); in a one-line box of scope they only repeated Home and End, and move
    // the navigator.
    void takeKeys(QWidget *scope);

    QToolButton *firstButton() const { return m_first; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *lastButton() const { return m_last; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void first();
    void previous();
    void next();
    void last();

    Cursor *m_cursor = nullptr;
    QToolButton *m_first;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_last;
    QLabel *m_caption;
};
