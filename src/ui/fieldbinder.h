#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class Cursor;
class ExactTextEdit;
class QLabel;
class QLineEdit;
class QWidget;

// Binds boxes and labels to fields of a cursor's current row: they show the row when
// the cursor moves, and what the user changed is stored into the row being left (a
// move, a re-read, a close). Only boxes the user edited, or that a command filled as an
// edit, are written back: browsing never rewrites a record, and a length limit that cut
// a displayed value does not store the cut text.
class FieldBinder : public QObject
{
    Q_OBJECT

public:
    explicit FieldBinder(Cursor *cursor, QObject *parent = nullptr);

    void bind(QLabel *label, const QString &field);
    void bind(QLineEdit *box, const QString &field);
    void bind(ExactTextEdit *box, const QString &field);

    // Shows the current row (empty boxes when there is none).
    void refresh();
    // Stores the edited boxes into the current row, or the new row while adding
    // (a new row left without any typing stores nothing). False when the store failed.
    bool storeEdits();
    // Stores the edited boxes together with fields (columns no box shows, such as a
    // status) into the current row or the new row, also when no box was edited; a new
    // row also takes the boxes that show a text. When the store fails the boxes keep
    // their edits.
    bool storeWith(const QVariantMap &fields);
    bool hasEdits() const;
    // The boxes the user edited, or a command filled, with their texts.
    QList<QPair<QWidget *, QString>> edits() const;
    // Forgets the edits without storing them (the row they belong to is gone).
    void discardEdits();
    // A command put this text into the box; it counts as an edit of the current row.
    void fill(QWidget *box, const QString &text);

signals:
    // The edits of the row being left could not be stored; reason is the store's.
    void storeFailed(const QString &reason);

private:
    struct Binding
    {
        QPointer<QWidget> widget;
        QString field;
    };

    QString shownValue(const Binding &b) const;
    bool edited(const Binding &b) const;
    QString editedText(const Binding &b) const;
    void show(const Binding &b, const QString &value);

    Cursor *m_cursor;
    QList<Binding> m_bindings;
    bool m_storing = false;
};
