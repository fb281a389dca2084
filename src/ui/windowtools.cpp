/*
 * Gives windows shared behaviour through free functions: caption colour, wait pointer, clipboard
 * entries, record navigator, live tool tips and coming to the front. What must last beyond a call,
 * the bottom layout and the tool tip source, lives in event filter objects that are children of
 * the widget they watch and die with it. Both filters return false, so the widget still handles
 * its own events. The pointer functions keep no state here but work on the application's stack of
 * override cursors.
 */
#include "ui/windowtools.h"

#include "base/runstate.h"
#include "store/cursor.h"
#include "ui/formbuilder.h"
#include "ui/recordnavigator.h"
#include "ui/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

void setCaptionColor(QGroupBox *frame, const QColor &color)
{
    // The colours must be read before the frame is recoloured. Each direct child then gets them
    // set explicitly, because a child without colours of its own would inherit the caption's.
    const QPalette normal = frame->palette();
    QPalette kept;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        kept.setColor(role, normal.color(role));
    for (QWidget *child : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setPalette(kept);
    setTextColor(frame, color);
}

void setBusyPointer()
{
    // Pushes at most one cursor, so repeated calls do not pile up.
    if (!QGuiApplication::overrideCursor())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void setNormalPointer()
{
    // Empties the whole stack, including cursors that other code has pushed.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

bool isBusyPointer()
{
    return QGuiApplication::overrideCursor() != nullptr;
}

namespace {

// The box with the input focus; an editable drop-down list edits through its line box.
template<typename Action> void onFocused(Action action)
{
    QWidget *focus = QApplication::focusWidget();
    // A list that is not editable has no line box, so focus becomes null, the casts below fail and
    // nothing happens; the same goes when no widget has the focus.
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        focus = combo->lineEdit();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        action(line);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        action(plain);
    else if (auto *rich = qobject_cast<QTextEdit *>(focus))
        action(rich);
}

}

void cutFocused()
{
    // The generic lambda is compiled once for each box type, as the three share no base class that
    // offers cut.
    onFocused([](auto *box) { box->cut(); });
}

void copyFocused()
{
    onFocused([](auto *box) { box->copy(); });
}

void pasteFocused()
{
    onFocused([](auto *box) { box->paste(); });
}

bool bindAndRead(Cursor *cursor, const QString &query)
{
    cursor->setDatabase(runState().databasePath);
    cursor->setQuery(query);
    return cursor->reread();
}

void addClipboardActions(QMenu *menu, const QString &copyCaption)
{
    // The menu is also the connection's context, and addAction returns the new entry so that it
    // can be named.
    menu->addAction(QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), menu, &cutFocused)
        ->setObjectName(QStringLiteral("mnuCut"));
    menu->addAction(copyCaption, QKeySequence(Qt::CTRL | Qt::Key_C), menu, &copyFocused)
        ->setObjectName(QStringLiteral("mnuCopy"));
    menu->addAction(QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), menu, &pasteFocused)
        ->setObjectName(QStringLiteral("mnuPaste"));
}

RecordNavigator *editorNavigator(QWidget *parent, Cursor *cursor)
{
    auto *navigator = new RecordNavigator(parent);
    navigator->setObjectName(QStringLiteral("datPrimaryRS_bar"));
    navigator->setCursor(cursor);
    navigator->setCaption(QStringLiteral(" "));
    navigator->takeKeys(parent);
    return navigator;
}

namespace {

class BottomEdge final : public QObject
{
public:
    BottomEdge(QWidget *area, QWidget *strip, int stripTwips, QWidget *navigator, int navigatorTwips)
        : QObject(area)
        , m_area(area)
        , m_strip(strip)
        , m_navigator(navigator)
        , m_stripHeight(twips(stripTwips))
        , m_navigatorHeight(twips(navigatorTwips))
    {
        area->installEventFilter(this);
        // The area may have its final size already, and then no resize event would come to place
        // the two.
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_area && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    void place()
    {
        // With an area 400 pixels high, a navigator of 375 twips (25 pixels) starts at 375 and a
        // strip of 300 twips (20 pixels) at 355.
        const int navigatorTop = m_area->height() - m_navigatorHeight;
        m_navigator->setGeometry(0, navigatorTop, m_area->width(), m_navigatorHeight);
        m_strip->setGeometry(0, navigatorTop - m_stripHeight, m_area->width(), m_stripHeight);
    }

    QWidget *m_area;
    QWidget *m_strip;
    QWidget *m_navigator;
    int m_stripHeight;
    int m_navigatorHeight;
};

}

void keepAtBottom(QWidget *area, QWidget *strip, int stripTwips, QWidget *navigator, int navigatorTwips)
{
    // Owned by area. The strip and the navigator must live as long as area can be resized.
    new BottomEdge(area, strip, stripTwips, navigator, navigatorTwips);
}

namespace {

class ToolTipSource final : public QObject
{
public:
    ToolTipSource(QWidget *widget, std::function<QString()> source)
        : QObject(widget)
        , m_source(std::move(source))
    {
        widget->installEventFilter(this);
    }

protected:
    // Runs before the widget shows its tool tip from the text set here.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter is installed on one widget only, so the cast holds.
        if (event->type() == QEvent::ToolTip)
            static_cast<QWidget *>(watched)->setToolTip(m_source());
        return false;
    }

private:
    std::function<QString()> m_source;
};

}

void setToolTipSource(QWidget *widget, std::function<QString()> source)
{
    new ToolTipSource(widget, std::move(source));
}

void bringForward(QWidget *window)
{
    // Clears only the minimised state, so a maximised window comes back maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
