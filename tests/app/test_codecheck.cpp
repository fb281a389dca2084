/*
 * Triggers the main window's check command on pages and codes put into its boxes, then compares
 * what arrives in the database, the report, the status texts, the log and a local mail server. A
 * test fills a scratch fixture with partners, builds the window on it, picks a mail option and
 * queues answers for the modal windows it expects. That order matters because the trigger returns
 * only when the check is over, prompts and mail included. Settings and run state are global and
 * shared with the window, so the tests set them directly and read the flags back afterwards.
 */
#include "base/clock.h"
#include "base/runstate.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "ui/exacttextedit.h"
#include "settings/appsettings.h"
#include "mail/newmessage.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "localhttpserver.h"
#include "smtptestserver.h"
#include "windowtest.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>

namespace {

// Compared with the log as bytes, hence the toLatin1() at each use; verdicts() appends CR LF to
// prove that the line ends there.
const QString noMail = QStringLiteral("STATUS: No Mail sent!");

// Queries the table anew, so it shows what was stored and not what the window displays. The
// value() calls fall back to defaults: a page without a row reads as an empty string, just like an
// empty field.
QString field(const AppFixture &app, const QString &page, const char *name)
{
    return app.rows("select * from links where page=?", {page}).value(0).value(name).toString();
}

}

// The code check of the real main window on a page put into the page box, as the fetch
// leaves it, with its verdict in links.mdb, the report, the prompt and the check log.
class TestCodeCheck : public WindowTest
{
    Q_OBJECT

    void addPartners(const AppFixture &app, int count, const QString &done = QStringLiteral("N"))
    {
        for (int i = 1; i <= count; ++i)
            app.addPartner({{"page", QStringLiteral("http://127.0.0.1/p%1.html").arg(i)},
                            {"email", QStringLiteral("p%1@partner.example").arg(i)},
                            {"code", "<a href=\"x\">Link</a>"},
                            {"done", done}});
    }

    // The two settings choose what is logged, while Check3 switches logging as a whole:
    // loggingOffLeavesNoPendingEvent() sets logFoundLinks but leaves the box alone, and its log
    // stays empty.
    void enableLogging(CheckingWindow &w)
    {
        appSettings().logFoundLinks = 1;
        appSettings().logMailStatus = 1;
        w->Check3->setChecked(true);
    }

    // Answers for modal windows must be queued before this call, since the trigger blocks while
    // such a window is open. The mail option must be chosen before it too, because Option6 decides
    // here whether mailDeclined is set.
    void check(CheckingWindow &w, const QString &page, const QString &code)
    {
        // setExactText() keeps line ends as given. With setPlainText() the rows that tell CR LF
        // from a lone LF would lose their difference before the search starts.
        w->text1->setExactText(page);
        w->Text2->setExactText(code);
        // As every fetch start does while "Don't send email" is selected.
        if (w->Option6->isChecked())
            runState().mailDeclined = 1;
        // Cleared after the boxes are filled and right before the trigger, so the list holds the
        // texts of this check alone, even when a test runs several in a row.
        w.statuses.clear();
        w->mnuCheck->trigger();
    }

private slots:

