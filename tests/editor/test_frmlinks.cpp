/*
 * Drives the partner editor through its own buttons, menus and boxes and then checks both what it
 * shows and what a separate query finds in the database. Most tests fill an AppFixture first and
 * open the editor on it afterwards, since the editor reads its records on opening. Message boxes
 * and file dialogs are answered by ScriptedDialogs, which also records what was asked, and
 * EditTestHost stands in for the main window where partners are handed over. Calls that block,
 * such as editField() and a long import, are watched by timers started beforehand.
 */
#include "base/runstate.h"
#include "store/linkdatabase.h"
#include "ui/exacttextedit.h"
#include "ui/recordnavigator.h"
#include "ui/windowtools.h"
#include "editor/frmlinks.h"
#include "editor/importprogress.h"
#include "appfixture.h"
#include "edittesthost.h"
#include "scripteddialogs.h"
#include "typing.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The partner editor driven as a user drives it, on a real links.mdb.
class TestFrmLinks : public WindowTest
{
    Q_OBJECT

    static void addFull(const AppFixture &app, const QString &page, const QVariant &done = "N")
    {
        app.addPartner({{"page", page},
                        {"email", page + "@example.com"},
                        {"name", "Name " + page},
                        {"code", "<a>" + page + "</a>"},
                        {"done", done},
                        {"datechecked", ""}});
    }

    // The database path has to be in the run state before the editor is created, as
    // openAtStartup() takes no argument. instance(false) then hands back that editor without
    // making another; it gives null once the editor is gone.
    static frmlinks *openEditor(const AppFixture &app)
    {
        runState().databasePath = app.databasePath();
        frmlinks::openAtStartup();
        return frmlinks::instance(false);
    }

    // Row id order is the order of adding, so an index into this list is the row id minus one as
    // long as no partner was deleted.
    static QList<QVariantMap> partners(const AppFixture &app)
    {
        return app.rows("select page, email, name, code, done, datechecked from links order by rowid");
    }

    // Fills the four boxes that "&Save" requires.
    static void typePartner(frmlinks *w, const QString &page, const QString &email, const QString &name,
                            const QString &code)
    {
        // Box 2 holds the code and is reached through codeField(), as it keeps its text exactly
        // and is no line edit; that is why the line field indexes go 0, 1, 3.
        typeInto(w->lineField(0), page);
        typeInto(w->lineField(1), email);
        typeInto(w->lineField(3), name);
        typeInto(w->codeField(), code);
    }

private slots:
    void loadShowsFirstRecordAndChoices()
    {
        AppFixture app;
        app.addPartners(10);
        frmlinks *w = openEditor(app);
        // Opening at startup only loads the editor. It stays hidden until showEditor() or
        // editField() brings it up.
        QVERIFY(!w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Code and Links"));
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 1/10"));
        QCOMPARE(w->lineField(0)->text(), QStringLiteral("http://127.0.0.1/p1.html"));
        QCOMPARE(w->Combo1->count(), 4);
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("Link"));
        // The boxes can also be found by object name, with the index in parentheses as part of the
        // name.
        QCOMPARE(w->findChild<QWidget *>("txtFields(2)"), w->txtFields[2]);
        // These limits hold for typing. A stored page can be longer, and longImportedPageIsNotCut
        // checks that it survives.
        QCOMPARE(w->lineField(0)->maxLength(), 150);
        QCOMPARE(w->lineField(1)->maxLength(), 50);
        QCOMPARE(w->lineField(3)->maxLength(), 50);
        w->navigator->nextButton()->click();
        w->navigator->nextButton()->click();
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 3/10"));
        // Loading and moving must leave the pointer as it was, or the window would look busy for
        // good.
        QVERIFY(!isBusyPointer());
    }

