#include "app/exacttextedit.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// About one picture of the window's repaint rate.
constexpr int selectionDelayMs = 40;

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
{
    // Text put in with setPlainText() or clear() is what the box holds from then on.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        // A selection made in the text before is void.
        m_pendingSelection.reset();
        if (!m_settingExact)
            m_replaced = true;
    });
    m_selectionDelay.setSingleShot(true);
    m_selectionDelay.setInterval(selectionDelayMs);
    connect(&m_selectionDelay, &QTimer::timeout, this, [this] { applyPendingSelection(); });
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
    m_settingExact = true;
    setPlainText(shownText(text));
    m_settingExact = false;
    m_replaced = false;
    document()->setModified(false);
}

bool ExactTextEdit::typedInto() const
{
    return m_replaced || document()->isModified();
}

QString ExactTextEdit::exactText() const
{
    if (!typedInto())
        return m_exact;
    QString typed = toPlainText();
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
    const int start = displayPosition(exactPosition);
    const int end = displayPosition(exactPosition + length);
    m_pendingSelection = Selection{start, end};
    if (!m_selectionDelay.isActive())
        m_selectionDelay.start();
}

QTextCursor ExactTextEdit::textCursor() const
{
    applyPendingSelection();
    return QPlainTextEdit::textCursor();
}

void ExactTextEdit::applyPendingSelection() const
{
    if (!m_pendingSelection)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(m_pendingSelection->start);
    cursor.setPosition(m_pendingSelection->end, QTextCursor::KeepAnchor);
    m_pendingSelection.reset();
    const_cast<ExactTextEdit *>(this)->QPlainTextEdit::doSetTextCursor(cursor);
}

void ExactTextEdit::doSetTextCursor(const QTextCursor &cursor)
{
    m_pendingSelection.reset();
    QPlainTextEdit::doSetTextCursor(cursor);
}

// Whatever the user does in the box starts from the selection.
bool ExactTextEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
        applyPendingSelection();
        break;
    default:
        break;
    }
    return QPlainTextEdit::event(event);
}

bool ExactTextEdit::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        applyPendingSelection();
        break;
    default:
        break;
    }
    return QPlainTextEdit::viewportEvent(event);
}
