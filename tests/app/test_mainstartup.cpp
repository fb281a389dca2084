/*
 * Starts the main window over a prepared fixture and checks from outside what it shows, stores and
 * says. A test first fills the fixture's database, or puts a broken file in its place, then sets
 * up ScriptedDialogs to record the message boxes, and only then calls start(), because startup
 * already reads settings and partners. After that it drives widgets or the partners cursor and
 * compares the widgets, the shared runState() and rows read back with app.rows(). The window is
 * the local declared after dialogs and fixture, so it is destroyed before them.
 */
#include "base/runstate.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/openlinkdatabase.h"
#include "ui/exacttextedit.h"
#include "ui/recordnavigator.h"
#include "settings/appsettings.h"
#include "editor/frmlinks.h"
#include "editor/frmmail.h"
#include "mail/newmessage.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "scripteddialogs.h"
#include "typing.h"
#include "windowtest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The main window over a real links.mdb: startup, the record caption, moves and the
// write-back of the code box.
class TestMainStartup : public WindowTest
{
    Q_OBJECT

    std::unique_ptr<frmMain> start(const AppFixture &app)
    {
        // The password in line 3, as an old version wrote it: the start then needs no
        // password store, and none answers outside a desktop session.
        if (!QFile::exists(app.path(QStringLiteral("quillox.ini"))))
            app.writeFile(QStringLiteral("quillox.ini"),
                          "pop.example.invalid\r\nuser\r\nold secret\r\n127.0.0.1:1\r\n"
                          "webmaster@example.com\r\nWeb Master\r\n 60 \r\n 1 \r\n 1 \r\n"
                          " 1 \r\n 1 \r\n 1 \r\n 0 \r\n");
        // A quillox.ini that a test wrote beforehand survives the check above, so the window loads
        // that one. startup() runs before show(), so the first partner is already loaded when the
        // window appears.
        auto window = std::make_unique<frmMain>();
        window->startup();
        window->show();
        return window;
    }

private slots:

    // Qt Test pairs this with captionAtStartup by the _data suffix and runs the test once per row.
    void captionAtStartup_data()
    {
        QTest::addColumn<int>("partners");
        QTest::addColumn<QString>("caption");
        // With no partner the caption is empty, not "Record: 0/0".
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("Record: 1/1");
        QTest::newRow("twelve") << 12 << QStringLiteral("Record: 1/12");
    }
    void captionAtStartup()
    {
        QFETCH(int, partners);
        QFETCH(QString, caption);
        AppFixture app;
        app.addPartners(partners);
        ScriptedDialogs dialogs;
        auto w = start(app);
        QCOMPARE(w->Data1->caption(), caption);
        // The fixture numbers its partners from 1, so the first one has p1 in both its page and
        // its address.
        QCOMPARE(w->text3->text(), partners ? QStringLiteral("http://127.0.0.1/p1.html") : QString());
        QCOMPARE(w->text4->text(), partners ? QStringLiteral("p1@example.com") : QString());
        QCOMPARE(runState().runMode, QStringLiteral("one"));
        // Nothing has been fetched at this point, so there is neither a page to check nor a
        // request to stop.
        QVERIFY(!w->cmdCheck->isEnabled());
        QVERIFY(!w->cmdStop->isEnabled());
        QVERIFY(!w->Command6[3]->isEnabled());
        QVERIFY(dialogs.messages().isEmpty());
    }

    void settingsSetTheLoggingMarks()
    {
        AppFixture app;
        AppSettings settings;
        settings.connectionTimeout = 30;
        settings.logFoundLinks = 1;
        settings.logTimeStamp = 1;
        // This has to come before start(), which writes its own settings only when no quillox.ini
        // exists. The 30 compared below, against the 60 in those default lines, shows which
        // settings were loaded.
        app.writeSettings(settings);
        ScriptedDialogs dialogs;
        auto w = start(app);
        QCOMPARE(appSettings().connectionTimeout, qint16(30));
        // Only logFoundLinks and logTimeStamp were set, so the other three marks must stay off.
        // Testing both states catches a mark that is tied to the wrong setting.
        QVERIFY(!w->mnuunfound->isChecked());
        QVERIFY(w->mnuFound->isChecked());
        QVERIFY(!w->mnuMailstatus->isChecked());
        QVERIFY(!w->mnuDatestamp->isChecked());
        QVERIFY(w->mnuTimestamp->isChecked());
    }

