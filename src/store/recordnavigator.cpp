/*
 * Shows four buttons around a caption and moves a cursor through its records. Each click goes to a
 * method that checks the cursor first, so without a cursor or without records nothing moves. The
 * widget doesn't follow the cursor: its caption changes only through setCaption.
 */
#include "store/recordnavigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "store/cursor.h"

namespace {

QToolButton *navigatorButton(QWidget *parent, Qt::ArrowType arrow, const QString &name,
                             const QString &tip, bool bar)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    // The bar tells first and last from the plain arrows. It shows only because the constructor
    // gives those two buttons the style with text beside the icon.
    if (bar)
        button->setText(QStringLiteral("|"));
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(false);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return button;
}

}

RecordNavigator::RecordNavigator(QWidget *parent)
    : QWidget(parent)
    , m_first(navigatorButton(this, Qt::LeftArrow, QStringLiteral("first"), tr("First record"), true))
    , m_previous(navigatorButton(this, Qt::LeftArrow, QStringLiteral("previous"), tr("Previous record"), false))
    , m_next(navigatorButton(this, Qt::RightArrow, QStringLiteral("next"), tr("Next record"), false))
    , m_last(navigatorButton(this, Qt::RightArrow, QStringLiteral("last"), tr("Last record"), true))
    , m_caption(new QLabel(this))
{
    m_first->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_last->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_caption->setAlignment(Qt::AlignCenter);
    // Characters such as "<" in a caption are shown as they are, not read as markup.
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFrameShape(QFrame::StyledPanel);
    m_caption->setAutoFillBackground(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_first);
    layout->addWidget(m_previous);
    // The stretch gives the caption all the spare width, as the buttons are fixed in theirs.
    layout->addWidget(m_caption, 1);
    layout->addWidget(m_next);
    layout->addWidget(m_last);

    connect(m_first, &QToolButton::clicked, this, &RecordNavigator::first);
    connect(m_previous, &QToolButton::clicked, this, &RecordNavigator::previous);
    connect(m_next, &QToolButton::clicked, this, &RecordNavigator::next);
    connect(m_last, &QToolButton::clicked, this, &RecordNavigator::last);
}

void RecordNavigator::setCursor(Cursor *cursor)
{
    // Null is allowed, as all four moves test for it.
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
    // Position 0 is the first record, with nothing before it.
    if (m_cursor && m_cursor->position() > 0)
        m_cursor->movePrevious();
}

void RecordNavigator::next()
{
    // Stops on the last record: with a count of 5 and position 4, 5 < 5 fails and the cursor
    // stays.
    if (m_cursor && m_cursor->hasCurrent() && m_cursor->position() + 1 < m_cursor->count())
        m_cursor->moveNext();
}

void RecordNavigator::last()
{
    if (m_cursor && m_cursor->count() > 0)
        m_cursor->moveLast();
}
