#include "ui/longtextview.h"
#include "ui/textlines.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

// A text of one line of megabytes, as minified pages come, with a code at its end.
QString oneLongLine(qsizetype size)
{
    QString text;
    text.reserve(size + 64);
    for (int i = 0; text.size() < size; ++i)
        text
            += QStringLiteral("<div class=\"item\"><a href=\"http://site%1.example/\">Site</a></div>").arg(i);
    return text + QStringLiteral("<a>code</a></body>");
}

// Cells the slow way: every character from the start of the line.
qint64 cellsByHand(const QString &text, qsizetype from, qsizetype to)
{
    qint64 cell = 0;
    for (qsizetype i = from; i < to; ++i) {
        if (text.at(i) == u'\t')
            cell = (cell / TextLines::tabCells + 1) * TextLines::tabCells;
        else if (!text.at(i).isLowSurrogate())
            ++cell;
    }
    return cell;
}

struct ShownView
{
    LongTextView view;
    explicit ShownView(const QString &text)
    {
        view.resize(400, 200);
        view.setText(text);
        view.show();
        view.activateWindow();
    }
};

}

// The view of a text of any size: its lines, their columns, what it shows and selects,
// what it copies, what it hands over to be edited, and what assistive technology reads.
class TestLongTextView : public QObject
{
    Q_OBJECT

private slots:
    void linesEndAtEveryKindOfBreak_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("starts");
        QTest::addColumn<QList<qsizetype>>("ends");
        QTest::newRow("empty") << QString() << QList<qsizetype>{0} << QList<qsizetype>{0};
        QTest::newRow("CR LF") << QStringLiteral("ab\r\ncd") << QList<qsizetype>{0, 4}
                               << QList<qsizetype>{2, 6};
        QTest::newRow("lone CR and lone LF")
            << QStringLiteral("a\rb\nc") << QList<qsizetype>{0, 2, 4} << QList<qsizetype>{1, 3, 5};
        QTest::newRow("LF CR is two breaks")
            << QStringLiteral("a\n\rb") << QList<qsizetype>{0, 2, 3} << QList<qsizetype>{1, 2, 4};
        QTest::newRow("break at the end")
            << QStringLiteral("a\r\n") << QList<qsizetype>{0, 3} << QList<qsizetype>{1, 3};
    }
    void linesEndAtEveryKindOfBreak()
    {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, starts);
        QFETCH(QList<qsizetype>, ends);
        TextLines lines;
        lines.setText(text);
        QCOMPARE(lines.count(), starts.size());
        for (qsizetype line = 0; line < lines.count(); ++line) {
            QCOMPARE(lines.start(line), starts.at(line));
            QCOMPARE(lines.end(line), ends.at(line));
            QCOMPARE(lines.lineOf(starts.at(line)), line);
        }
    }

    // The text as shown has one character for every line break; positions inside a
    // CR LF stand at the end of their line.
    void shownPositions()
    {
        TextLines lines;
        const QString text = QStringLiteral("ab\r\ncd\ref\ngh");
        lines.setText(text);
        QCOMPARE(lines.shownLength(), qsizetype(11));
        QCOMPARE(lines.shownText(0, text.size()), QStringLiteral("ab\ncd\nef\ngh"));
        QCOMPARE(lines.shownText(1, 5), QStringLiteral("b\nc"));
        QCOMPARE(lines.shownPosition(4), qsizetype(3));
        QCOMPARE(lines.shownPosition(3), qsizetype(2)); // between CR and LF
        QCOMPARE(lines.snapped(3), qsizetype(2));
        for (qsizetype shown = 0; shown <= lines.shownLength(); ++shown)
            QCOMPARE(lines.shownPosition(lines.positionOfShown(shown)), shown);
    }

    // Columns of long lines come from checkpoints; they must be what counting every
    // character from the start of the line gives, tabs and surrogate pairs included.
    void columnsOfLongLines()
    {
        QRandomGenerator random(5);
        const QList<QString> pieces
            = {QStringLiteral("a"), QStringLiteral("\t"), QStringLiteral("\U0001F600"), QStringLiteral("bc"),
               QStringLiteral("\r\n")};
        QString text;
        while (text.size() < 20'000)
            text += pieces.at(random.bounded(int(pieces.size())));
        text += QString(6000, u'x'); // and one line well over a checkpoint apart
        TextLines lines;
        lines.setText(text);
        qint64 widest = 0;
        for (qsizetype line = 0; line < lines.count(); ++line) {
            const qsizetype from = lines.start(line);
            const qsizetype to = lines.end(line);
            widest = std::max(widest, cellsByHand(text, from, to));
            for (qsizetype at = from; at <= to; at += 1 + (to - from) / 7) {
                if (at < to && text.at(at).isLowSurrogate())
                    continue; // inside a character
                const qint64 cell = cellsByHand(text, from, at);
                QCOMPARE(lines.cellOf(line, at), cell);
                const qsizetype found = lines.positionAtCell(line, cell);
                QVERIFY(found <= at && cellsByHand(text, from, found) <= cell);
            }
        }
        QVERIFY(lines.widestCells() >= widest);
        const qsizetype last = lines.count() - 1;
        QCOMPARE(lines.positionAtCell(last, 5000), lines.start(last) + 5000);
        QCOMPARE(lines.positionAtCell(last, 1'000'000), lines.end(last));
        const qsizetype aligned = lines.tabAlignedBefore(last, lines.start(last) + 5003);
        QCOMPARE(lines.cellOf(last, aligned) % TextLines::tabCells, 0);
    }

    // A code at the end of a line of megabytes is selected and scrolled into view; what
    // the viewport shows at the caret is the caret's position.
    void selectionAtTheEndOfAHugeLineIsInView()
    {
        const QString text = oneLongLine(10'000'000);
        ShownView shown(text);
        LongTextView &view = shown.view;
        const qsizetype code = text.indexOf(QLatin1String("<a>code</a>"));
        view.setSelection(code, code + 11);
        QCOMPARE(view.selectedText(), QStringLiteral("<a>code</a>"));
        QVERIFY(view.horizontalOffset() > 0);
        const QRect caret = view.cursorRect(view.position());
        QVERIFY(view.viewport()->rect().contains(caret.center()));
        QCOMPARE(view.positionAt(caret.center() + QPoint(1, 0)), view.position());
        QVERIFY(view.grab().width() > 0); // paints without laying out the whole line
    }

    void keysMoveAndSelect()
    {
        ShownView shown(QStringLiteral("first line\r\nxy\r\nthird line"));
        LongTextView &view = shown.view;
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.position(), qsizetype(10));
        QTest::keyClick(&view, Qt::Key_Down); // to the shorter line's end
        QCOMPARE(view.position(), qsizetype(14));
        QTest::keyClick(&view, Qt::Key_Down); // the column of the first line again
        QCOMPARE(view.position(), qsizetype(26));
        QTest::keyClick(&view, Qt::Key_Home);
        QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier); // over the CR LF
        QCOMPARE(view.selectedText(), QStringLiteral("\r\n"));
        QTest::keyClick(&view, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(view.selectedText(), QStringLiteral("xy\r\n"));
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view.selectedText(), view.text());
    }

    // What is copied is the text as it came, line breaks and all.
    void copiesTheTextAsItCame()
    {
        ShownView shown(QStringLiteral("one\r\ntwo\nthree"));
        LongTextView &view = shown.view;
        view.setFocus();
        view.setSelection(1, 10);
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ne\r\ntwo\nt"));
    }

    void dragSelects()
    {
        ShownView shown(QStringLiteral("drag over these words"));
        LongTextView &view = shown.view;
        QWidget *area = view.viewport();
        const QPoint from = view.cursorRect(5).center();
        const QPoint to = view.cursorRect(9).center();
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(area, &move);
        QTest::mouseRelease(area, Qt::LeftButton, {}, to);
        QCOMPARE(view.selectedText(), QStringLiteral("over"));
        QTest::mouseDClick(area, Qt::LeftButton, {}, view.cursorRect(12).center());
        QCOMPARE(view.selectedText(), QStringLiteral("these"));
    }

    // The view changes nothing itself: typing, deleting and pasting go to the edit
    // handler with their keys, moving and copying do not; Tab moves the focus.
    void editsAreHandedOver_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("a letter") << int(Qt::Key_X) << int(Qt::NoModifier) << true;
        QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << true;
        QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
        QTest::newRow("paste") << int(Qt::Key_V) << int(Qt::ControlModifier) << true;
        QTest::newRow("cut") << int(Qt::Key_X) << int(Qt::ControlModifier) << true;
        QTest::newRow("ctrl+tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << true;
        QTest::newRow("copy") << int(Qt::Key_C) << int(Qt::ControlModifier) << false;
        QTest::newRow("arrow") << int(Qt::Key_Right) << int(Qt::NoModifier) << false;
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    }
    void editsAreHandedOver()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, handedOver);
        ShownView shown(QStringLiteral("text"));
        LongTextView &view = shown.view;
        QList<int> handed;
        view.setEditHandler([&handed](QEvent *event) {
            if (event->type() == QEvent::KeyPress)
                handed << static_cast<QKeyEvent *>(event)->key();
        });
        view.setFocus();
        QTest::keyClick(&view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(handed, handedOver ? QList<int>{key} : QList<int>{});
        QCOMPARE(view.text(), QStringLiteral("text"));
    }

    void tabMovesTheFocusOn()
    {
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *view = new LongTextView(&window);
        auto *after = new QLineEdit(&window);
        view->setText(QStringLiteral("text"));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), before);
    }

    // Assistive technology reads the text as shown, a line at a time, and the caret and
    // the selection, without the view handing it the whole text.
    void accessibleText()
    {
        ShownView shown(QStringLiteral("first\r\nsecond line\r\nthird"));
        LongTextView &view = shown.view;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QCOMPARE(text->characterCount(), 23);
        QCOMPARE(text->text(0, 23), QStringLiteral("first\nsecond line\nthird"));
        int start = 0;
        int end = 0;
        QCOMPARE(text->textAtOffset(8, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("second line\n"));
        QCOMPARE(text->textAtOffset(14, QAccessible::WordBoundary, &start, &end), QStringLiteral("line"));
        QCOMPARE(text->textAfterOffset(8, QAccessible::LineBoundary, &start, &end), QStringLiteral("third"));
        QCOMPARE(text->textBeforeOffset(8, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("first\n"));
        view.setSelection(7, 13); // "second" in the text as it came
        QCOMPARE(text->cursorPosition(), 12);
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(QPair(start, end), QPair(6, 12));
        text->setSelection(0, 18, 23);
        QCOMPARE(view.selectedText(), QStringLiteral("third"));
    }
};

QTEST_MAIN(TestLongTextView)
#include "test_longtextview.moc"