    void emptyTableAtLoad()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        frmlinks *w = openEditor(app);
        // At load an empty table gives a blank caption, unlike a search without result, which
        // shows "Record: 0/0". The list of search fields is empty then as well.
        QCOMPARE(w->navigator->caption(), QStringLiteral(" "));
        QCOMPARE(w->Combo1->count(), 0);
        QVERIFY(w->Option1->isChecked());
        w->cmdAdd->click();
        typePartner(w, "p", "e", "n", "c");
        w->cmdUpdate->click();
        // With all four boxes filled, the first partner of an empty table is saved without a
        // question or a complaint.
        QCOMPARE(dialogs.messages(), QStringList{});
        QCOMPARE(partners(app).size(), 1);
        QCOMPARE(partners(app).value(0).value("done").toString(), QStringLiteral("N"));
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 1/1"));
    }

    void statusMapping_data()
    {
        QTest::addColumn<QVariant>("done");
        // This column holds the object name of a radio button, by which the test looks it up.
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("saved");
        QTest::newRow("N") << QVariant("N") << "Option1"
                           << "N";
        QTest::newRow("CM") << QVariant("CM") << "Option2"
                            << "CM";
        QTest::newRow("CC") << QVariant("CC") << "Option3"
                            << "CC";
        QTest::newRow("P") << QVariant("P") << "Option4"
                           << "P";
        QTest::newRow("lower n") << QVariant("n") << "Option1"
                                 << "N";
        // The codes are compared exactly, in case and in length. "Cm" is none of them, so the
        // editor shows the first option, and the next save replaces the stored value with N.
        QTest::newRow("mixed Cm") << QVariant("Cm") << "Option1"
                                  << "N";
        QTest::newRow("blank after code") << QVariant("CC ") << "Option1"
                                          << "N";
        QTest::newRow("empty") << QVariant("") << "Option1"
                               << "N";
        // A status that was never set is shown like N and becomes N on saving.
        QTest::newRow("null") << QVariant() << "Option1"
                              << "N";
    }
    void statusMapping()
    {
        QFETCH(QVariant, done);
        QFETCH(QString, option);
        QFETCH(QString, saved);
        AppFixture app;
        // The first record checks Option3, so Option1 on the second can only come from the move
        // and not from a default left standing.
        addFull(app, "a", "CC");
        addFull(app, "b", done);
        frmlinks *w = openEditor(app);
        w->navigator->nextButton()->click();
        QVERIFY(w->findChild<QRadioButton *>(option)->isChecked());
        // Nothing was edited, yet the save writes the status: that is how "Cm" or NULL turns into
        // N.
        w->cmdUpdate->click();
        QCOMPARE(partners(app).value(1).value("done").toString(), saved);
        // The save must reach the current record alone; the neighbour keeps its CC.
        QCOMPARE(partners(app).value(0).value("done").toString(), QStringLiteral("CC"));
    }

    void statusIsWrittenOnlyBySave()
    {
        AppFixture app;
        addFull(app, "a", "CC");
        addFull(app, "b", "P");
        frmlinks *w = openEditor(app);
        // The option is changed together with a bound box. Moving on stores the box but drops the
        // option, since the status is not bound to the record.
        w->Option4->setChecked(true);
        typeInto(w->lineField(3), "Renamed");
        w->navigator->nextButton()->click();
        QCOMPARE(partners(app).value(0).value("done").toString(), QStringLiteral("CC"));
        QCOMPARE(partners(app).value(0).value("name").toString(), QStringLiteral("Renamed"));
        // Coming back sets the options from the stored CC again, so the P chosen before does not
        // linger.
        w->navigator->previousButton()->click();
        QVERIFY(w->Option3->isChecked());
        w->Option2->setChecked(true);
        w->cmdUpdate->click();
        QCOMPARE(partners(app).value(0).value("done").toString(), QStringLiteral("CM"));
        // Saving keeps the editor on its record.
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 1/2"));
    }

    void saveChecksEveryBox_data()
    {
        // The number is the index of the box, with 4 standing for the date box, which is not one
        // of the four required ones.
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("page empty") << 0 << "" << true;
        QTest::newRow("email empty") << 1 << "" << true;
        QTest::newRow("code empty") << 2 << "" << true;
        QTest::newRow("name empty") << 3 << "" << true;
        // Only an empty box is refused. Blanks count as text and are stored as typed.
        QTest::newRow("page blanks") << 0 << "   " << false;
        QTest::newRow("code blanks") << 2 << " " << false;
        // The date may be empty; the check covers page, e-mail, code and name.
        QTest::newRow("date empty") << 4 << "" << false;
    }
    void saveChecksEveryBox()
    {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        AppFixture app;
        app.addPartner({{"page", "a"},
                        {"email", "e"},
                        {"name", "n"},
                        {"code", "c"},
                        {"done", "P"},
                        {"datechecked", "03-14-2001 ; 10:22:05"}});
        ScriptedDialogs dialogs;
        frmlinks *w = openEditor(app);
        // The stored status is P, so CC in the table tells that the save went through and P that
        // it was refused as a whole.
        w->Option3->setChecked(true);
        if (box == 2)
            typeInto(w->codeField(), text);
        else
            typeInto(box == 4 ? w->Text1 : w->lineField(box), text);
        w->cmdUpdate->click();
        const QVariantMap row = partners(app).value(0);
        if (refused) {
            QCOMPARE(dialogs.messages(), QStringList{"No box can be left blank!"});
            QCOMPARE(row.value("done").toString(), QStringLiteral("P"));
            // A refused save leaves the boxes as they are: the emptied one stays empty and is not
            // refilled from the record.
            QCOMPARE(w->codeField()->exactText(), box == 2 ? text : QStringLiteral("c"));
        } else {
            QCOMPARE(dialogs.messages(), QStringList{});
            QCOMPARE(row.value("done").toString(), QStringLiteral("CC"));
            // The order follows the box indexes, in which code comes before name; it differs from
            // the column order in the table.
            const char *column[] = {"page", "email", "code", "name", "datechecked"};
            QCOMPARE(row.value(column[box]).toString(), text);
        }
    }

    void addNewLink_data()
    {
        QTest::addColumn<bool>("sameCode");
        QTest::newRow("use same code") << true;
        QTest::newRow("fresh code") << false;
    }
    void addNewLink()
    {
        QFETCH(bool, sameCode);
        AppFixture app;
        addFull(app, "a", "CC");
        frmlinks *w = openEditor(app);
        w->Check1->setChecked(sameCode);
        // The code is typed but not saved, so the test shows that the text carried over is the one
        // in the box and not the stored one.
        typeInto(w->codeField(), "unsaved code");
        w->cmdAdd->click();
        QVERIFY(w->isAddingRecord());
        // A new record starts as N although the record left was CC.
        QVERIFY(w->Option1->isChecked());
        QCOMPARE(w->lineField(0)->text(), QString());
        QCOMPARE(w->codeField()->exactText(), sameCode ? QStringLiteral("unsaved code") : QString());
        // Starting the new record stored the edit of the record left.
        QCOMPARE(partners(app).value(0).value("code").toString(), QStringLiteral("unsaved code"));
        typeInto(w->lineField(0), "new");
        typeInto(w->lineField(1), "new@example.com");
        typeInto(w->lineField(3), "New");
        if (!sameCode)
            typeInto(w->codeField(), "typed");
        w->cmdUpdate->click();
        QVERIFY(!w->isAddingRecord());
        const QVariantMap row = partners(app).value(1);
        QCOMPARE(row.value("page").toString(), QStringLiteral("new"));
        QCOMPARE(row.value("code").toString(),
                 sameCode ? QStringLiteral("unsaved code") : QStringLiteral("typed"));
        QCOMPARE(row.value("done").toString(), QStringLiteral("N"));
        // The date box was never typed into, so its column stays NULL instead of becoming an empty
        // string.
        QCOMPARE(row.value("datechecked"), QVariant());
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 2/2"));
    }

    // Text typed while no record is current belongs to the record "Add New link" starts;
    // a code typed then wins over the one "Use same code for new record" keeps.
    void addNewLinkKeepsWhatWasTyped_data()
    {
        // Both ways lead to the same state: the boxes can be typed into while no record is there
        // to take the text.
        QTest::addColumn<bool>("emptyTable"); // or a search that found nothing
        QTest::addColumn<bool>("sameCode");
        QTest::newRow("empty table") << true << false;
        QTest::newRow("empty table, same code ticked") << true << true;
        QTest::newRow("search found nothing") << false << false;
    }
    void addNewLinkKeepsWhatWasTyped()
    {
        QFETCH(bool, emptyTable);
        QFETCH(bool, sameCode);
        AppFixture app;
        if (!emptyTable)
            addFull(app, "a");
        ScriptedDialogs dialogs;
        frmlinks *w = openEditor(app);
        if (!emptyTable) {
            // No page contains "zzz", so the selection is empty although the table is not.
            w->Text2->setText("zzz");
            w->Command3->click();
            QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 0/0"));
        }
        w->Check1->setChecked(sameCode);
        // This typing comes before the new record exists. It has to outlast the start of that
        // record, which otherwise empties the boxes.
        typePartner(w, "typed page", "typed@example.com", "Typed", "typed code");
        w->cmdAdd->click();
        QCOMPARE(dialogs.messages(), QStringList{});
        QVERIFY(w->isAddingRecord());
        QCOMPARE(w->lineField(0)->text(), QStringLiteral("typed page"));
        QCOMPARE(w->lineField(1)->text(), QStringLiteral("typed@example.com"));
        QCOMPARE(w->lineField(3)->text(), QStringLiteral("Typed"));
        // With "same code" ticked the kept code and the typed one compete; the typed one has to
        // win.
        QCOMPARE(w->codeField()->exactText(), QStringLiteral("typed code"));
        w->cmdUpdate->click();
        QCOMPARE(dialogs.messages(), QStringList{});
        // The row to look at is the first one in an empty table and the second one beside the
        // partner that the search did not find.
        const QVariantMap row = partners(app).value(emptyTable ? 0 : 1);
        QCOMPARE(row.value("page").toString(), QStringLiteral("typed page"));
        QCOMPARE(row.value("email").toString(), QStringLiteral("typed@example.com"));
        QCOMPARE(row.value("name").toString(), QStringLiteral("Typed"));
        QCOMPARE(row.value("code").toString(), QStringLiteral("typed code"));
        QCOMPARE(row.value("done").toString(), QStringLiteral("N"));
    }

    void newRecordLeftStoresOnlyWhatWasTyped()
    {
        AppFixture app;
        addFull(app, "a");
        frmlinks *w = openEditor(app);
        // A new record left without typing is dropped, so clicking "Add" by mistake adds no empty
        // partner.
        w->cmdAdd->click();
        w->navigator->firstButton()->click();
        QCOMPARE(partners(app).size(), 1);
        w->Check1->setChecked(true);
        w->cmdAdd->click();
        w->navigator->firstButton()->click();
        QCOMPARE(partners(app).size(), 1); // a kept code alone is no partner
        // The check box is still ticked, so the code of partner "a" is kept again. This time a
        // typed page makes the record worth storing, and the code goes with it.
        w->cmdAdd->click();
        typeInto(w->lineField(0), "typed page");
        w->navigator->firstButton()->click();
        QCOMPARE(partners(app).size(), 2);
        QCOMPARE(partners(app).value(1).value("page").toString(), QStringLiteral("typed page"));
        QCOMPARE(partners(app).value(1).value("code").toString(), QStringLiteral("<a>a</a>"));
        // Leaving by the navigator does not write the status; it stays NULL until the partner is
        // saved.
        QCOMPARE(partners(app).value(1).value("done"), QVariant());
        QVERIFY(!w->isAddingRecord());
    }

    void longImportedPageIsNotCut()
    {
        AppFixture app;
        // The page is 19 + 200 = 219 characters long, which is 69 more than the box can show.
        const QString longPage = "http://example.com/" + QString(200, 'x');
        app.addPartner({{"page", longPage}, {"email", "e"}});
        addFull(app, "b");
        // The host outlives the clicks below, as the editor calls it through the address given to
        // setHost().
        EditTestHost host(app.databasePath());
        frmlinks::setHost(&host);
        frmlinks *w = openEditor(app);
        QCOMPARE(w->lineField(0)->text().size(), 150);
        // Leaving the record must not write the shortened text of the box back, because the user
        // never edited it.
        w->navigator->nextButton()->click();
        w->navigator->previousButton()->click();
        QCOMPARE(partners(app).value(0).value("page").toString(), longPage);
        w->Command1->click(); // "&Use" hands over the whole page
        QCOMPARE(host.text3.text(), longPage);
        QCOMPARE(partners(app).value(0).value("page").toString(), longPage);
    }

    void deleteRecord_data()
    {
        QTest::addColumn<int>("count");
        // The position counts from 0, so it is also the number of clicks on "next" that lead
        // there.
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("caption");
        // With a, b and c, deleting b shows its successor c, now record 2 of 2. Deleting the last
        // one has no successor and falls back to b.
        QTest::newRow("middle") << 3 << 1 << "c"
                                << "Record: 2/2";
        QTest::newRow("last") << 3 << 2 << "b"
                              << "Record: 2/2";
        // After the only partner is deleted, the boxes are empty and the caption counts 0/0.
        QTest::newRow("only") << 1 << 0 << ""
                              << "Record: 0/0";
    }
    void deleteRecord()
    {
        QFETCH(int, count);
        QFETCH(int, at);
        QFETCH(QString, shown);
        QFETCH(QString, caption);
        AppFixture app;
        for (int i = 0; i < count; ++i)
            addFull(app, QString(QChar('a' + i)));
        ScriptedDialogs dialogs;
        frmlinks *w = openEditor(app);
        for (int i = 0; i < at; ++i)
            w->navigator->nextButton()->click();
        // The edit is left pending, so the delete has to discard it instead of storing it first or
        // carrying it to the next record.
        typeInto(w->lineField(3), "edit of the deleted record");
        // The answers are used up in order: No and Cancel must both keep the partner, and only the
        // third click deletes.
        dialogs.answers << QMessageBox::No << QMessageBox::Cancel << QMessageBox::Yes;
        w->cmdDelete->click();
        w->cmdDelete->click();
        QCOMPARE(partners(app).size(), count);
        w->cmdDelete->click();
        QCOMPARE(dialogs.asked.value(0).buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(dialogs.messages().value(0), QStringLiteral("Are you sure you want to delete this record?"));
        QCOMPARE(partners(app).size(), count - 1);
        QCOMPARE(w->lineField(0)->text(), shown);
        QCOMPARE(w->navigator->caption(), caption);
        // Moving stores whatever is pending. If the edit had stuck to the record shown after the
        // delete, its name would no longer begin with "Name ".
        w->navigator->firstButton()->click();
        for (const QVariantMap &row : partners(app))
            QVERIFY(row.value("name").toString().startsWith("Name "));
        QVERIFY(!isBusyPointer());
    }

    void deleteDropsAnUnsavedNewRecord()
    {
        AppFixture app;
        addFull(app, "a");
        ScriptedDialogs dialogs;
        dialogs.answers << QMessageBox::Yes;
        frmlinks *w = openEditor(app);
        w->cmdAdd->click();
        typeInto(w->lineField(0), "new");
        // The new record is in no table yet, so confirming only gives it up: the one stored
        // partner remains and is shown again.
        w->cmdDelete->click();
        QCOMPARE(partners(app).size(), 1);
        QCOMPARE(w->lineField(0)->text(), QStringLiteral("a"));
    }

    void closes_data()
    {
        QTest::addColumn<QString>("how");
        // Only the close button of an editor opened on its own makes the main window read its
        // partners again; the menu, the close box and a call from the main window do not.
        QTest::addColumn<int>("requeries");
        QTest::newRow("close button after Edit database") << "button" << 1;
        QTest::newRow("close button after Edit field") << "button-edit-field" << 0;
        QTest::newRow("file menu close") << "menu" << 0;
        QTest::newRow("close box") << "box" << 0;
    }
    void closes()
    {
        QFETCH(QString, how);
        QFETCH(int, requeries);
        AppFixture app;
        addFull(app, "a");
        addFull(app, "b");
        EditTestHost host(app.databasePath());
        frmlinks::setHost(&host);
        frmlinks *w = openEditor(app);
        if (how == "button-edit-field") {
            // -1 is neither of the flag's two states, so a timer that never ran would show up in
            // the comparison.
            int flagInside = -1;
            // editField() does not return until the editor is closed, so the steps inside it are
            // queued first and run from its event loop.
            QTimer::singleShot(0, [&] {
                frmlinks *open = frmlinks::instance(false);
                QVERIFY(open->isVisible());
                QCOMPARE(open->windowModality(), Qt::ApplicationModal);
                flagInside = runState().editFromMainWindow;
                open->cmdClose->click();
            });
            frmlinks::editField({"b", "b@example.com", "Name b", "<a>b</a>"}, 2);
            // The flag is set only while the editor is open for the main window. It must be back
            // to 0 afterwards, or the next close button would skip the requery.
            QCOMPARE(flagInside, 1);
            QCOMPARE(runState().editFromMainWindow, qint16(0));
        } else {
            frmlinks::showEditor();
            QVERIFY(w->isVisible());
            // The edit is on the second record and is not saved by hand, so each way of closing
            // has to store it.
            w->navigator->nextButton()->click();
            typeInto(w->lineField(3), "closing edit");
            if (how == "button")
                w->cmdClose->click();
            else if (how == "menu")
                w->mnuExit->trigger();
            else
                w->close();
            QCOMPARE(partners(app).value(1).value("name").toString(), QStringLiteral("closing edit"));
        }
        // The editor is destroyed by a deferred delete after closing. Letting events run and
        // delivering those deletes now makes sure that instance(false) can be checked.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmlinks::instance(false));
        QCOMPARE(host.requeries, requeries);
        // The requery puts the main window's cursor on its first partner, and the bound label
        // follows, although the editor stood on the second.
        if (requeries)
            QCOMPARE(host.text5.text(), QStringLiteral("Name a"));
        // The next opening loads the full list afresh, at its first record.
        frmlinks *again = frmlinks::showEditor();
        QCOMPARE(again->navigator->caption(), QStringLiteral("Record: 1/2"));
        QVERIFY(!isBusyPointer());
    }

    void useHandsOverThePartner()
    {
        AppFixture app;
        addFull(app, "a");
        addFull(app, "b");
        addFull(app, "c");
        EditTestHost host(app.databasePath());
        // None of the three partners has status P, so the main window's selection does not contain
        // the one handed over. It has to switch to the full list before it can stand on it.
        host.data1.setQuery("Select * from links  where [done]='P'");
        host.data1.reread();
        frmlinks::setHost(&host);
        frmlinks *w = openEditor(app);
        frmlinks::showEditor();
        w->navigator->lastButton()->click();
        // The code is still unsaved when "Use" is clicked. The click has to store it and hand over
        // the edited text, as checked in both places below.
        typeInto(w->codeField(), "edited code");
        w->Command1->click();
        QCOMPARE(host.text3.text(), QStringLiteral("c"));
        QCOMPARE(host.text4.text(), QStringLiteral("c@example.com"));
        QCOMPARE(host.text5.text(), QStringLiteral("Name c"));
        QCOMPARE(host.Text2.text(), QStringLiteral("edited code"));
        // The main window stands on the same row as the editor, so later edits there go to the
        // right partner.
        QCOMPARE(host.data1.currentRowId(), qint64(3));
        // The host changes its own record source for this; the editor does not ask for a requery.
        QCOMPARE(host.requeries, 0);
        QCOMPARE(partners(app).value(2).value("code").toString(), QStringLiteral("edited code"));
        // The handed-over texts are shown, not typed: leaving stores nothing.
        host.data1.moveFirst();
        QCOMPARE(partners(app).value(2).value("code").toString(), QStringLiteral("edited code"));
        // The first partner is untouched as well: the code shown for the third one was not written
        // into the record the cursor moved to.
        QCOMPARE(partners(app).value(0).value("code").toString(), QStringLiteral("<a>a</a>"));
    }

    void useOfANewPartner()
    {
        AppFixture app;
        addFull(app, "a");
        EditTestHost host(app.databasePath());
        frmlinks::setHost(&host);
        frmlinks *w = openEditor(app);
        w->cmdAdd->click();
        // The record is new and only has a page. "Use" stores it first, without the check for
        // empty boxes that a save makes, because the main window needs a row to stand on.
        typeInto(w->lineField(0), "fresh");
        w->Command1->click();
        QCOMPARE(partners(app).size(), 2);
        // The host read its list before this partner existed, so it has to read again to find row
        // 2.
        QCOMPARE(host.data1.currentRowId(), qint64(2));
        QCOMPARE(host.text3.text(), QStringLiteral("fresh"));
    }

    void editFieldStandsOnTheMainWindowsPartner()
    {
        AppFixture app;
        // Two partners share a page and have row ids 1 and 3, so the page alone cannot tell which
        // one is meant.
        addFull(app, "dup");
        addFull(app, "other");
        addFull(app, "dup");
        app.addPartner({{"page", "o'neil"}, {"email", "q"}});
        ScriptedDialogs dialogs;
        frmlinks *w = openEditor(app);
        QString caption;
        // Queued before the blocking call below; by the time it runs, the editor has been
        // positioned and filled.
        QTimer::singleShot(0, [&] {
            caption = w->navigator->caption();
            w->navigator->firstButton()->click(); // leaving stores the filled boxes
            w->close();
        });
        // The texts differ from the stored ones on purpose: they are what the main window shows at
        // that moment, and the editor takes them over as pending edits of row 3.
        frmlinks::editField({"dup", "new@example.com", "New name", "new code"}, 3);
        // The editor lists the partners with this page, rows 1 and 3, and stands on the second of
        // them.
        QCOMPARE(caption, QStringLiteral("Record: 2/2"));
        const QList<QVariantMap> rows = partners(app);
        // The partner with the same page but another row id keeps its code.
        QCOMPARE(rows.value(0).value("code").toString(), QStringLiteral("<a>dup</a>"));
        QCOMPARE(rows.value(2).value("email").toString(), QStringLiteral("new@example.com"));
        QCOMPARE(rows.value(2).value("name").toString(), QStringLiteral("New name"));
        QCOMPARE(rows.value(2).value("code").toString(), QStringLiteral("new code"));

        // A page with a quote is a value, not query text.
        QTimer::singleShot(0, [&] {
            // The editor used above was closed and may already be deleted, so the open one is
            // fetched anew instead of using w.
            frmlinks *open = frmlinks::instance(false);
            caption = open->navigator->caption();
            open->mnuExit->trigger();
        });
        frmlinks::editField({"o'neil", "q", "", ""}, 4);
        // Just the one partner with this page is listed, and the quote caused no message.
        QCOMPARE(caption, QStringLiteral("Record: 1/1"));
        QCOMPARE(dialogs.messages(), QStringList{});
    }

    void editFieldReopensAnOpenEditorModally()
    {
        AppFixture app;
        addFull(app, "a");
        frmlinks *w = openEditor(app);
        frmlinks::showEditor();
        QCOMPARE(w->windowModality(), Qt::NonModal);
        bool modal = false;
        QTimer::singleShot(0, [&] {
            // Both conditions are taken while the call is still open, as the editor closes before
            // editField() returns.
            modal = w->isVisible() && w->windowModality() == Qt::ApplicationModal;
            w->close();
        });
        frmlinks::editField({"a", "a@example.com", "Name a", "<a>a</a>"}, 1);
        // The window that was open without blocking is the same one that now blocks the others; no
        // second editor is made.
        QVERIFY(modal);
    }

    void editFieldWithoutMatchStartsANewPartner()
    {
        AppFixture app;
        addFull(app, "a");
        frmlinks *w = openEditor(app);
        QTimer::singleShot(0, [&] {
            // With no partner of that page the texts have no record to go to, so the editor has
            // already begun a new one when it appears.
            QVERIFY(w->isAddingRecord());
            w->close();
        });
        frmlinks::editField({"gone", "g@example.com", "Gone", "code"}, 7);
        QCOMPARE(partners(app).size(), 2);
        // Closing stores the texts taken over, although nothing was typed into the editor itself.
        QCOMPARE(partners(app).value(1).value("page").toString(), QStringLiteral("gone"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fieldAfter");
        // Two of the four pages contain "news", one of them in capitals.
        QTest::newRow("link news any case") << "Link"
                                            << "news"
                                            << "Record: 1/2"
                                            << "Link";
        // An empty field box is treated as "Link", and the box is filled in to show which field
        // was searched.
        QTest::newRow("empty field is Link") << ""
                                             << "news"
                                             << "Record: 1/2"
                                             << "Link";
        // The fourth partner has no e-mail, so three of the four are listed.
        QTest::newRow("email empty text lists values") << "EMail"
                                                       << ""
                                                       << "Record: 1/3"
                                                       << "EMail";
        // The field is found in any case, and the box keeps the spelling the user typed.
        QTest::newRow("email lower case") << "email"
                                          << "x.org"
                                          << "Record: 1/1"
                                          << "email";
        QTest::newRow("NAME") << "NAME"
                              << "o'neil"
                              << "Record: 1/1"
                              << "NAME";
        // The typed star works as a wildcard inside the search text: "ab*cd" finds "abXXcd".
        QTest::newRow("star in the middle") << "Code"
                                            << "ab*cd"
                                            << "Record: 1/1"
                                            << "Code";
        QTest::newRow("no match") << "Link"
                                  << "zzz"
                                  << "Record: 0/0"
                                  << "Link";
    }
    void search()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(QString, fieldAfter);
        AppFixture app;
        app.addPartner({{"page", "http://NEWS.example/"}, {"email", "a@x.org"}, {"code", "abXXcd"}});
        app.addPartner({{"page", "http://other/"}, {"email", "b@y"}, {"name", "Mr O'Neil"}});
        app.addPartner({{"page", "http://news.example/2"}, {"email", "c@y"}});
        app.addPartner({{"page", "http://noemail/"}});
        ScriptedDialogs dialogs;
        frmlinks *w = openEditor(app);
        // The field is typed instead of picked, so it may be a text that the list does not offer.
        w->Combo1->setEditText(field);
        w->Text2->setText(text);
        w->Command3->click();
        QCOMPARE(dialogs.messages(), QStringList{});
        QCOMPARE(w->navigator->caption(), caption);
        QCOMPARE(w->Combo1->currentText(), fieldAfter);
        // Refreshing has to bring back all four partners after each kind of search, including one
        // that found nothing.
        w->Command2->click(); // "&Refresh DB"
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 1/4"));
        QCOMPARE(partners(app).size(), 4);
    }

    void searchOfUnknownFieldChangesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("link lower case") << "link";
        QTest::newRow("no column") << "Phone";
        QTest::newRow("sql") << "page] or 1=1 or [page";
    }
    void searchOfUnknownFieldChangesNothing()
    {
        QFETCH(QString, field);
        AppFixture app;
        app.addPartners(3);
        ScriptedDialogs dialogs;
        frmlinks *w = openEditor(app);
        // The editor is moved off the first record so that a reread, which would go back to it,
        // shows in the caption.
        w->navigator->nextButton()->click();
        w->Combo1->setEditText(field);
        w->Text2->setText("p1");
        w->Command3->click();
        QCOMPARE(dialogs.messages().size(), 1);
        // The message repeats the field that was typed and lists the names that can be used.
        QVERIFY(dialogs.messages().value(0).contains(field));
        QVERIFY(dialogs.messages().value(0).contains("Link, EMail, Name, Code"));
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 2/3"));
        // The record source is still the full list, so a field that is not accepted never gets
        // into the query.
        QCOMPARE(w->datPrimaryRS->query(), QString::fromLatin1(Queries::allLinks));
    }

    void navigatorFailureIsADataError()
    {
        AppFixture app;
        addFull(app, "a");
        addFull(app, "b");
        // The trigger fails each update of the table, so storing the edit on leaving the record is
        // bound to fail with this text.
        app.exec("create trigger refuse before update on links "
                 "begin select raise(abort, 'record is locked'); end");
        ScriptedDialogs dialogs;
        frmlinks *w = openEditor(app);
        typeInto(w->lineField(3), "x");
        w->navigator->nextButton()->click();
        QCOMPARE(dialogs.messages().size(), 1);
        // The text of the database error follows the fixed beginning, so the user sees the actual
        // cause.
        QVERIFY(dialogs.messages().value(0).startsWith("Data error event hit err:record is locked"));
        // The failed store is reported, yet the move goes ahead to record 2.
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 2/2"));
    }

    void failedSaveOfNewPartnerKeepsTheBoxes()
    {
        AppFixture app;
        addFull(app, "a");
        // Only the page "bad" is refused, so the same record can be saved once its page has been
        // changed.
        app.exec("create trigger refuse before insert on links when new.page = 'bad' "
                 "begin select raise(abort, 'partner refused'); end");
        ScriptedDialogs dialogs;
        frmlinks *w = openEditor(app);
        w->cmdAdd->click();
        typePartner(w, "bad", "e", "n", "c");
        w->cmdUpdate->click();
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialogs.messages().value(0).contains("partner refused"));
        // After the failure the boxes still hold the typed text and the record is still a new one,
        // so the user can correct it and save again.
        QCOMPARE(w->lineField(0)->text(), QStringLiteral("bad"));
        QVERIFY(w->isAddingRecord());
        typeInto(w->lineField(0), "good");
        w->cmdUpdate->click();
        // Still the one message from the first try: the second save went through silently.
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(partners(app).size(), 2);
        QCOMPARE(partners(app).value(1).value("page").toString(), QStringLiteral("good"));
        // The retry adds a partner and does not overwrite the one that was current before.
        QCOMPARE(partners(app).value(0).value("page").toString(), QStringLiteral("a"));
    }

    void editMenuActsOnTheFocusedBox()
    {
        AppFixture app;
        addFull(app, "a");
        addFull(app, "b");
        frmlinks *w = openEditor(app);
        frmlinks::showEditor();
        // The menu acts on the box with the focus, and a box only gets it in an active window, so
        // the test waits for the activation.
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto action = [&](const char *name) { return w->findChild<QAction *>(name); };
        w->lineField(3)->setFocus();
        w->lineField(3)->selectAll();
        // The cut text, "Name a", goes to the clipboard and is what the paste below inserts.
        action("mnuCut")->trigger();
        QCOMPARE(w->lineField(3)->text(), QString());
        w->lineField(1)->setFocus();
        // The cursor goes to the end without selecting, so the paste appends to the address and
        // does not replace it.
        w->lineField(1)->end(false);
        action("mnuPaste")->trigger();
        QCOMPARE(w->lineField(1)->text(), QStringLiteral("a@example.comName a"));
        // Cut and paste count as edits by the user, so moving on stores both boxes.
        w->navigator->nextButton()->click();
        QCOMPARE(partners(app).value(0).value("email").toString(), QStringLiteral("a@example.comName a"));
        QCOMPARE(partners(app).value(0).value("name").toString(), QString());
    }

    void import_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("added"); // page|email of each new record
        QTest::addColumn<bool>("ready");
        QTest::newRow("four lines") << QByteArray("p1\r\ne1\r\np2\r\ne2\r\n") << QStringList{"p1|e1", "p2|e2"}
                                    << true;
        QTest::newRow("four lines, no final line end")
            << QByteArray("p1\r\ne1\r\np2\r\ne2") << QStringList{"p1|e1", "p2|e2"} << true;
        // The fifth line has no partner: it is not stored and the final message is left out, which
        // tells the user that the file did not come out even.
        QTest::newRow("five lines") << QByteArray("p1\r\ne1\r\np2\r\ne2\r\np3\r\n")
                                    << QStringList{"p1|e1", "p2|e2"} << false;
        QTest::newRow("trailing blank line")
            << QByteArray("p1\r\ne1\r\np2\r\ne2\r\n\r\n") << QStringList{"p1|e1", "p2|e2"} << false;
        // An empty file still ends with the message, as no line was left over.
        QTest::newRow("empty file") << QByteArray() << QStringList{} << true;
        // Windows, Linux and old Mac line ends give the same partners.
        QTest::newRow("lf only") << QByteArray("p1\ne1\np2\ne2\n") << QStringList{"p1|e1", "p2|e2"} << true;
        QTest::newRow("cr only, four lines")
            << QByteArray("p1\re1\rp2\re2\r") << QStringList{"p1|e1", "p2|e2"} << true;
        QTest::newRow("lf only, no final line end")
            << QByteArray("p1\ne1\np2\ne2") << QStringList{"p1|e1", "p2|e2"} << true;
        QTest::newRow("lf only, five lines")
            << QByteArray("p1\ne1\np2\ne2\np3\n") << QStringList{"p1|e1", "p2|e2"} << false;
        // The blank line takes the place of the e-mail, so p1 is stored with an empty one and the
        // pairs after it do not shift.
        QTest::newRow("blank line in the middle")
            << QByteArray("p1\r\n\r\np2\r\ne2\r\n") << QStringList{"p1|", "p2|e2"} << true;
        // Partners are not compared with those in the table; the same page and e-mail are stored a
        // second time.
        QTest::newRow("partner already there")
            << QByteArray("a\r\na@example.com\r\n") << QStringList{"a|a@example.com"} << true;
        QTest::newRow("cr only") << QByteArray("p1\re1\r") << QStringList{"p1|e1"} << true;
    }
    void import()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, added);
        QFETCH(bool, ready);
        AppFixture app;
        addFull(app, "a");
        app.writeFile("partners.txt", bytes);
        ScriptedDialogs dialogs;
        // The file dialog takes its answer from this list, so the name has to be there before the
        // menu is triggered.
        dialogs.fileNames << app.path("partners.txt");
        frmlinks *w = openEditor(app);
        w->mnuImport->trigger();
        QCOMPARE(dialogs.asked.value(0).kind, QStringLiteral("open"));
        QCOMPARE(dialogs.asked.value(0).text, QStringLiteral("open text file..."));
        QCOMPARE(dialogs.asked.value(0).extra, QStringLiteral("Text files (*.txt)|*.txt"));
        QStringList stored;
        const QList<QVariantMap> rows = partners(app);
        // Index 0 is partner "a", which was there before the import.
        for (int i = 1; i < rows.size(); ++i) {
            stored << rows[i].value("page").toString() + "|" + rows[i].value("email").toString();
            // Name and status must be NULL, not empty, since the file does not supply them.
            QCOMPARE(rows[i].value("name"), QVariant());
            QCOMPARE(rows[i].value("done"), QVariant());
        }
        QCOMPARE(stored, added);
        QCOMPARE(dialogs.messages(), ready ? QStringList{"Ready importing links!"} : QStringList{});
        if (ready && !added.isEmpty())
            QCOMPARE(dialogs.asked.last().icon, QMessageBox::Information);
        // The editor stands on the first partner imported, whose code is still to fill in.
        QCOMPARE(w->navigator->caption(),
                 QStringLiteral("Record: %1/%2").arg(added.isEmpty() ? 1 : 2).arg(rows.size()));
        // The page is the part before the bar in "p1|e1". With nothing imported, the editor stays
        // on "a".
        QCOMPARE(w->lineField(0)->text(),
                 added.isEmpty() ? QStringLiteral("a") : added.first().section('|', 0, 0));
        // The imported partner has no status yet, and that is shown as the first option.
        QVERIFY(w->Option1->isChecked());
    }

    void importAfterAFailedOne()
    {
        AppFixture app;
        app.writeFile("odd.txt", "p1\r\ne1\r\np2\r\n");
        app.writeFile("good.txt", "p3\r\ne3\r\n");
        // The trigger lets p4 and p6 through and stops the import at the pair between them.
        app.exec("create trigger refuse before insert on links when new.page = 'bad' "
                 "begin select raise(abort, 'refused'); end");
        app.writeFile("refused.txt", "p4\r\ne4\r\nbad\r\ne5\r\np6\r\ne6\r\n");
        ScriptedDialogs dialogs;
        // One answer per import, in this order: a dialog left without a choice, a file that does
        // not exist, one with a line left over, one with a refused partner, and a good one.
        dialogs.fileNames << "" << app.path("missing.txt") << app.path("odd.txt") << app.path("refused.txt")
                          << app.path("good.txt");
        frmlinks *w = openEditor(app);
        for (int i = 0; i < 4; ++i)
            w->mnuImport->trigger();
        // None of the four failed imports shows a message, not even the two that stored something.
        QCOMPARE(dialogs.messages(), QStringList{});
        QStringList pages;
        for (const QVariantMap &row : partners(app))
            pages << row.value("page").toString();
        // p1 and p4 came before the point where their files failed. p2 had no e-mail line, and p6
        // came after the refusal.
        QCOMPARE(pages, (QStringList{"p1", "p4"}));
        // A fifth import on the same editor shows that the failed ones left nothing behind that
        // blocks it.
        w->mnuImport->trigger();
        QCOMPARE(dialogs.messages(), QStringList{"Ready importing links!"});
        QCOMPARE(partners(app).size(), 3);
        QCOMPARE(w->lineField(0)->text(), QStringLiteral("p3"));
    }

    // An import that runs long shows, between its transactions of 5,000 partners, how
    // many lines it has read and how far into the file that is, in a window that alone
    // takes input; its Cancel ends the import as a failure does: what was stored
    // stays, and no message follows.
    void importShowsItsProgress_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to the end") << false;
        QTest::newRow("cancelled") << true;
    }
    void importShowsItsProgress()
    {
        QFETCH(bool, cancel);
        AppFixture app;
        addFull(app, "a");
        QByteArray bytes;
        QList<int> read; // thousandths of the file after 5,000 and 10,000 pairs
        for (int i = 0; i < 12000; ++i) {
            // The size is taken before the pair is added, so it is the number of bytes in the
            // first 5,000 or 10,000 pairs.
            if (i == 5000 || i == 10000)
                read << int(bytes.size());
            bytes += "http://partner" + QByteArray::number(i) + ".example/\r\nwebmaster@partner.example\r\n";
        }
        // The total is known only after the loop. It comes to 672,890 bytes, so positions 278,890
        // and 558,890 become 414 and 830; the division drops the fraction, and the progress window
        // has to round the same way.
        for (int &at : read)
            at = int(qint64(at) * 1000 / bytes.size());
        app.writeFile("partners.txt", bytes);
        ScriptedDialogs dialogs;
        dialogs.fileNames << app.path("partners.txt");
        frmlinks *w = openEditor(app);
        // The window normally waits before it appears, and this import could be over by then; at 0
        // it shows with the first report.
        ImportProgress::showAfterMs = 0;
        // The delay is shared by all imports of the program. The guard puts it back even when a
        // failed comparison leaves the test early.
        const auto restore = qScopeGuard([] { ImportProgress::showAfterMs = 1000; });

        QStringList labels;
        QList<int> values;
        QTimer watch; // its ticks come while the import lets events run
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *shown = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            // The timer ticks far more often than the text changes, so a label already noted is
            // passed over and each report is kept once.
            if (!shown || labels.contains(shown->labelText()))
                return;
            labels << shown->labelText();
            values << shown->value();
            // The button is clicked from inside the running import, just as a user would do it,
            // and only once, because the label is then known.
            if (cancel)
                shown->findChild<QPushButton *>()->click();
        });
        // The trigger below returns only when the import has ended, so the timer has to be running
        // before it.
        watch.start();
        w->mnuImport->trigger();
        watch.stop();

        if (cancel) {
            QCOMPARE(labels, QStringList{"Importing links: 10000 lines read"});
            // Cancelling at the first report leaves the block of 5,000 stored before it, plus the
            // partner that was there already.
            QCOMPARE(partners(app).size(), 1 + 5000);
            QCOMPARE(dialogs.messages(), QStringList{});
        } else {
            // There are two reports for 12,000 pairs: the last 2,000 fill no further block, and no
            // report is shown for them.
            QCOMPARE(labels,
                     (QStringList{"Importing links: 10000 lines read", "Importing links: 20000 lines read"}));
            QCOMPARE(values, read);
            QCOMPARE(partners(app).size(), 1 + 12000);
            QCOMPARE(dialogs.messages(), QStringList{"Ready importing links!"});
        }
        // The progress window must be gone after both endings, as it would otherwise keep the
        // editor from taking input.
        QVERIFY(!QApplication::activeModalWidget());
        // Cancelled or not, the editor goes to the first partner this import stored.
        QCOMPARE(w->lineField(0)->text(), QStringLiteral("http://partner0.example/"));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need before the first test runs.
QTEST_MAIN(TestFrmLinks)
#include "test_frmlinks.moc"
