/*
 * Drives the mail template editor through its own buttons and text boxes, then compares what is
 * left in the mail table, in runState(), in the recorded messages and in the navigator's caption.
 * Tests build their own AppFixture, and most go through openEditor(), which fills the table and
 * sets the database path before the window loads. Typed text reaches the table only through a
 * command or closing, so the tests read the rows back with templates() after the click.
 */
#include "base/runstate.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/openlinkdatabase.h"
#include "ui/exacttextedit.h"
#include "ui/recordnavigator.h"
#include "ui/windowtools.h"
#include "editor/frmmail.h"
#include "appfixture.h"
#include "scripteddialogs.h"
#include "typing.h"
#include "windowtest.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The template editor on a real links.mdb: its three starter templates are the shipped
// one and two more.
class TestFrmMail : public WindowTest
{
    Q_OBJECT

    static frmmail *openEditor(const AppFixture &app)
    {
        // Insert before opening, so that the window loads all three records: the shipped one is
        // record 1, H2 is record 2 and H3 is record 3.
        app.exec("insert into mail (header, footer) values ('H2', 'F2'), ('H3', 'F3')");
        runState().databasePath = app.databasePath();
        frmmail::openAtStartup();
        return frmmail::instance(false);
    }

    // Rowid order makes index 0 the shipped template. Callers use QList::value(), which gives an
    // empty map for a missing row, so a lost row fails the comparison instead of asserting.
    static QList<QVariantMap> templates(const AppFixture &app)
    {
        return app.rows("select header, footer from mail order by rowid");
    }

    // A window deleted with deleteLater() lives until the event loop handles it, and no loop runs
    // between test steps, so the deferred deletes are sent here by hand. A failing QVERIFY returns
    // from this helper only; the calling test runs on.
    static void destroyed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!frmmail::instance(false));
    }

