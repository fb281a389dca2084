#include "ui/exacttextedit.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

namespace {

// A page long enough that its last line is out of view.
QString longPage()
{
    QString page;
    for (int line = 0; line < 200; ++line)
        page += QStringLiteral("<p>line %1</p>\r\n").arg(line);
    return page + QStringLiteral("<a>code</a>\r\n");
}

}

// The page box keeps a selection aside until it is needed; whoever looks at the box
// must still find it selected and in view.
class TestExactTextEdit : public QObject
{
    Q_OBJECT

private slots:
    void selectionReachesTheBoxAndScrollsIntoView()
    {
        ExactTextEdit box;
        box.resize(300, 120);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QString page = longPage();
        box.setExactText(page);
        box.selectExact(int(page.indexOf(QLatin1String("<a>"))), 11);

        // Seen through the plain box (a shortcut, a paint), not only through our own call.
        QPlainTextEdit *plain = &box;
        QTRY_COMPARE(plain->QPlainTextEdit::textCursor().selectedText(), QStringLiteral("<a>code</a>"));
        QTRY_VERIFY(box.verticalScrollBar()->value() > 0);
    }

    void typingReplacesTheSelection()
    {
        ExactTextEdit box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setExactText(QStringLiteral("before CODE after"));
        box.setFocus();
        box.selectExact(7, 4);
        QTest::keyClick(&box, Qt::Key_X);
        QCOMPARE(box.exactText(), QStringLiteral("before x after"));
    }

    // A focused box is asked by the input method about its cursor while a text is put
    // in; a run puts one page after another into it, each with its selection.
    void focusedBoxTakesPageAfterPage()
    {
        ExactTextEdit box;
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.setFocus();
        for (int page = 0; page < 50; ++page) {
            const QString text = QStringLiteral("<p>page %1</p>\r\n<a>code</a>\r\n").arg(page);
            box.setExactText(text);
            box.selectExact(int(text.indexOf(QLatin1String("<a>"))), 11);
            if (page % 7 == 0)
                QTest::qWait(50);
        }
        QPlainTextEdit *plain = &box;
        QTRY_COMPARE(plain->QPlainTextEdit::toPlainText(), QStringLiteral("<p>page 49</p>\n<a>code</a>\n"));
        QCOMPARE(plain->QPlainTextEdit::textCursor().selectedText(), QStringLiteral("<a>code</a>"));
        QCOMPARE(box.exactText(), QStringLiteral("<p>page 49</p>\r\n<a>code</a>\r\n"));
        QVERIFY(!box.isUserModified());
    }

    // Text put in with the plain box's own calls wins over a page still waiting.
    void plainReplacementWinsOverAWaitingPage()
    {
        ExactTextEdit box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setExactText(QStringLiteral("shown"));
        box.setExactText(QStringLiteral("waiting"));
        QPlainTextEdit *plain = &box;
        plain->clear();
        QTest::qWait(100);
        QCOMPARE(plain->QPlainTextEdit::toPlainText(), QString());
        QCOMPARE(box.exactText(), QString());
    }

    void newTextDropsTheSelection()
    {
        ExactTextEdit box;
        box.setExactText(QStringLiteral("first page with CODE"));
        box.selectExact(16, 4);
        box.setExactText(QStringLiteral("second"));
        QTest::qWait(100);
        QVERIFY(!box.textCursor().hasSelection());
        QCOMPARE(box.exactText(), QStringLiteral("second"));
    }
};

QTEST_MAIN(TestExactTextEdit)
#include "test_exacttextedit.moc"
