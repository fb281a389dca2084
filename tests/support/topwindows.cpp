/*
 * Clears away leftover windows between tests.
 */
#include "topwindows.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

void deleteTopLevelWindowsBut(const QWidget *kept)
{
    // Deleting one window may delete another in the list; its QPointer then turns null, and
    // deleting null does nothing.
    QList<QPointer<QWidget>> others;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget != kept && !widget->parentWidget())
            others << widget;
    qDeleteAll(others);
}
