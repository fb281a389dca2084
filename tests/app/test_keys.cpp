/*
 * Drives the main window, the partner and template editors and the message composer with simulated
 * keys, then checks focus, box text, record captions and stored rows. The tests build a fixture
 * with its database rows first, then the main window on it, and reach the other windows from
 * there. Keys mostly go through one helper that sends them to whatever widget has the focus, so
 * focus has to be settled before a key is pressed. Stored codes are read back by SQL after the
 * record has been left. The stop tests fetch pages from a local HTTP server that is started once
 * for the whole class.
 */
#include "base/runstate.h"
#include "store/cursor.h"
#include "ui/exacttextedit.h"
#include "ui/recordnavigator.h"
#include "settings/appsettings.h"
#include "editor/frmlinks.h"
#include "editor/frmmail.h"
#include "mail/newmessage.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "localhttpserver.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

// Test data columns hold these as int, so the rows cast them and the switches below take an int.
enum Window { MainWindow, PartnerEditor, TemplateEditor, Composer };

const QString partnerCode = QStringLiteral("<a href=\"http://127.0.0.1/\">Quillox Partner</a>");

// A key to the widget that has the focus, as the keyboard sends it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focused = QApplication::focusWidget();
    // A failed check here leaves only this helper: the calling test is marked as failed but runs
    // on to its next statement.
    QVERIFY(focused);
    QTest::keyClick(focused, key, modifiers);
}

// Activates the window before it sets the focus, because the application reports a focus widget
// only for its active window. Returns false if the window does not become active or the focus has
// not arrived within 2 seconds, so callers wrap it in QVERIFY.
bool focusOn(QWidget *widget)
{
    widget->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(widget->window()))
        return false;
    widget->setFocus(Qt::OtherFocusReason);
    return QTest::qWaitFor([widget] { return QApplication::focusWidget() == widget; }, 2000);
}

QString boxText(QPlainTextEdit *box)
{
    // An ExactTextEdit is read through its own exactText(); the other boxes have only the plain
    // text of the document.
    if (auto *exact = qobject_cast<ExactTextEdit *>(box))
        return exact->exactText();
    return box->toPlainText();
}

}

// The keyboard's ways through the real windows: keys go to the widget that has the
// focus, as a user's keys do.
class TestKeys : public WindowTest
{
    Q_OBJECT

    LocalHttpServer m_server;

    static QList<QVariantMap> codes(const AppFixture &app)
    {
        // Ordered by rowid, so index 0 is the partner added first and index 1 the second.
        return app.rows("select code from links order by rowid");
    }

    // The window of the row, shown; the main window is always there.
    static QWidget *show(CheckingWindow &w, int window)
    {
        switch (window) {
        case PartnerEditor:
            return frmlinks::showEditor();
        case TemplateEditor:
            return frmmail::showEditor();
        case Composer:
            // The composer is opened through its menu entry, and only then can current() return
            // it.
            w->mnusend->trigger();
            return NewMessage::current();
        default:
            return &w.window();
        }
    }

    // Gives the navigator whose caption follows the keys in that window. The composer has no case
    // of its own and would get the main window's navigator. For the editors, call it after show().
    static RecordNavigator *navigatorOf(CheckingWindow &w, int window)
    {
        switch (window) {
        case PartnerEditor:
            return frmlinks::instance(false)->navigator;
        case TemplateEditor:
            return frmmail::instance(false)->navigator;
        default:
            return w->Data1;
        }
    }

private slots:
    // If the server does not start, Qt Test skips all the test functions of the class.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.error())); }