private slots:
    void loadAndCaption()
    {
        AppFixture app;
        frmmail *w = openEditor(app);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Custom Mail message"));
        QCOMPARE(w->datPrimaryRS->query(), QString::fromLatin1(Queries::allMailBracketed));
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 1"));
        w->navigator->nextButton()->click();
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 2"));
        QCOMPARE(w->txtFields[0]->exactText(), QStringLiteral("H2"));
        QVERIFY(!isBusyPointer());
    }

    // Skips openEditor(), so no database path is set here before instance(true) creates the
    // window. The window must still exist afterwards, with an empty box and a caption of a single
    // space.
    void loadWithoutDatabasePath()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        frmmail *w = frmmail::instance(true);
        QCOMPARE(dialogs.messages(), QStringList{"You must Open a database first!"});
        QCOMPARE(w->txtFields[0]->exactText(), QString());
        QCOMPARE(w->navigator->caption(), QStringLiteral(" "));
    }

    void useTakesTheBoxesAndStoresTheEdit()
    {
        AppFixture app;
        frmmail *w = openEditor(app);
        // Values found in no row, so the checks below can only pass if cmdRefresh replaced both.
        runState().mailHeader = "old header";
        runState().mailFooter = "old footer";
        frmmail::showEditor();
        w->navigator->nextButton()->click();
        typeInto(w->txtFields[1], "unsaved footer");
        w->cmdRefresh->click();
        QCOMPARE(runState().mailHeader, QStringLiteral("H2"));
        QCOMPARE(runState().mailFooter, QStringLiteral("unsaved footer"));
        QCOMPARE(templates(app).value(1).value("footer").toString(), QStringLiteral("unsaved footer"));
        destroyed();
    }

    void storingLeavesTheTemplateInUse()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        // The one Yes is for the delete. Three rows become two, then the added one makes three
        // again, so the new header is at index 2 and the caption reads Record: 3.
        dialogs.answers << QMessageBox::Yes;
        frmmail *w = openEditor(app);
        runState().mailHeader = "in use";
        typeInto(w->txtFields[0], "changed");
        w->cmdUpdate->click();
        w->cmdDelete->click();
        w->cmdAdd->click();
        typeInto(w->txtFields[0], "new header");
        typeInto(w->txtFields[1], "new footer");
        w->cmdUpdate->click();
        QCOMPARE(runState().mailHeader, QStringLiteral("in use"));
        QCOMPARE(templates(app).size(), 3);
        QCOMPARE(templates(app).value(2).value("header").toString(), QStringLiteral("new header"));
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 3"));
    }

    void saveChecksBothBoxes_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty header") << 0 << "" << true;
        QTest::newRow("empty footer") << 1 << "" << true;
        QTest::newRow("header of blanks") << 0 << "   " << false;
    }
    void saveChecksBothBoxes()
    {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        AppFixture app;
        ScriptedDialogs dialogs;
        frmmail *w = openEditor(app);
        // Read before typing, since a refused save must leave exactly this value in the row.
        const QString before = templates(app).value(0).value(box ? "footer" : "header").toString();
        typeInto(w->txtFields[box], text);
        w->cmdUpdate->click();
        QCOMPARE(dialogs.messages(), refused ? QStringList{"No box can be left blank!"} : QStringList{});
        QCOMPARE(templates(app).value(0).value(box ? "footer" : "header").toString(),
                 refused ? before : text);
        // Holds in both cases: a refused save leaves the typed text in the box and does not bring
        // back the stored value.
        QCOMPARE(w->txtFields[box]->exactText(), text);
    }

    void deleteTemplates()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        frmmail *w = openEditor(app);
        w->navigator->lastButton()->click();
        // Answers are used in order: Cancel keeps all three rows, then Yes removes record 3, and
        // the editor moves back to record 2, the new last one.
        dialogs.answers << QMessageBox::Cancel << QMessageBox::Yes;
        w->cmdDelete->click();
        QCOMPARE(templates(app).size(), 3);
        w->cmdDelete->click();
        QCOMPARE(templates(app).size(), 2);
        QCOMPARE(w->navigator->caption(), QStringLiteral("Record: 2"));
        QCOMPARE(w->txtFields[0]->exactText(), QStringLiteral("H2"));
        // The queued answers are used up, so the default confirms the two deletes that empty the
        // table.
        dialogs.defaultAnswer = QMessageBox::Yes;
        w->cmdDelete->click();
        w->cmdDelete->click();
        QCOMPARE(templates(app).size(), 0);
        // Nothing left: the commands say what went wrong and the window stays usable.
        dialogs.clear();
        w->cmdDelete->click();
        QCOMPARE(dialogs.messages().size(), 2);
        w->cmdAdd->click();
        typeInto(w->txtFields[0], "h");
        typeInto(w->txtFields[1], "f");
        w->cmdUpdate->click();
        QCOMPARE(templates(app).size(), 1);
    }

    void closeStoresAndDestroys()
    {
        AppFixture app;
        frmmail *w = openEditor(app);
        frmmail::showEditor();
        typeInto(w->txtFields[0], "closing edit");
        w->cmdClose->click();
        QCOMPARE(templates(app).value(0).value("header").toString(), QStringLiteral("closing edit"));
        destroyed();
        frmmail *again = frmmail::showEditor();
        QCOMPARE(again->navigator->caption(), QStringLiteral("Record: 1"));
        // Opened this way the record source is the plain table name, while opening at startup uses
        // Queries::allMailBracketed, as loadAndCaption() checks.
        QCOMPARE(again->datPrimaryRS->query(), QStringLiteral("mail"));
    }

    void endingTheProgramStoresNothing()
    {
        AppFixture app;
        frmmail *w = openEditor(app);
        typeInto(w->txtFields[0], "not stored");
        // Unlike closing, discard() drops the pending edit. No deferred deletes are sent here, so
        // instance(false) has to be null as soon as it returns.
        frmmail::discard();
        QVERIFY(!frmmail::instance(false));
        QCOMPARE(templates(app).value(0).value("header").toString().startsWith("Hello,"), true);
    }
};

QTEST_MAIN(TestFrmMail)
#include "test_frmmail.moc"
