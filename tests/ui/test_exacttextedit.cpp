#include "ui/exacttextedit.h"

#include <QApplication>
#include <QClipboard>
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

// A page too long for the box itself: lines of CR LF, LF and one very long line.
QString hugePage()
{
    QString page = QStringLiteral("<html>\r\n<body>\n");
    while (page.size() < ExactTextEdit::readingViewFrom)
        page += QStringLiteral("<div>item</div>");
    return page + QStringLiteral("\r\n<a>CODE</a>\r\n</body>");
}

// A box like the page box: it does not wrap, and it is on screen with the focus.
struct PageBox
{
    ExactTextEdit box;
    PageBox()
    {
        box.setLineWrapMode(QPlainTextEdit::NoWrap);
        box.resize(400, 200);
        box.show();
        box.activateWindow();
    }
};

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

    // A long text is shown through the reading view: the box's own document stays
    // empty, the text and the selection are there exactly as given.
    void longTextGoesToTheReadingView()
    {
        PageBox page;
        ExactTextEdit &box = page.box;
        QVERIFY(QTest::qWaitForWindowActive(&box));
        const QString text = hugePage();
        box.setExactText(text);
        const int code = int(text.indexOf(QLatin1String("<a>CODE</a>")));
        box.selectExact(code, 11);
        box.setFocus();
        QTRY_VERIFY(box.inReadingView());
        QVERIFY(box.document()->isEmpty());
        QCOMPARE(box.exactText(), text);
        QCOMPARE(box.selectedExactText(), QStringLiteral("<a>CODE</a>"));
        QVERIFY(!box.isUserModified());
        QVERIFY(box.hasFocus());
        QString shown = text;
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QCOMPARE(box.toPlainText(), shown);
        QVERIFY(box.inReadingView());

        // A short text goes back into the box itself, and so does the focus.
        box.setExactText(QStringLiteral("short\r\npage"));
        box.showPending();
        QVERIFY(!box.inReadingView());
        QCOMPARE(box.QPlainTextEdit::toPlainText(), QStringLiteral("short\npage"));
        QVERIFY(box.hasFocus());
    }

    // A run puts page after page into the box faster than it shows them: the page and
    // its selection wait, and come up together when the box is looked at.
    void waitingPageAndSelectionComeUpTogether()
    {
        PageBox page;
        ExactTextEdit &box = page.box;
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.clearFocus();                                    // the focus is on another control
        box.setExactText(QStringLiteral("the page before")); // shown at once
        const QString text = hugePage();
        box.setExactText(text); // waits: a page was just shown
        box.selectExact(int(text.indexOf(QLatin1String("<a>CODE</a>"))), 11);
        box.setFocus(); // the check gives the box the focus
        QVERIFY(box.inReadingView());
        QCOMPARE(box.selectedExactText(), QStringLiteral("<a>CODE</a>"));
        QVERIFY(box.hasFocus());
    }

    // The first change the user makes puts the text into the box, where the change is
    // made at the caret and selection the reading view had; the text searched from
    // then on is the box's, as for any edited page.
    void typingIntoTheReadingViewEditsTheText_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("replacement");
        QTest::newRow("typed over the selection") << int(Qt::Key_X) << int(Qt::NoModifier) << "x";
        QTest::newRow("deleted") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "";
        QTest::newRow("pasted over it") << int(Qt::Key_V) << int(Qt::ControlModifier) << "PASTED";
        QTest::newRow("a tab typed over it") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "\t";
    }
    void typingIntoTheReadingViewEditsTheText()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, replacement);
        PageBox page;
        ExactTextEdit &box = page.box;
        QVERIFY(QTest::qWaitForWindowActive(&box));
        const QString text = hugePage();
        box.setExactText(text);
        const int code = int(text.indexOf(QLatin1String("CODE")));
        box.selectExact(code, 4);
        box.setFocus();
        QTRY_VERIFY(box.inReadingView());
        QApplication::clipboard()->setText(QStringLiteral("PASTED"));
        QWidget *view = QApplication::focusWidget();
        QVERIFY(view && view != &box);
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!box.inReadingView());
        QVERIFY(box.isUserModified());
        QVERIFY(box.hasFocus());
        QString edited = text.left(code) + replacement + text.mid(code + 4);
        // Text the user edited has CR LF line breaks throughout.
        edited.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        edited.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        QCOMPARE(box.exactText(), edited);
    }

    // Copying gives the text as it came, CR LF and lone LF alike, from the box and from
    // the reading view; after an edit, the text the check would search.
    void copyGivesTheTextAsItCame_data()
    {
        QTest::addColumn<bool>("longPage");
        QTest::newRow("in the box") << false;
        QTest::newRow("in the reading view") << true;
    }
    void copyGivesTheTextAsItCame()
    {
        QFETCH(bool, longPage);
        PageBox page;
        ExactTextEdit &box = page.box;
        QVERIFY(QTest::qWaitForWindowActive(&box));
        const QString text = longPage ? hugePage() : QStringLiteral("<html>\r\n<body>\n<div>item</div>");
        box.setExactText(text);
        box.selectExact(0, 16);
        box.setFocus();
        QTRY_COMPARE(box.inReadingView(), longPage);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("<html>\r\n<body>\n<"));
        QCOMPARE(box.inReadingView(), longPage);

        box.selectExact(int(text.size()) - 6, 6); // "</div>", or "</body>"'s last six
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), box.exactText());
        QVERIFY(box.exactText().startsWith(QLatin1String("<html>\r\n<body>\r\n<")));
    }

    // Whoever asks for the box's own cursor gets the text in the box, with the
    // selection the reading view had.
    void askingForTheCursorLeavesTheReadingView()
    {
        PageBox page;
        ExactTextEdit &box = page.box;
        QVERIFY(QTest::qWaitForWindowActive(&box));
        const QString text = hugePage();
        box.setExactText(text);
        box.selectExact(int(text.indexOf(QLatin1String("<a>"))), 11);
        QTRY_VERIFY(box.inReadingView());
        QCOMPARE(box.textCursor().selectedText(), QStringLiteral("<a>CODE</a>"));
        QVERIFY(!box.inReadingView());
        QVERIFY(!box.isUserModified());
        QCOMPARE(box.exactText(), text);
        box.clear();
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