    void missingDatabaseStartsEmpty()
    {
        // The argument false leaves the fixture without a database.
        AppFixture app(false);
        ScriptedDialogs dialogs;
        auto w = start(app);
        // Positions count from 0, and -1 means that the cursor stands on no partner.
        QCOMPARE(w->partners->position(), -1);
        QCOMPARE(w->text3->text(), QString());
        QVERIFY(runState().mailHeader.isEmpty());
    }

    // A links.mdb that is no database: the start stays silent and empty; the first
    // command that needs the database says why, once, naming the file.
    void brokenDatabaseIsToldOnce_data()
    {
        // Holds the object name of the command that touches the database first. Each row starts
        // with a different one, since the message must come from whichever command is first.
        QTest::addColumn<QString>("first");
        QTest::newRow("Edit database") << "mnuEditDatabase";
        QTest::newRow("Goto URL") << "mnuGotoUrl";
        QTest::newRow("Customize") << "mnuCustomize";
        QTest::newRow("Send mail") << "mnusend";
        QTest::newRow("Refresh DB") << "Command10";
    }
    void brokenDatabaseIsToldOnce()
    {
        QFETCH(QString, first);
        AppFixture app(false);
        // 28 bytes repeated 500 times give 14000 bytes of text. The file must have content,
        // because SQLite accepts an empty file as a new, empty database and would report nothing.
        app.writeFile(QStringLiteral("links.mdb"), QByteArray("These are not the partners.\n").repeated(500));
        ScriptedDialogs dialogs;
        auto w = start(app);
        QVERIFY(dialogs.messages().isEmpty());
        QCOMPARE(w->partners->position(), -1);

        // Looks a command up by object name, first among the actions and then among the push
        // buttons, so the rows can mix menu entries and buttons. The name must belong to one of
        // the two.
        const auto command = [&w](const QString &name) {
            if (auto *entry = w->findChild<QAction *>(name))
                entry->trigger();
            else
                QTest::mouseClick(w->findChild<QPushButton *>(name), Qt::LeftButton);
        };
        command(first);
        // The message shows the path with the platform's own separators, so the expected text has
        // to be converted in the same way.
        const QString why
            = QStringLiteral("The partner database \"%1\" cannot be opened: file is not a database.")
                  .arg(QDir::toNativeSeparators(app.databasePath()));
        // value(0) yields an empty string when no message came, so the comparison fails with a
        // readable difference instead of an out-of-range access.
        QCOMPARE(dialogs.messages().value(0), why);
        QCOMPARE(dialogs.asked.value(0).icon, QMessageBox::Warning);
        // Two further commands that need the database must not repeat the message. This also
        // covers the rows in which one of them was already the first command.
        command(QStringLiteral("Command10"));
        command(QStringLiteral("mnuGotoUrl"));
        // Counts this exact text only, so other messages the commands may raise do not matter
        // here.
        QCOMPARE(dialogs.messages().count(why), 1);
        if (NewMessage *composer = NewMessage::current())
            composer->close();
        // The composer and these two windows are reached through static functions, not through w,
        // so they are ended here. Otherwise an instance opened by one row could carry over into
        // the next.
        frmlinks::discard();
        frmmail::discard();
    }

    // A partner typed into the editor over such a file is never dropped without a word:
    // "&Save" says why it cannot store it, and the boxes keep what was typed.
    void brokenDatabaseRefusesASaveAloud()
    {
        AppFixture app(false);
        app.writeFile(QStringLiteral("links.mdb"), QByteArray("These are not the partners.\n").repeated(500));
        ScriptedDialogs dialogs;
        auto w = start(app);
        w->findChild<QAction *>(QStringLiteral("mnuEditDatabase"))->trigger();
        // Opening the editor is the first command that needs the database, so the one-time message
        // is used up before anything is typed.
        QCOMPARE(dialogs.messages().size(), 1);
        frmlinks *editor = frmlinks::instance(false);
        QVERIFY(editor);
        editor->cmdAdd->click();
        typeInto(editor->lineField(0), QStringLiteral("http://partner.example/links.html"));
        typeInto(editor->lineField(1), QStringLiteral("webmaster@partner.example"));
        typeInto(editor->lineField(3), QStringLiteral("Partner"));
        typeInto(editor->codeField(), QStringLiteral("<a href=\"http://our.example/\">Us</a>"));
        editor->cmdUpdate->click();
        QCOMPARE(dialogs.messages().size(), 2);
        // A save repeats the full reason although it was told before. The once-only rule of
        // brokenDatabaseIsToldOnce holds for opening commands, not for a save that would lose
        // typing.
        QCOMPARE(dialogs.messages().at(1), dialogs.messages().at(0));
        QCOMPARE(editor->lineField(0)->text(), QStringLiteral("http://partner.example/links.html"));
        QCOMPARE(editor->codeField()->exactText(), QStringLiteral("<a href=\"http://our.example/\">Us</a>"));
        // Closing still tries to store the typing, and says it could not.
        editor->cmdClose->click();
        QCOMPARE(dialogs.messages().size(), 3);
        // On closing, the same reason arrives through the data error path, which puts its own
        // prefix in front.
        QCOMPARE(dialogs.messages().at(2),
                 QStringLiteral("Data error event hit err:") + dialogs.messages().at(0));
        frmlinks::discard();
    }

