#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>

// Replaces the text of a box by typing, as a user does: the box counts as edited.
// An empty text deletes what was there.
template<typename Box> void typeInto(Box *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}