    // The page as received is searched, letter case ignored, everything else exact;
    // the match is selected where it stands in the box.
    void verdicts_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("code");
        // The partner's "done" value before the check: a found code replaces it with "CC", a
        // missing one leaves it as it was.
        QTest::addColumn<QString>("previous");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("selected"); // as the box shows it
        QTest::newRow("case differs") << "<p><A HREF=\"x\">LINK</A></p>"
                                      << "<a href=\"x\">link</a>"
                                      << "N" << true << "<A HREF=\"x\">LINK</A>";
        // The blanks at both ends of the code are dropped before the search; with them it could
        // not match, as the page has one blank on either side and the code has two and three.
        QTest::newRow("blanks around the code") << "x <a>y</a> z"
                                                << "  <a>y</a>   "
                                                << "N" << true << "<a>y</a>";
        // Trimming stops at the first character that is not a blank, so the blank after "<a>"
        // still counts and the page lacks it.
        QTest::newRow("inner blank kept") << "<a>y</a>"
                                          << "<a> y</a>"
                                          << "N" << false << "";
        // A tab is not trimmed as a blank is: the code still ends in a tab, where the page has a
        // blank.
        QTest::newRow("trailing tab kept") << "<a>y</a> z"
                                           << "<a>y</a>\t"
                                           << "N" << false << "";
        // The CR LF at the end belongs to the code and is found in the page. The box holds it as
        // one paragraph break, which selectedText() returns as U+2029.
        QTest::newRow("trailing CR LF matched") << "<a>y</a>\r\nz"
                                                << "<a>y</a>\r\n"
                                                << "N" << true << "<a>y</a>\u2029";
        // The same code against a page with a bare LF fails, which shows that the search runs on
        // the text as received; in the box both line ends look alike.
        QTest::newRow("trailing CR LF, page has LF") << "<a>y</a>\nz"
                                                     << "<a>y</a>\r\n"
                                                     << "N" << false << "";
        QTest::newRow("inner CR LF, page has LF") << "<a>\ny</a>"
                                                  << "<a>\r\ny</a>"
                                                  << "N" << false << "";
        QTest::newRow("entity differs") << "<a>Tom &amp; Jerry</a>"
                                        << "<a>Tom & Jerry</a>"
                                        << "N" << false << "";
        // An empty code counts as found, so the partner is cleared, and the selection has no
        // length.
        QTest::newRow("empty code") << "<html>"
                                    << ""
                                    << "N" << true << "";
        QTest::newRow("empty page") << ""
                                    << "<a>"
                                    << "N" << false << "";
        // The match needs its position converted: in the received page "<b>" stands at index 8,
        // but each CR LF is a single break in the box, so there it stands at 6. Selecting from 8
        // would start two characters late.
        QTest::newRow("after line breaks") << "a\r\nb\r\nc\n<b>X</b>"
                                           << "<B>x</B>"
                                           << "N" << true << "<b>X</b>";
        // Full upper-casing turns the sharp s into "SS" and lengthens the text before the link
        // from 7 to 8 characters. An index taken from such a copy would select one character too
        // far to the right.
        QTest::newRow("after a sharp s") << "Straße <a>Link</a>"
                                         << "<A>LINK</A>"
                                         << "N" << true << "<a>Link</a>";
        QTest::newRow("was notified") << "<a>y</a>"
                                      << "<a>y</a>"
                                      << "CM" << true << "<a>y</a>";
        QTest::newRow("was pending") << "<a>y</a>"
                                     << "<a>y</a>"
                                     << "P" << true << "<a>y</a>";
        // A missing code must not disturb the pending mark: the branch for it below expects "P"
        // again and no check date.
        QTest::newRow("missing, was pending") << "<a>z</a>"
                                              << "<a>y</a>"
                                              << "P" << false << "";
    }
    void verdicts()
    {
        QFETCH(QString, page);
        QFETCH(QString, code);
        QFETCH(QString, previous);
        QFETCH(bool, found);
        QFETCH(QString, selected);
        AppFixture app;
        addPartners(app, 1, previous);
        // A fixed clock makes the stored date comparable: this moment has to appear as "03-14-2001
        // ; 10:22:05", month first.
        setClock([] { return QDateTime(QDate(2001, 3, 14), QTime(10, 22, 5)); });
        CheckingWindow w(app);
        enableLogging(w);
        w->Option6->setChecked(true); // "Don't send email": no prompt
        check(w, page, code);

        const QString partner = QStringLiteral("http://127.0.0.1/p1.html");
        const QByteArray log = app.readFile("quillox.log");
        QCOMPARE(w.reportTicks(), QList<bool>{found});
        QCOMPARE(w.reportRows(), QStringList{partner});
        QVERIFY(w.dialogs.messages().isEmpty());
        QVERIFY(w.modals.answered.isEmpty());
        if (found) {
            // The whole sequence is compared, so an extra, missing or reordered status fails the
            // row. The last entry is empty because the check clears the line when it ends.
            QCOMPARE(w.statuses,
                     (QStringList{"Checking page for existing code", "Found code...", "Database updated....",
                                  "Writing status to log file", ""}));
            QCOMPARE(field(app, partner, "done"), QStringLiteral("CC"));
            QCOMPARE(field(app, partner, "datechecked"), QStringLiteral("03-14-2001 ; 10:22:05"));
            QCOMPARE(w->text1->textCursor().selectedText(), selected);
            QVERIFY(log.contains("STATUS: Checked and Cleared\r\n"));
        } else {
            // The two database texts are absent and so is "Code not found", which notifyPrompt()
            // and automaticSending() do expect; here the mail was declined beforehand.
            QCOMPARE(w.statuses,
                     (QStringList{"Checking page for existing code", "Writing status to log file", ""}));
            QCOMPARE(field(app, partner, "done"), previous);
            QVERIFY(field(app, partner, "datechecked").isEmpty());
            QVERIFY(log.contains("STATUS: Code NOT found in Page\r\n"));
        }
        QVERIFY(log.contains(noMail.toLatin1() + "\r\n"));
        QCOMPARE(runState().mailDeclined, qint16(0)); // until the next fetch start
        // The log writer has consumed the events of this check; a counter left standing would put
        // this partner's verdict into a later check's entry.
        QCOMPARE(runState().pendingFound + runState().pendingNotFound + runState().pendingTimeout, 0);
        setClock({});
    }

    // The page contains the code, so a check that ran in spite of the flag would clear the
    // partner. Status texts, database and report together show that the trigger did nothing.
    void nothingWhileTheEndOfTheSetIsReached()
    {
        AppFixture app;
        addPartners(app, 1);
        CheckingWindow w(app);
        runState().endOfSetReached = 1;
        // check() empties the recorded statuses after this line, so this text does not count as
        // one from the check.
        w->rtf->setText(QStringLiteral("as it was"));
        check(w, QStringLiteral("<a href=\"x\">Link</a>"), QStringLiteral("<a href=\"x\">Link</a>"));
        QVERIFY(w.statuses.isEmpty());
        QCOMPARE(field(app, "http://127.0.0.1/p1.html", "done"), QStringLiteral("N"));
        QVERIFY(w.reportRows().isEmpty());
    }

    // A check with logging off leaves nothing pending: the next logged check writes
    // only its own partner.
    void loggingOffLeavesNoPendingEvent()
    {
        AppFixture app;
        addPartners(app, 2);
        appSettings().logFoundLinks = 1;
        CheckingWindow w(app);
        w->Option6->setChecked(true);
        check(w, QStringLiteral("nothing"), QStringLiteral("<a>"));
        // The verdict was "not found" and logging was off, so the counter must be back at zero
        // before the second check turns logging on.
        QCOMPARE(runState().pendingNotFound, qint16(0));
        QVERIFY(app.readFile("quillox.log").isEmpty());
        w->partners->moveNext();
        w->Check3->setChecked(true);
        check(w, QStringLiteral("<a>"), QStringLiteral("<a>"));
        const QByteArray log = app.readFile("quillox.log");
        QVERIFY(!log.contains("p1.html"));
        QCOMPARE(log.count("p2.html"), 2); // page line and mail status page line
        // One is the verdict and one the mail status, both from the second check; a leftover from
        // the first would raise the count.
        QCOMPARE(log.count("STATUS: "), 2);
    }

    // The notify prompt: Yes shows the composer modally (sent, or closed unsent), No
    // and the close box decline. Only a message the server accepted logs "Mail sent to"
    // and marks the partner "CM".
    void notifyPrompt_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("mailLine");
        QTest::newRow("Yes, sent") << "Yes, sent" << true;
        QTest::newRow("Yes, composer closed") << "Yes" << false;
        QTest::newRow("No") << "No" << false;
        QTest::newRow("close box") << "close box" << false;
    }
    void notifyPrompt()
    {
        QFETCH(QString, answer);
        QFETCH(bool, mailLine);
        SmtpTestServer server;
        QVERIFY(server.isRunning());
        AppFixture app;
        addPartners(app, 1);
        appSettings().smtpHost = server.hostSetting();
        CheckingWindow w(app);
        enableLogging(w);
        // Form1 is the prompt, with Command1 for Yes and Command2 for No. Both Yes rows continue
        // into NewMessage, so two answers are queued in the order in which the windows open.
        if (answer.startsWith("Yes")) {
            w.modals.add("Form1", ModalAnswerer::click("Command1"));
            w.modals.add("NewMessage", ModalAnswerer::click(answer == "Yes, sent" ? "Send" : "Cancel"));
        } else {
            w.modals.add("Form1",
                         answer == "No" ? ModalAnswerer::click("Command2") : ModalAnswerer::closeBox());
        }
        check(w, QStringLiteral("no code here"), QStringLiteral("<a>"));
        // Fails if a queued window never came up, for instance when the prompt is skipped and the
        // check just runs through.
        QVERIFY(w.modals.allAnswered());
        // Only the first two texts are common to the four answers; what follows depends on whether
        // a message goes out.
        QCOMPARE(w.statuses.mid(0, 2), (QStringList{"Checking page for existing code", "Code not found"}));
        QCOMPARE(w.statuses.last(), QString());
        QCOMPARE(w.reportTicks(), QList<bool>{false});
        const QByteArray log = app.readFile("quillox.log");
        QCOMPARE(log.contains("STATUS: Mail sent to: p1@partner.example"), mailLine);
        // The two log lines exclude each other: exactly one of them is expected for whichever
        // answer was given.
        QCOMPARE(log.contains(noMail.toLatin1()), !mailLine);
        QCOMPARE(server.messages().size(), mailLine ? 1 : 0);
        QCOMPARE(field(app, "http://127.0.0.1/p1.html", "done"), mailLine ? QStringLiteral("CM") : "N");
        QCOMPARE(runState().mailDeclined, qint16(0));
    }

    // With "Auto send email" a missing code mails the partner without a prompt, and
    // the check goes on only once the mail is out (or has failed: then the partner
    // keeps its status and the log says no mail was sent).
    void automaticSending_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("sent") << true;
        QTest::newRow("server refuses") << false;
    }
    void automaticSending()
    {
        QFETCH(bool, serverUp);
        SmtpTestServer server;
        QVERIFY(server.isRunning());
        AppFixture app;
        addPartners(app, 1);
        appSettings().senderEmail = QStringLiteral("webmaster@mysite.example");
        // In the failing row the address points to a port on which nothing listens, so the
        // connection is refused at once and no timeout has to run out. The local server still runs
        // and must have received nothing.
        appSettings().smtpHost = serverUp
            ? server.hostSetting()
            : QStringLiteral("127.0.0.1:%1").arg(LocalHttpServer::refusedPort());
        CheckingWindow w(app);
        enableLogging(w);
        w->Option5->setChecked(true);
        check(w, QStringLiteral("no code here"), QStringLiteral("<a>"));

        QVERIFY(w.modals.answered.isEmpty());
        // No composer may be left behind, whether the sending worked or not.
        QVERIFY(!NewMessage::current());
        QCOMPARE(server.messages().size(), serverUp ? 1 : 0);
        if (serverUp)
            QCOMPARE(server.messages().constFirst().recipients, QStringList{"p1@partner.example"});
        QCOMPARE(field(app, "http://127.0.0.1/p1.html", "done"), serverUp ? QStringLiteral("CM") : "N");
        QVERIFY(w.statuses.contains(QStringLiteral("Code not found")));
        QCOMPARE(w.statuses.contains(QStringLiteral("Mail sent")), serverUp);
        const QByteArray log = app.readFile("quillox.log");
        QCOMPARE(log.contains("STATUS: Mail sent to: p1@partner.example"), serverUp);
        QCOMPARE(log.contains(noMail.toLatin1()), !serverUp);
        QCOMPARE(w.reportTicks(), QList<bool>{false});
        QCOMPARE(runState().mailDeclined, qint16(0));
        // A failed automatic sending is reported in one message box; a successful one stays silent
        // and shows only in the status texts.
        QCOMPARE(w.dialogs.messages().size(), serverUp ? 0 : 1);
        if (!serverUp)
            QVERIFY(w.dialogs.messages().first().contains(QStringLiteral("The mail was not sent")));
    }

    // A found check ticks its own row, never an earlier one.
    void ticksOnlyItsOwnRow()
    {
        AppFixture app;
        addPartners(app, 3);
        CheckingWindow w(app);
        w->Option6->setChecked(true);
        check(w, QStringLiteral("<a>"), QStringLiteral("<a>"));
        w->partners->moveNext();
        check(w, QStringLiteral("none"), QStringLiteral("<a>"));
        w->partners->moveNext();
        check(w, QStringLiteral("<a>"), QStringLiteral("<a>"));
        // The third partner is checked twice, first found and then missing. The second check adds
        // a row with the same page, so a tick looked up by page text could land on the wrong one;
        // expected are ticked and then unticked.
        check(w, QStringLiteral("none"), QStringLiteral("<a>"));
        QCOMPARE(w.reportRows(),
                 (QStringList{"http://127.0.0.1/p1.html", "http://127.0.0.1/p2.html",
                              "http://127.0.0.1/p3.html", "http://127.0.0.1/p3.html"}));
        QCOMPARE(w.reportTicks(), (QList<bool>{true, false, true, false}));
    }

    // Assistive technology finds the verdicts where the user sees them: the status line
    // with the latest text, the report with a row per check, ticked where the code was
    // found, and the found code selected in the page box.
    void verdictsReachAssistiveTechnology()
    {
        AppFixture app;
        addPartners(app, 2);
        CheckingWindow w(app);
        w->Option6->setChecked(true);
        check(w, QStringLiteral("<p><a href=\"x\">Link</a></p>"), QStringLiteral("<a href=\"x\">Link</a>"));
        QAccessibleTextInterface *page = QAccessible::queryAccessibleInterface(w->text1)->textInterface();
        // Asks the accessibility interface for the range and then for its text, as a screen reader
        // would. Without a selection both offsets stay 0 and the result is empty.
        auto selected = [page] {
            int start = 0;
            int end = 0;
            page->selection(0, &start, &end);
            return page->text(start, end);
        };
        // QTRY_COMPARE keeps processing events until the values agree or its time is up, so the
        // interface may follow the check with a short delay.
        QTRY_COMPARE(selected(), QStringLiteral("<a href=\"x\">Link</a>"));
        QAccessibleInterface *status = QAccessible::queryAccessibleInterface(w->rtf);
        QTRY_COMPARE(status->text(QAccessible::Value), w.statuses.last());
        w->partners->moveNext();
        check(w, QStringLiteral("<p>none</p>"), QStringLiteral("<a href=\"x\">Link</a>"));

        QAccessibleInterface *report = QAccessible::queryAccessibleInterface(Form2::current()->List1);
        QCOMPARE(report->childCount(), 2);
        QCOMPARE(report->child(0)->text(QAccessible::Name), QStringLiteral("http://127.0.0.1/p1.html"));
        QVERIFY(report->child(0)->state().checked);
        QCOMPARE(report->child(1)->text(QAccessible::Name), QStringLiteral("http://127.0.0.1/p2.html"));
        QVERIFY(!report->child(1)->state().checked);
        QTRY_COMPARE(status->text(QAccessible::Value), w.statuses.last());
    }

    // What the user typed into the page box is what is searched.
    void editedPageBoxIsSearched()
    {
        AppFixture app;
        addPartners(app, 1);
        CheckingWindow w(app);
        w->Option6->setChecked(true);
        w->text1->setExactText(QStringLiteral("first\r\nsecond"));
        w->text1->moveCursor(QTextCursor::End);
        // The typed text joins the exact text, giving "first", CR LF, "second <a>". The code spans
        // old and new characters, so it is found only if both are searched as one text.
        QTest::keyClicks(w->text1, " <a>");
        w->Text2->setExactText(QStringLiteral("second <A>"));
        // Triggered directly, because check() would fill the page box again and wipe out what was
        // typed.
        w->mnuCheck->trigger();
        QCOMPARE(w.reportTicks(), QList<bool>{true});
        QCOMPARE(w->text1->textCursor().selectedText(), QStringLiteral("second <a>"));
    }

    // A page too long for the text box itself is read through the reading view: what
    // the user types into it is what is searched, and the match is selected.
    void editedLongPageIsSearched()
    {
        AppFixture app;
        addPartners(app, 1);
        CheckingWindow w(app);
        // The reading view appears once the box has the focus, and the focus takes effect only in
        // an active window.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window()));
        w->Option6->setChecked(true);
        runState().mailDeclined = 1;
        w->text1->setExactText(QStringLiteral("<p>page</p>\r\n") + QString(200'000, u'x'));
        w->text1->setFocus();
        QTRY_VERIFY(w->text1->inReadingView());
        // While the reading view is open it holds the focus in place of the box, so the keys have
        // to be sent to whichever widget has it now.
        QWidget *view = QApplication::focusWidget();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(view, QStringLiteral("<a>"));
        // Typing ends the reading view. The code "X<A>" then needs the last of the 200,000 x
        // characters and the typed "<a>" side by side.
        QVERIFY(!w->text1->inReadingView());
        w->Text2->setExactText(QStringLiteral("X<A>"));
        w->mnuCheck->trigger();
        QCOMPARE(w.reportTicks(), QList<bool>{true});
        QCOMPARE(w->text1->selectedExactText(), QStringLiteral("x<a>"));
    }

    // A text put into the page box another way ("Connect to Internet" shows the
    // maker's text there) replaces the page kept as received.
    void textPutIntoThePageBoxIsSearched()
    {
        AppFixture app;
        addPartners(app, 1);
        CheckingWindow w(app);
        w->Option6->setChecked(true);
        runState().mailDeclined = 1;
        w->text1->setExactText(QStringLiteral("page with <a>"));
        // setPlainText() bypasses the exact text. If the page set one line earlier were still
        // kept, "<a>" would be found and the row ticked.
        w->text1->setPlainText(QStringLiteral("other text"));
        w->Text2->setExactText(QStringLiteral("<a>"));
        w->mnuCheck->trigger();
        QCOMPARE(w.reportTicks(), QList<bool>{false});
    }
};

// QTEST_MAIN supplies main() with an application object. The moc include has to follow the class,
// because Q_OBJECT is used in a source file.
QTEST_MAIN(TestCodeCheck)
#include "test_codecheck.moc"