    void loadsTheFirstTemplate()
    {
        AppFixture app;
        // The table is emptied first so that H1 is certain to be the first row. With two rows
        // present, loading the last one instead would show up as H2 and F2.
        app.exec("delete from mail");
        app.exec("insert into mail (header, footer) values ('H1', 'F1'), ('H2', 'F2')");
        ScriptedDialogs dialogs;
        auto w = start(app);
        QCOMPARE(runState().mailHeader, QStringLiteral("H1"));
        QCOMPARE(runState().mailFooter, QStringLiteral("F1"));
    }

    void navigatorMoves()
    {
        AppFixture app;
        app.addPartners(3);
        ScriptedDialogs dialogs;
        auto w = start(app);
        QTest::mouseClick(w->Data1->nextButton(), Qt::LeftButton);
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 2/3"));
        QCOMPARE(w->text5->text(), QStringLiteral("Partner 2"));
        QTest::mouseClick(w->Data1->lastButton(), Qt::LeftButton);
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 3/3"));
        // The navigator's own next button on the last partner stays there.
        QTest::mouseClick(w->Data1->nextButton(), Qt::LeftButton);
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 3/3"));
        // The user's click past the end leaves the flag at 0. Only a move by the program raises
        // it, as moveByTheProgramPastTheEnd shows.
        QCOMPARE(runState().endOfSetReached, qint16(0));
        QTest::mouseClick(w->Data1->firstButton(), Qt::LeftButton);
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 1/3"));
    }

    void moveByTheProgramPastTheEnd()
    {
        AppFixture app;
        app.addPartners(2);
        ScriptedDialogs dialogs;
        auto w = start(app);
        w->partners->moveLast();
        // The status text and the enabled button are planted so that clearing them becomes
        // visible; on a fresh window the checks at the end would pass without any reaction.
        w->rtf->setText(QStringLiteral("busy"));
        w->cmdCheck->setEnabled(true);
        w->partners->moveNext();
        // The cursor stood on the last of two partners, position 1. moveNext() finds nothing
        // behind it, raises the flag and leaves position and caption where they were.
        QCOMPARE(runState().endOfSetReached, qint16(1));
        QCOMPARE(w->partners->position(), 1);
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 2/2"));
        // Polled, so the test also passes when the line is emptied only once events have run.
        QTRY_COMPARE(w->rtf->text(), QString());
        QVERIFY(!w->cmdCheck->isEnabled());
    }

    void codeBoxWrittenBackWhenLeaving()
    {
        AppFixture app;
        // The CR LF inside the code must come back unchanged, which is why the box is compared
        // through exactText().
        app.addPartner({{"page", "a"}, {"code", "old\r\ncode"}});
        app.addPartner({{"page", "b"}, {"code", "kept"}});
        ScriptedDialogs dialogs;
        auto w = start(app);
        QCOMPARE(w->Text2->exactText(), QStringLiteral("old\r\ncode"));
        w->Text2->setFocus();
        // With everything selected the typing replaces the old code; without it the new text would
        // be inserted into the old.
        w->Text2->selectAll();
        QTest::keyClicks(w->Text2, "<a href=\"x\">new</a>");
        QTest::mouseClick(w->Data1->nextButton(), Qt::LeftButton);
        // Read from the database and not from the window, since the point is that moving on stored
        // the edit under partner a and not under b.
        QCOMPARE(app.rows("select code from links where page='a'").value(0).value("code").toString(),
                 QStringLiteral("<a href=\"x\">new</a>"));
        QCOMPARE(w->Text2->exactText(), QStringLiteral("kept"));
        // Browsing back and forth rewrites nothing.
        QTest::mouseClick(w->Data1->previousButton(), Qt::LeftButton);
        QTest::mouseClick(w->Data1->nextButton(), Qt::LeftButton);
        QCOMPARE(app.rows("select code from links where page='b'").value(0).value("code").toString(),
                 QStringLiteral("kept"));
    }

