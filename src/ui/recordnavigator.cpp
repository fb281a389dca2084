/*
 * Lets the user step through the rows of a Cursor with four buttons or their keys. A key presses
 * its button, the button's click runs one of four private slots, and the slot checks the row
 * limits before it moves the cursor. The bar does not follow the cursor: whoever moves it or sets
 * another also has to call setCaption(). Without a cursor the buttons do nothing.
 */
#include "ui/recordnavigator.h"

#include "store/cursor.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QShortcut>
#include <QToolButton>

namespace {

// Used both for the fixed width of the buttons and for the arithmetic in resizeEvent(), which must
// agree.
constexpr int buttonWidth = 16;

// A small triangle pointing left or right, with a bar at its tip for first and last.
QIcon arrowIcon(bool right, bool bar)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    QPainterPath triangle;
    // The triangle is 5 wide, and with a bar it moves back to make room. Pointing right, it spans
    // 3.5 to 8.5 alone, or 2 to 7 with the bar at 7.5 to 9; pointing left is the mirror image.
    const qreal tip = right ? (bar ? 7 : 8.5) : (bar ? 3 : 1.5);
    const qreal base = right ? tip - 5 : tip + 5;
    triangle.moveTo(tip, 5);
    triangle.lineTo(base, 1);
    triangle.lineTo(base, 9);
    triangle.closeSubpath();
    painter.drawPath(triangle);
    if (bar)
        painter.drawRect(right ? QRectF(7.5, 1, 1.5, 8) : QRectF(1, 1, 1.5, 8));
    return QIcon(pixmap);
}

QToolButton *navigatorButton(QWidget *parent, Qt::ArrowType arrow, const QString &name, const QString &tip,
                             bool bar)
{
    auto *button = new QToolButton(parent);
    button->setIcon(arrowIcon(arrow == Qt::RightArrow, bar));
    button->setIconSize(QSize(10, 10));
    button->setFixedWidth(buttonWidth);
    button->setObjectName(name);
    button->setToolTip(tip);
    // takeKeys() builds the tool tip with the key from this name, so it must stay the plain text.
    button->setAccessibleName(tip);
    button->setAutoRaise(false);
    // A click leaves the focus in the box being edited, so the shortcuts of its scope go on
    // working.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}

QString recordCaption(int number, int count)
{
    return QStringLiteral("Record: %1/%2").arg(number).arg(count);
}

QString recordCaption(int number)
{
    return QStringLiteral("Record: %1").arg(number);
}

RecordNavigator::RecordNavigator(QWidget *parent)
    : QWidget(parent)
    , m_first(navigatorButton(this, Qt::LeftArrow, QStringLiteral("first"), tr("First record"), true))
    , m_previous(
          navigatorButton(this, Qt::LeftArrow, QStringLiteral("previous"), tr("Previous record"), false))
    , m_next(navigatorButton(this, Qt::RightArrow, QStringLiteral("next"), tr("Next record"), false))
    , m_last(navigatorButton(this, Qt::RightArrow, QStringLiteral("last"), tr("Last record"), true))
    , m_caption(new QLabel(this))
{
    m_caption->setAlignment(Qt::AlignCenter);
    // Captions are shown literally, even if they contain something that looks like markup.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFrameShape(QFrame::StyledPanel);
    m_caption->setAutoFillBackground(true);

    connect(m_first, &QToolButton::clicked, this, &RecordNavigator::first);
    connect(m_previous, &QToolButton::clicked, this, &RecordNavigator::previous);
    connect(m_next, &QToolButton::clicked, this, &RecordNavigator::next);
    connect(m_last, &QToolButton::clicked, this, &RecordNavigator::last);
}

// Two buttons at each end, the caption between them. Placed by hand rather than by a
// layout: a layout would measure every caption anew, and a run changes it for every
// partner.
void RecordNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int h = height();
    m_first->setGeometry(0, 0, buttonWidth, h);
    m_previous->setGeometry(buttonWidth, 0, buttonWidth, h);
    // The caption gets what four buttons leave. At a width of 200 it starts at 32 and is 136 wide,
    // with the next button at 168 and the last at 184. Below 64 its width is held at 0 rather than
    // going negative.
    m_caption->setGeometry(2 * buttonWidth, 0, qMax(0, width() - 4 * buttonWidth), h);
    m_next->setGeometry(width() - 2 * buttonWidth, 0, buttonWidth, h);
    m_last->setGeometry(width() - buttonWidth, 0, buttonWidth, h);
}

void RecordNavigator::takeKeys(QWidget *scope)
{
    // The names are those printed on the keys.
    const struct
    {
        QToolButton *button;
        QKeyCombination key;
        const char *name;
    } keys[] = {
        {m_first, Qt::CTRL | Qt::Key_Home, "Ctrl+Home"},
        {m_previous, Qt::CTRL | Qt::Key_PageUp, "Ctrl+PgUp"},
        {m_next, Qt::CTRL | Qt::Key_PageDown, "Ctrl+PgDn"},
        {m_last, Qt::CTRL | Qt::Key_End, "Ctrl+End"},
    };
    for (const auto &k : keys) {
        // The shortcut is a child of scope and goes away with it. It clicks the button instead of
        // moving the cursor itself, so a disabled button also disables its key.
        auto *shortcut = new QShortcut(QKeySequence(k.key), scope);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, k.button, &QToolButton::click);
        k.button->setToolTip(
            QStringLiteral("%1 (%2)").arg(k.button->accessibleName(), QLatin1String(k.name)));
    }
    // Only boxes that exist at this moment get the filter, so call this once the contents of scope
    // are built.
    for (QLineEdit *box : scope->findChildren<QLineEdit *>())
        box->installEventFilter(this);
}

// A one-line box would claim Ctrl+Home and Ctrl+End before the shortcuts see them; left
// unclaimed, they go to the shortcuts.
bool RecordNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const QKeyCombination key = static_cast<QKeyEvent *>(event)->keyCombination();
        // The combination has to match exactly, so Ctrl+Shift+Home still selects text in the box.
        // Returning true keeps the event from the box, and ignoring it tells Qt that nobody
        // claimed the key.
        if (key == (Qt::CTRL | Qt::Key_Home) || key == (Qt::CTRL | Qt::Key_End)) {
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The cursor is not owned. It must outlive its use here, or be replaced by another or by null
// before it is destroyed.
void RecordNavigator::setCursor(Cursor *cursor)
{
    m_cursor = cursor;
}

void RecordNavigator::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

QString RecordNavigator::caption() const
{
    return m_caption->text();
}

void RecordNavigator::first()
{
    if (m_cursor && m_cursor->count() > 0)
        m_cursor->moveFirst();
}

void RecordNavigator::previous()
{
    if (m_cursor && m_cursor->position() > 0)
        m_cursor->movePrevious();
}

void RecordNavigator::next()
{
    // Positions count from 0: of 12 rows, position 10 may still move to 11, but at 11 the test 12
    // < 12 fails and the cursor stays on the last row.
    if (m_cursor && m_cursor->hasCurrent() && m_cursor->position() + 1 < m_cursor->count())
        m_cursor->moveNext();
}

void RecordNavigator::last()
{
    // An empty selection has no last row to go to, so the cursor is left alone.
    if (m_cursor && m_cursor->count() > 0)
        m_cursor->moveLast();
}