    // Tab and Shift+Tab move on and back; Ctrl+Tab types the tab.
    void tabLeavesEveryMultiLineBox_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("box");
        QTest::newRow("page box") << int(MainWindow) << "text1";
        QTest::newRow("code box") << int(MainWindow) << "Text2";
        QTest::newRow("partner editor's code box") << int(PartnerEditor) << "txtFields(2)";
        QTest::newRow("template header") << int(TemplateEditor) << "txtFields(0)";
        QTest::newRow("template footer") << int(TemplateEditor) << "txtFields(1)";
        QTest::newRow("notification body") << int(Composer) << "txtBody";
    }
    void tabLeavesEveryMultiLineBox()
    {
        QFETCH(int, window);
        QFETCH(QString, box);
        AppFixture app;
        app.addPartners(2);
        CheckingWindow w(app);
        auto *edit = show(w, window)->findChild<QPlainTextEdit *>(box);
        QVERIFY(edit);
        QVERIFY(focusOn(edit));
        // With everything selected, typing replaces the box's old content, so the text is exactly
        // "ab" whatever record was shown.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("ab"));

        press(Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        // Focus has to land on some other widget; which one is left open, since the tab order
        // differs from window to window.
        QVERIFY(next && next != edit);
        QCOMPARE(boxText(edit), QStringLiteral("ab"));
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(boxText(edit), QStringLiteral("ab"));

        // Puts the cursor behind the "b", so the typed tab makes "ab\t" and not a tab somewhere
        // inside the text.
        edit->moveCursor(QTextCursor::End);
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(boxText(edit), QStringLiteral("ab\t"));
        // Runs for each row, also those that opened no composer, so that the next row does not
        // meet a message left from this one.
        NewMessage::discard();
    }

    // A code typed and tabbed out of is stored as typed; a code that holds tabs already
    // stays as it was stored.
    void tabbedOutCodesAreStoredWithoutATab()
    {
        AppFixture app;
        app.addPartner(
            {{"page", "http://127.0.0.1/p1.html"}, {"email", "p1@example.com"}, {"code", "<a>\t</a>"}});
        app.addPartners(2);
        CheckingWindow w(app);
        QVERIFY(focusOn(w->Text2));
        // Nothing is typed here: the box is only entered and left, so moving to the next record
        // must not alter the tab inside the stored code.
        press(Qt::Key_Tab);
        press(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 2/3"));
        QCOMPARE(codes(app).value(0).value("code").toString(), QStringLiteral("<a>\t</a>"));

        // The Tab above moved the focus out of the box, so it has to be set again for the second
        // partner.
        QVERIFY(focusOn(w->Text2));
        w->Text2->selectAll();
        QTest::keyClicks(w->Text2, QStringLiteral("typed"));
        press(Qt::Key_Tab);
        press(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(codes(app).value(1).value("code").toString(), QStringLiteral("typed"));

        // The editor opens on the first partner, so one step on shows 2/3 and the new code
        // replaces the "<a>\t</a>" of row 0.
        frmlinks *editor = frmlinks::showEditor();
        QVERIFY(focusOn(editor->codeField()));
        editor->codeField()->selectAll();
        QTest::keyClicks(editor->codeField(), QStringLiteral("<b>x</b>"));
        press(Qt::Key_Tab);
        press(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(editor->navigator->caption(), QStringLiteral("Record: 2/3"));
        QCOMPARE(codes(app).value(0).value("code").toString(), QStringLiteral("<b>x</b>"));
    }

    // The navigator keys do what the navigator's buttons do, with the caption following.
    void navigatorKeys_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("focus"); // the widget the keys go to
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QStringList>("captions"); // after each key
        // With five partners this goes to 5, back to 4, to 1, on to 2 and back to 1; the last
        // Ctrl+PgUp finds no earlier record and stays at 1.
        const QList<int> keys{Qt::Key_End,      Qt::Key_PageUp, Qt::Key_Home,
                              Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp};
        const QStringList captions{"Record: 5/5", "Record: 4/5", "Record: 1/5",
                                   "Record: 2/5", "Record: 1/5", "Record: 1/5"};
        QTest::newRow("main window, on a check box") << int(MainWindow) << "Check1" << keys << captions;
        QTest::newRow("main window, in the code box")
            << int(MainWindow) << "Text2" << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp}
            << QStringList{"Record: 2/5", "Record: 3/5", "Record: 2/5"};
        QTest::newRow("partner editor, in the page box")
            << int(PartnerEditor) << "txtFields(0)" << keys << captions;
        // The search box takes Ctrl+End and Ctrl+Home for the records, unlike the multi-line
        // header box below.
        QTest::newRow("partner editor, in the search box")
            << int(PartnerEditor) << "Text2" << QList<int>{Qt::Key_End, Qt::Key_Home}
            << QStringList{"Record: 5/5", "Record: 1/5"};
        // In a multi-line box Ctrl+Home and Ctrl+End keep to the text.
        QTest::newRow("template editor, in the header")
            << int(TemplateEditor) << "txtFields(0)"
            << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_PageUp}
            << QStringList{"Record: 2", "Record: 3", "Record: 3", "Record: 3", "Record: 2"};
    }
    void navigatorKeys()
    {
        QFETCH(int, window);
        QFETCH(QString, focus);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, captions);
        AppFixture app;
        app.addPartners(5);
        // Together with the one template the fixture starts with, these make three.
        app.exec("insert into mail (header, footer) values ('second', 'f2'), ('third', 'f3')");
        CheckingWindow w(app);
        QWidget *shown = show(w, window);
        RecordNavigator *navigator = navigatorOf(w, window);
        auto *target = shown->findChild<QWidget *>(focus);
        QVERIFY(target);
        QVERIFY(focusOn(target));
        QStringList seen;
        for (int key : keys) {
            press(Qt::Key(key), Qt::ControlModifier);
            // Read straight after the key with no waiting, so the move and its caption must be
            // done by the time the key event returns.
            seen << navigator->caption();
        }
        QCOMPARE(seen, captions);
        // Moving between records must not take the focus from the widget, or the next key would go
        // elsewhere.
        QCOMPARE(QApplication::focusWidget(), target);
        // In the main window the page on show must also belong to the record the navigator ended
        // on, not just the caption.
        if (window == MainWindow)
            QCOMPARE(w->text3->text(), w->partners->field(QStringLiteral("page")));
    }

    // The buttons' tool tips name the keys; the main window's template navigator Data2
    // takes none of them.
    void navigatorToolTipsNameTheKeys()
    {
        AppFixture app;
        CheckingWindow w(app);
        const QStringList expected{"First record (Ctrl+Home)", "Previous record (Ctrl+PgUp)",
                                   "Next record (Ctrl+PgDn)", "Last record (Ctrl+End)"};
        for (RecordNavigator *navigator :
             {w->Data1, frmlinks::instance(false)->navigator, frmmail::instance(false)->navigator}) {
            const QStringList tips{navigator->firstButton()->toolTip(),
                                   navigator->previousButton()->toolTip(), navigator->nextButton()->toolTip(),
                                   navigator->lastButton()->toolTip()};
            QCOMPARE(tips, expected);
        }
        QCOMPARE(w->Data2->firstButton()->toolTip(), QStringLiteral("First record"));
    }

    // Esc while a slow page comes in does what the stop button does: without a dialog
    // for one partner, with the stop dialog in a run.
    void escapeStopsASlowPage_data()
    {
        QTest::addColumn<QString>("mode");
        // The expected stop request is 1 when one partner is checked and 2 when a run is stopped.
        QTest::addColumn<qint16>("stopRequest");
        QTest::addColumn<QStringList>("dialogs");
        QTest::newRow("This link") << "Option1" << qint16(1) << QStringList{};
        QTest::newRow("All links") << "Option2" << qint16(2) << QStringList{"frmStop"};
    }
    void escapeStopsASlowPage()
    {
        QFETCH(QString, mode);
        QFETCH(qint16, stopRequest);
        QFETCH(QStringList, dialogs);
        AppFixture app;
        // The mode in the query gives each data row page addresses of its own.
        app.addPartner({{"page", m_server.url("/slow?ms=200&parts=30&p=esc" + mode)}, {"code", partnerCode}});
        app.addPartner({{"page", m_server.url("/page?p=esc" + mode)}, {"code", partnerCode}});
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        w->findChild<QRadioButton *>(mode)->setChecked(true);
        w->Check1->setChecked(true);
        w->Option6->setChecked(true);
        // The answer is set up before the fetch because the stop dialog is modal. In the "This
        // link" row it goes unused, which the empty list of answered dialogs proves.
        w.modals.add("frmStop", ModalAnswerer::click("Command1(1)"));
        QVERIFY(focusOn(w->Check1));
        // Esc is sent from the status callback, so it arrives while the page is still coming in.
        // It has to be registered before gotoUrl(), and the text must match the status letter for
        // letter.
        w.onStatus(QStringLiteral("Recieving response from host computer"), [] { press(Qt::Key_Escape); });
        w.gotoUrl();
        // Both conditions are needed: the fetch may have ended while the stop dialog is still
        // open.
        QVERIFY(QTest::qWaitFor([&w] { return !w->fetchInProgress() && !QApplication::activeModalWidget(); },
                                30000));
        // Gives a run that wrongly went on time to show itself in the checks below.
        CheckingWindow::settle(300);
        QCOMPARE(runState().stopRequest, stopRequest);
        QCOMPARE(w.modals.answered, dialogs);
        // The stopped message belongs to the run only, so it is expected exactly where a dialog
        // is.
        QCOMPARE(w.statuses.contains(QStringLiteral("Link checking stopped....")), !dialogs.isEmpty());
        QVERIFY(!w->cmdStop->isEnabled());
        // Still on the first partner: the run did not move on to the second one.
        QCOMPARE(w->partners->position(), 0);
        QVERIFY(w.dialogs.messages().isEmpty());
        // A stopped page is not recorded as a failure.
        QVERIFY(w.reportRows().isEmpty());
        QCOMPARE(app.rows("select done from links").value(0).value("done"), QVariant());
    }

    // Once nothing is on its way Esc does nothing: no stop dialog after a run.
    void escapeAfterARunDoesNothing()
    {
        AppFixture app;
        app.addPartner({{"page", m_server.url("/page?p=after1")}, {"code", partnerCode}});
        app.addPartner({{"page", m_server.url("/page?p=after2")}, {"code", partnerCode}});
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        w->Option2->setChecked(true);
        w->Check1->setChecked(true);
        w->Option6->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForRunEnd());
        // The stop button stays enabled after a finished run, so a disabled button cannot be the
        // reason that Esc does nothing.
        QVERIFY(w->cmdStop->isEnabled());
        QVERIFY(focusOn(w->Check1));
        press(Qt::Key_Escape);
        CheckingWindow::settle(200);
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(w.modals.answered.isEmpty());
        // Zero means that no stop was asked for, so the key left nothing behind for a later run.
        QCOMPARE(runState().stopRequest, qint16(0));
        QVERIFY(w->cmdStop->isEnabled());
    }
};

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestKeys)
#include "test_keys.moc"
