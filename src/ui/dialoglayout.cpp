/*
 * Places widgets from measures in twips, and provides a line edit that selects its whole text on
 * focus. The line edit's three handlers share one flag: focus by mouse sets it, the press leaves
 * it set, and the release clears it.
 */
#include "ui/dialoglayout.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

void placeTwips(QWidget *widget, int x, int y, int width, int height)
{
    widget->setGeometry(twipsRect(x, y, width, height));
}

QLabel *addBoxLabel(QWidget *parent, const QString &caption, QLineEdit *box, int leftTwips)
{
    auto *label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QRect boxPlace = box->geometry();
    const int left = twips(leftTwips);
    // The box must already be placed. The caption ends 3 pixels before it: with the box at x 100
    // and left at 20, the width is 77.
    label->setGeometry(left, boxPlace.y(), boxPlace.x() - left - 3, boxPlace.height());
    label->setBuddy(box);
    return label;
}

void useDialogFont(QWidget *dialog)
{
    dialog->setFont(formFont());
}

SelectAllLineEdit::SelectAllLineEdit(QWidget *parent)
    : QLineEdit(parent)
{ }

void SelectAllLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
    // A click that gave the focus would put the caret where it landed on release.
    m_selectOnRelease = event->reason() == Qt::MouseFocusReason;
}

void SelectAllLineEdit::mousePressEvent(QMouseEvent *event)
{
    // The press that gave the focus stops here, as the base class would move the caret and drop
    // the selection.
    if (m_selectOnRelease) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void SelectAllLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_selectOnRelease) {
        m_selectOnRelease = false;
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
