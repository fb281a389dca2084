#include "ui/exacttextedit.h"

#include "ui/tabfocus.h"
#include "ui/updatethrottle.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// The shown text: every CR LF, lone CR and lone LF is one line break of the box.
QString shownText(const QString &exact)
{
    QString out = exact;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

}

ExactTextEdit::ExactTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_display(new UpdateThrottle(
          UpdateThrottle::pictureIntervalMs, [this] { showPending(); }, this))
{
    letTabMoveFocus(this);
    // Text put in with setPlainText() or clear() is what the box holds from then on;
    // a text or selection waiting to be shown is void.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_settingExact)
            return;
        m_replaced = true;
        m_textPending = false;
        m_pendingSelection.reset();
    });
}

// The document goes after this part of the box: its last change must not reach it.
ExactTextEdit::~ExactTextEdit()
{
    disconnect(document(), nullptr, this, nullptr);
}

void ExactTextEdit::setExactText(const QString &text)
{
    m_exact = text;
    m_filledByCommand = false;
    m_replaced = false;
    document()->setModified(false);
    m_pendingSelection.reset();
    m_textPending = true;
    m_display->request();
}

void ExactTextEdit::showExactText()
{
    if (!m_textPending)
        return;
    m_textPending = false;
    m_settingExact = true;
    setPlainText(shownText(m_exact));
    m_settingExact = false;
    document()->setModified(false);
}

void ExactTextEdit::showPending() const
{
    // Putting the text in lets the box's own signals and queries run; they see the
    // box as it is.
    if (m_settingExact)
        return;
    auto *self = const_cast<ExactTextEdit *>(this);
    self->m_display->cancel();
    self->showExactText();
    self->applyPendingSelection();
}

bool ExactTextEdit::typedInto() const
{
    return m_replaced || document()->isModified();
}

QString ExactTextEdit::exactText() const
{
    if (!typedInto())
        return m_exact;
    // Typing into the box, or replacing its text, left nothing waiting to be shown.
    QString typed = QPlainTextEdit::toPlainText();
    typed.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return typed;
}

bool ExactTextEdit::isUserModified() const
{
    return m_filledByCommand || typedInto();
}

void ExactTextEdit::setUserModified(bool modified)
{
    m_filledByCommand = modified;
    if (!modified) {
        m_exact = exactText();
        m_replaced = false;
        document()->setModified(false);
    }
}

int ExactTextEdit::displayPosition(int exactPosition) const
{
    // The shown text has one line break where the exact text may have CR LF.
    const QString text = exactText();
    const QStringView before = QStringView(text).left(exactPosition);
    return exactPosition - int(before.count(u"\r\n"));
}

void ExactTextEdit::selectExact(int exactPosition, int length)
{
    m_pendingSelection = Selection{exactPosition, exactPosition + length};
    m_display->request();
}

QString ExactTextEdit::toPlainText() const
{
    showPending();
    return QPlainTextEdit::toPlainText();
}

QTextCursor ExactTextEdit::textCursor() const
{
    showPending();
    return QPlainTextEdit::textCursor();
}

void ExactTextEdit::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode)
{
    showPending();
    QPlainTextEdit::moveCursor(operation, mode);
}

void ExactTextEdit::selectAll()
{
    showPending();
    QPlainTextEdit::selectAll();
}

void ExactTextEdit::applyPendingSelection()
{
    if (!m_pendingSelection)
        return;
    const Selection selection = *m_pendingSelection;
    m_pendingSelection.reset();
    QTextCursor cursor(document());
    cursor.setPosition(displayPosition(selection.start));
    cursor.setPosition(displayPosition(selection.end), QTextCursor::KeepAnchor);
    QPlainTextEdit::doSetTextCursor(cursor);
}

void ExactTextEdit::doSetTextCursor(const QTextCursor &cursor)
{
    m_pendingSelection.reset();
    QPlainTextEdit::doSetTextCursor(cursor);
}

// Whatever the user does in the box starts from the text and selection given last:
// these events reach the box (keys, focus, input methods) or its viewport (the mouse,
// drag and drop).
bool ExactTextEdit::actsOnShownText(QEvent::Type type)
{
    switch (type) {
    case QEvent::FocusIn:
    case QEvent::Show:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

bool ExactTextEdit::event(QEvent *event)
{
    if (actsOnShownText(event->type()))
        showPending();
    return QPlainTextEdit::event(event);
}

bool ExactTextEdit::viewportEvent(QEvent *event)
{
    if (actsOnShownText(event->type()))
        showPending();
    return QPlainTextEdit::viewportEvent(event);
}
