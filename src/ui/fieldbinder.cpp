/*
 * Carries values between a cursor's current row and the widgets bound to its fields. Before the
 * cursor leaves a row, the edited boxes are written to it; after the move, refresh() overwrites
 * the bound widgets with the new row's values. The boxes' own modified marks record what was
 * edited, so showing a value must leave the mark clear and filling by a command must set it.
 */
#include "ui/fieldbinder.h"

#include "store/cursor.h"
#include "ui/exacttextedit.h"

#include <QLabel>
#include <QLineEdit>

FieldBinder::FieldBinder(Cursor *cursor, QObject *parent)
    : QObject(parent)
    , m_cursor(cursor)
{
    connect(cursor, &Cursor::aboutToLeave, this, [this] { storeEdits(); });
    connect(cursor, &Cursor::moved, this, &FieldBinder::refresh);
}

void FieldBinder::bind(QLabel *label, const QString &field)
{
    // A partner's page or name is shown as text, never interpreted as markup.
    label->setTextFormat(Qt::PlainText);
    m_bindings.append({label, field});
}

void FieldBinder::bind(QLineEdit *box, const QString &field)
{
    m_bindings.append({box, field});
}

void FieldBinder::bind(ExactTextEdit *box, const QString &field)
{
    m_bindings.append({box, field});
}

void FieldBinder::show(const Binding &b, const QString &value)
{
    // Once a bound widget is destroyed its QPointer is null, the casts fail and the binding is
    // passed over.
    if (auto *label = qobject_cast<QLabel *>(b.widget.data())) {
        label->setText(value);
    } else if (auto *line = qobject_cast<QLineEdit *>(b.widget.data())) {
        line->setText(value);
        line->setModified(false);
    } else if (auto *text = qobject_cast<ExactTextEdit *>(b.widget.data())) {
        text->setExactText(value);
    }
}

void FieldBinder::refresh()
{
    // A row being added shows empty boxes, just as having no row does.
    const bool haveRow = m_cursor->hasCurrent() && !m_cursor->isAdding();
    for (const Binding &b : std::as_const(m_bindings))
        show(b, haveRow ? m_cursor->field(b.field) : QString());
}

bool FieldBinder::edited(const Binding &b) const
{
    if (auto *line = qobject_cast<QLineEdit *>(b.widget.data()))
        return line->isModified();
    if (auto *text = qobject_cast<ExactTextEdit *>(b.widget.data()))
        return text->isUserModified();
    // Labels are display only and never count as edited.
    return false;
}

QString FieldBinder::editedText(const Binding &b) const
{
    if (auto *line = qobject_cast<QLineEdit *>(b.widget.data()))
        return line->text();
    if (auto *text = qobject_cast<ExactTextEdit *>(b.widget.data()))
        return text->exactText();
    return {};
}

bool FieldBinder::hasEdits() const
{
    for (const Binding &b : m_bindings)
        if (edited(b))
            return true;
    return false;
}

QList<QPair<QWidget *, QString>> FieldBinder::edits() const
{
    QList<QPair<QWidget *, QString>> out;
    for (const Binding &b : m_bindings)
        if (edited(b))
            out.append({b.widget.data(), editedText(b)});
    return out;
}

bool FieldBinder::storeEdits()
{
    // A leave announced while storeWith() is running must not start a second store; the outer call
    // reports the result.
    if (m_storing)
        return true;
    if (!hasEdits()) {
        if (m_cursor->isAdding())
            m_cursor->cancelUpdate();
        return true;
    }
    const bool ok = storeWith({});
    // storeWith() keeps the edit marks when it fails; they are cleared here even then, so the same
    // edits are not tried again.
    discardEdits();
    if (!ok)
        emit storeFailed(m_cursor->lastError());
    return ok;
}

bool FieldBinder::storeWith(const QVariantMap &fields)
{
    if (m_storing)
        return true;
    m_storing = true;
    const bool adding = m_cursor->isAdding();
    // edit() is called only for an existing row; if it fails, no field is set and the boxes keep
    // their edits.
    bool ok = adding || m_cursor->edit();
    if (ok) {
        // A new row has nothing to protect: a text a command showed in it (a code kept
        // for the next partner) is stored with what the user typed.
        for (const Binding &b : std::as_const(m_bindings))
            if (edited(b) || (adding && !editedText(b).isEmpty()))
                ok = m_cursor->setField(b.field, editedText(b)) && ok;
        // These are set after the boxes. setField() stands left of && so that one failed field
        // does not keep the rest from being tried.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            ok = m_cursor->setField(it.key(), it.value().toString()) && ok;
        ok = m_cursor->update() && ok;
    }
    if (ok)
        discardEdits();
    m_storing = false;
    return ok;
}

void FieldBinder::discardEdits()
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (auto *line = qobject_cast<QLineEdit *>(b.widget.data()))
            line->setModified(false);
        else if (auto *text = qobject_cast<ExactTextEdit *>(b.widget.data()))
            text->setUserModified(false);
    }
}

void FieldBinder::fill(QWidget *box, const QString &text)
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (b.widget != box)
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(box)) {
            line->setText(text);
            // The mark must come second: setText() clears it, and setExactText() below does the
            // same to its box.
            line->setModified(true);
        } else if (auto *edit = qobject_cast<ExactTextEdit *>(box)) {
            edit->setExactText(text);
            edit->setUserModified(true);
        }
    }
}