    void refusedCodeEditIsReported()
    {
        AppFixture app;
        app.addPartners(2);
        // SQLite runs this trigger before every update of links and aborts the statement with the
        // given text. Inserts are not affected, only the write-back of an edit.
        app.exec("create trigger refuse before update on links "
                 "begin select raise(abort, 'no writes here'); end");
        ScriptedDialogs dialogs;
        auto w = start(app);
        w->Text2->setFocus();
        QTest::keyClicks(w->Text2, "typed");
        QTest::mouseClick(w->Data1->nextButton(), Qt::LeftButton);
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages().first().startsWith(QStringLiteral("Data error event hit err:")));
        QVERIFY(dialogs.messages().first().contains(QStringLiteral("no writes here")));
        // The refused edit does not hold the user back: the move to the second partner still takes
        // place.
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 2/2"));
    }

    void refreshAfterANarrowedSelection()
    {
        AppFixture app;
        app.addPartner({{"page", "a"}, {"done", "P"}});
        app.addPartner({{"page", "b"}, {"done", "CC"}});
        app.addPartner({{"page", "c"}, {"done", "P"}});
        ScriptedDialogs dialogs;
        auto w = start(app);
        // Two of the three partners have P, so the narrowed caption reads 1/2. The query is set
        // first and reread() then fetches the rows for it.
        w->partners->setQuery(QString::fromLatin1(Queries::pendingLinks));
        w->partners->reread();
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 1/2"));
        QTest::mouseClick(w->Command10, Qt::LeftButton);
        // Command10 goes back to all partners and to the first of them, whatever selection was in
        // force.
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 1/3"));
        QCOMPARE(w->text3->text(), QStringLiteral("a"));
    }

    // "&Use" in the partner editor hands its partner over: the main window stands on
    // that partner afterwards, so the next verdict lands on it.
    void editorUseHandsOverThePartner()
    {
        AppFixture app;
        app.addPartners(3);
        // This partner gets rowid 4 and is part of the pending selection the main window is
        // narrowed to below.
        app.addPartner({{"page", "pending"}, {"done", "P"}});
        ScriptedDialogs dialogs;
        auto w = start(app);
        w->partners->setQuery(QString::fromLatin1(Queries::pendingLinks));
        w->partners->reread();
        frmlinks *editor = frmlinks::showEditor();
        QVERIFY(editor);
        // moveTo() counts from 0, so 2 is the third partner, with rowid 3 and page p3.html.
        editor->datPrimaryRS->moveTo(2);
        editor->Command1->click();
        QCOMPARE(w->text3->text(), QStringLiteral("http://127.0.0.1/p3.html"));
        QCOMPARE(w->partners->currentRowId(), qint64(3));
        QVERIFY(w->markPartner(QStringLiteral("CC"), QStringLiteral(" ; ")));
        QCOMPARE(app.rows("select done from links where rowid=3").value(0).value("done").toString(),
                 QStringLiteral("CC"));
        // The pending partner must keep its P. A verdict written to the row held before the
        // hand-over would turn it into CC.
        QCOMPARE(app.rows("select done from links where rowid=4").value(0).value("done").toString(),
                 QStringLiteral("P"));
    }

    void markingRecordsTheVerdict()
    {
        AppFixture app;
        app.addPartners(2);
        ScriptedDialogs dialogs;
        auto w = start(app);
        QVERIFY(w->markPartner(QStringLiteral("CC"), QStringLiteral(" ; ")));
        // Polled because the confirmation may reach the status line only after events have run.
        QTRY_COMPARE(w->rtf->text(), QStringLiteral("Database updated...."));
        const QVariantMap row = app.rows("select done, datechecked from links where rowid=1").value(0);
        QCOMPARE(row.value("done").toString(), QStringLiteral("CC"));
        // The stamp is 10 characters, the separator passed to markPartner() with 3, and 8 more: 10
        // + 3 + 8 = 21. The separator therefore starts at index 10, which the next line checks.
        QCOMPARE(row.value("datechecked").toString().size(), 21);
        QCOMPARE(row.value("datechecked").toString().mid(10, 3), QStringLiteral(" ; "));
    }
};

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestMainStartup)
#include "test_mainstartup.moc"
