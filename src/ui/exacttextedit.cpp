#include "ui/exacttextedit.h"

#include "ui/longtextview.h"
#include "ui/tabfocus.h"
#include "ui/updatethrottle.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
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

// Position in exact of a position in its shown text, where CR LF is one line break.
qsizetype exactPosition(const QString &exact, qsizetype shownPosition)
{
    qsizetype shown = 0;
    for (qsizetype i = 0; i < exact.size(); ++i) {
        if (shown == shownPosition)
            return i;
        if (exact.at(i) != u'\r' || i + 1 == exact.size() || exact.at(i + 1) != u'\n')
            ++shown;
    }
    return exact.size();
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
        dropReadingView();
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
    if (lineWrapMode() == NoWrap && m_exact.size() >= readingViewFrom) {
        showInReadingView();
        return;
    }
    dropReadingView();
    fillBox(shownText(m_exact));
}

// Puts a text into the box itself; it counts as not edited.
void ExactTextEdit::fillBox(const QString &shown)
{
    m_settingExact = true;
    setPlainText(shown);
    m_settingExact = false;
    document()->setModified(false);
}

void ExactTextEdit::showInReadingView()
{
    const bool focused = hasFocus();
    if (!m_view) {
        m_view = new LongTextView(this);
        m_view->setObjectName(objectName() + QStringLiteral("View"));
        m_view->setEditHandler([this](QEvent *event) { editFromReadingView(event); });
        m_view->installEventFilter(this);
        m_view->viewport()->installEventFilter(this);
    }
    if (!document()->isEmpty())
        fillBox(QString());
    m_view->setAccessibleName(accessibleName());
    m_view->setText(m_exact);
    m_view->setGeometry(contentsRect());
    // Showing the view lets its events run: it must be the one showing the text by then.
    m_reading = true;
    setFocusProxy(m_view);
    m_view->show();
    m_view->raise();
    if (focused)
        m_view->setFocus();
}

// The text, the selection and the place in it go from the reading view into the box.
void ExactTextEdit::leaveReadingView()
{
    if (!m_reading)
        return;
    showPending(); // a selection still waiting goes to the view first
    const qsizetype anchor = m_view->anchor();
    const qsizetype position = m_view->position();
    const int top = m_view->topLine();
    const int left = m_view->horizontalOffset();
    fillBox(shownText(m_exact));
    QTextCursor cursor(document());
    cursor.setPosition(displayPosition(int(anchor)));
    cursor.setPosition(displayPosition(int(position)), QTextCursor::KeepAnchor);
    QPlainTextEdit::doSetTextCursor(cursor);
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(left);
    dropReadingView();
}

// The reading view goes away; the box shows what it holds itself.
void ExactTextEdit::dropReadingView()
{
    if (!m_reading)
        return;
    m_reading = false;
    const bool focused = m_view->hasFocus();
    setFocusProxy(nullptr);
    m_view->hide();
    m_view->setText(QString());
    if (focused)
        setFocus(Qt::OtherFocusReason);
}

// The user starts to change the text: the box takes it over and does what was asked.
void ExactTextEdit::editFromReadingView(QEvent *event)
{
    leaveReadingView();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A middle click pastes where it was made, once the button is let go.
        auto *press = static_cast<QMouseEvent *>(event);
        QCoreApplication::sendEvent(viewport(), press);
        QMouseEvent release(QEvent::MouseButtonRelease, press->position(), press->globalPosition(),
                            press->button(), Qt::NoButton, press->modifiers());
        QCoreApplication::sendEvent(viewport(), &release);
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        QTextCursor cursor = cursorForPosition(drop->position().toPoint());
        cursor.insertText(drop->mimeData()->text());
        QPlainTextEdit::doSetTextCursor(cursor);
        drop->acceptProposedAction();
        break;
    }
    default:
        QCoreApplication::sendEvent(this, event);
        break;
    }
}

void ExactTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(contentsRect());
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

QString ExactTextEdit::selectedExactText() const
{
    showPending();
    if (m_reading)
        return m_view->selectedText();
    const QTextCursor cursor = QPlainTextEdit::textCursor();
    const QString exact = exactText();
    const qsizetype from = exactPosition(exact, cursor.selectionStart());
    return exact.mid(from, exactPosition(exact, cursor.selectionEnd()) - from);
}

// A page copied from the box is the page's own text, its line breaks as received, as
// the reading view copies it too.
QMimeData *ExactTextEdit::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(selectedExactText());
    return data;
}

QString ExactTextEdit::toPlainText() const
{
    showPending();
    if (m_reading)
        return shownText(m_exact);
    return QPlainTextEdit::toPlainText();
}

QTextCursor ExactTextEdit::textCursor() const
{
    showPending();
    const_cast<ExactTextEdit *>(this)->leaveReadingView();
    return QPlainTextEdit::textCursor();
}

void ExactTextEdit::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode)
{
    showPending();
    leaveReadingView();
    QPlainTextEdit::moveCursor(operation, mode);
}

void ExactTextEdit::selectAll()
{
    showPending();
    if (m_reading)
        m_view->selectAll();
    else
        QPlainTextEdit::selectAll();
}

void ExactTextEdit::clear()
{
    dropReadingView();
    QPlainTextEdit::clear();
}

void ExactTextEdit::applyPendingSelection()
{
    if (!m_pendingSelection)
        return;
    const Selection selection = *m_pendingSelection;
    m_pendingSelection.reset();
    if (m_reading) {
        m_view->setSelection(selection.start, selection.end);
        return;
    }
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

// Of those, the ones that change the text when they reach the box itself while the
// reading view covers it: only a program sends them there, the user acts on the view.
bool ExactTextEdit::changesShownText(QEvent::Type type)
{
    return actsOnShownText(type) && type != QEvent::FocusIn && type != QEvent::Show
        && type != QEvent::ShortcutOverride && type != QEvent::Wheel;
}

bool ExactTextEdit::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (actsOnShownText(type))
        showPending();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease
        || type == QEvent::ShortcutOverride || type == QEvent::InputMethod;
    if (m_reading && key) {
        // The keys the focused reading view lets go (Escape, the function keys) are the
        // window's, as they would be in the text box.
        if (m_view->hasFocus()) {
            event->ignore();
            return false;
        }
        if (changesShownText(type))
            leaveReadingView();
    }
    return QPlainTextEdit::event(event);
}

bool ExactTextEdit::viewportEvent(QEvent *event)
{
    if (actsOnShownText(event->type()))
        showPending();
    if (m_reading && changesShownText(event->type()))
        leaveReadingView();
    return QPlainTextEdit::viewportEvent(event);
}

// What the user does in the reading view starts, too, from the text and selection
// given last.
bool ExactTextEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (m_view && (watched == m_view || watched == m_view->viewport()) && actsOnShownText(event->type()))
        showPending();
    return QPlainTextEdit::eventFilter(watched, event);
}
