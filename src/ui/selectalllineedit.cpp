#include "ui/selectalllineedit.h"

#include <QFocusEvent>
#include <QMouseEvent>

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
