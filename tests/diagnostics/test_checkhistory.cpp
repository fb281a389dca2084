/*
 * Exercises the check history stored in links.mdb from two sides: through the program's own store
 * classes and windows, and through plain SQL run on the same file. A test builds its own
 * AppFixture, lets LinkDatabase, CheckHistory, Cursor or the real main window act on its database,
 * then reads the result back with sqliteRows or app.rows. Some rows are written by SQL behind the
 * program's back, and an open history window sees those after refresh(). Connections are shared
 * state, so they are closed after each test, and in some tests earlier, before the file is
 * inspected.
 */
#include "base/runstate.h"
#include "store/checkhistory.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "settings/appsettings.h"
#include "diagnostics/checkhistorywindow.h"
#include "app/form2.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "csvreader.h"
#include "localhttpserver.h"
#include "privatemounts.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {

// links.mdb as the program's first versions made it: partners and templates only.
void makeOldFile(const QString &path)
{
    // The fixture's own database stands at this path; left there, its tables would clash with the
    // CREATE TABLE statements below.
    QFile::remove(path);
    sqliteExec(
        path,
        "CREATE TABLE links (page TEXT, email TEXT, name TEXT, code TEXT, done TEXT, datechecked TEXT)");
    sqliteExec(path, "CREATE TABLE mail (header TEXT, footer TEXT)");
    sqliteExec(path, "INSERT INTO mail VALUES ('Hello', 'Bye')");
    // One partner with name, code and datechecked left NULL, so that a later comparison has a row
    // to find unchanged.
    sqliteExec(path,
               "INSERT INTO links (page, email, done) VALUES ('http://a.example/', 'a@a.example', 'N')");
}

// Gives entries such as "table links". Sorting by name makes two files comparable whatever order
// their objects were created in; the SQL text is left out, so differences in its spelling do not
// count here.
QStringList objects(const QString &path)
{
    QStringList names;
    for (const QVariantMap &row : sqliteRows(path, "select type, name from sqlite_master order by name"))
        names << row.value("type").toString() + QLatin1Char(' ') + row.value("name").toString();
    return names;
}

// An empty flags string makes a check that was analysed and has no words. That differs from flags
// without a value, which a test gets by calling reset() on the record.
CheckRecord checkOf(qint64 partner, const QString &stamp, const QString &flags)
{
    CheckRecord r;
    r.partner = partner;
    r.page = QStringLiteral("http://p%1.example/").arg(partner);
    r.checkedAt = stamp;
    r.outcome = QStringLiteral("found");
    r.httpStatus = 200;
    r.flags = flags;
    return r;
}

}

// The check history in links.mdb: added to older files, kept away from read-only ones,
// deleted with its partner; and shown in the report and the "Check history" window.
class TestCheckHistory : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        resetRunState();
        resetAppSettings();
    }
    // Runs after a failed test too, so a connection left open by an early return from QVERIFY does
    // not reach the next test.
    void cleanup() { LinkDatabase::closeAll(); }

    // Opening an older file writable adds the table, its index and its trigger, as the
    // build's schema has them, and changes nothing else.
    void addedToAnOldFile()
    {
        AppFixture app;
        const QString fresh = app.path(QStringLiteral("fresh.mdb"));
        // The copy must come before makeOldFile() replaces the original: it is the model of a
        // current schema that the upgraded file is held against.
        QFile::copy(app.databasePath(), fresh);
        makeOldFile(app.databasePath());
        const QList<QVariantMap> before = sqliteRows(app.databasePath(), "select * from sqlite_master");
        // The star leaves out the implicit rowid, so it is named: a partner that was renumbered
        // would otherwise go unnoticed.
        const QList<QVariantMap> partners = sqliteRows(app.databasePath(), "select rowid, * from links");

        // Opening the connection is the whole upgrade step; no other call is made for it.
        QVERIFY(LinkDatabase::connection(app.databasePath()).isOpen());
        LinkDatabase::closeAll();
        QCOMPARE(objects(app.databasePath()), objects(fresh));
        QCOMPARE(sqliteRows(app.databasePath(), "pragma table_info(checks)"),
                 sqliteRows(fresh, "pragma table_info(checks)"));
        const QList<QVariantMap> after = sqliteRows(app.databasePath(), "select * from sqlite_master");
        // Whole sqlite_master rows are compared, root page and SQL text included, so an old table
        // that was dropped and made again with other text would fail here.
        for (const QVariantMap &object : before)
            QVERIFY(after.contains(object));
        QCOMPARE(sqliteRows(app.databasePath(), "select rowid, * from links"), partners);

        // Opening it again writes nothing.
        const QVariant version
            = sqliteRows(app.databasePath(), "pragma schema_version").value(0).value("schema_version");
        // SQLite raises schema_version with a change to the schema, so an equal number after a
        // second opening shows that nothing was created twice.
        QVERIFY(LinkDatabase::connection(app.databasePath()).isOpen());
        LinkDatabase::closeAll();
        QCOMPARE(sqliteRows(app.databasePath(), "pragma schema_version").value(0).value("schema_version"),
                 version);
    }

    // A file that cannot be written is read without a history, and stays as it was.
    void readOnlyFile()
    {
        // A true result ends the test here, before a fixture is made or anything is mounted.
        if (PrivateMounts::runOutside("readOnlyFile"))
            return;
        AppFixture app;
        makeOldFile(app.databasePath());
        QString error;
        // The old file has to be written first, since the folder takes no more changes after this.
        QVERIFY2(PrivateMounts::makeReadOnly(app.folder(), &error), qPrintable(error));
        QVERIFY(LinkDatabase::connection(app.databasePath()).isOpen());
        // Without a table to write to, add() still returns a ticket, and its row number is -1.
        // Both readers below answer with empty lists in the same situation.
        QCOMPARE(*CheckHistory::add(app.databasePath(), checkOf(1, "2026-01-01T10:00:00+01:00", "")), -1);
        QVERIFY(CheckHistory::forPartner(app.databasePath(), 1).isEmpty());
        QVERIFY(CheckHistory::linksThatDoNotCount(app.databasePath()).isEmpty());
        LinkDatabase::closeAll();
        QVERIFY(!objects(app.databasePath()).contains("table checks"));
        // Done while the fixture still exists; its destructor runs after this line.
        PrivateMounts::unmount(app.folder());
    }

    void deletedWithItsPartner()
    {
        AppFixture app;
        app.addPartners(2);
        // Partner 1 gets checks on both sides of partner 2's, so the deletion has to pick out rows
        // by partner and not by position.
        for (int partner : {1, 2, 1})
            QVERIFY(*CheckHistory::add(app.databasePath(), checkOf(partner, "2026-01-01T10:00:00+01:00", ""))
                    > 0);
        Cursor cursor;
        cursor.setDatabase(app.databasePath());
        cursor.setQuery(QStringLiteral("Select * from [links]"));
        QVERIFY(cursor.reread());
        // Removes partner 1 through the cursor, with no call to CheckHistory: its two checks must
        // go as a consequence, leaving the one of partner 2.
        QVERIFY(cursor.remove());
        QCOMPARE(app.rows("select partner from checks"), (QList<QVariantMap>{{{"partner", 2}}}));
    }

    // Newest first by row number, whatever the stamps say; the links that do not count
    // are those whose latest check has words.
    void newestFirst()
    {
        AppFixture app;
        const QString db = app.databasePath();
        // Partner 1's first check has the later stamp and a word, its second an earlier stamp and
        // none. Sorting by stamp would put the May check on top and wrongly list the partner as
        // not counting.
        const qint64 first = *CheckHistory::add(db, checkOf(1, "2026-05-01T10:00:00+02:00", "nofollow"));
        const qint64 second = *CheckHistory::add(db, checkOf(1, "2026-01-01T10:00:00+01:00", ""));
        CheckHistory::add(db, checkOf(2, "2026-02-01T10:00:00+01:00", ""));
        const CheckHistory::RowTicket fourth
            = CheckHistory::add(db, checkOf(2, "2026-03-01T10:00:00+01:00", "noindex,hidden"));
        CheckRecord pending = checkOf(3, "2026-03-01T10:00:00+01:00", "");
        // No value means that the analysis has not answered yet. Partner 3 must therefore stay out
        // of the list of links that do not count.
        pending.flags.reset();
        CheckHistory::add(db, pending);
        const QList<CheckRecord> partner1 = CheckHistory::forPartner(db, 1);
        QCOMPARE(partner1.size(), 2);
        QCOMPARE(partner1[0].id, second);
        QCOMPARE(partner1[1].id, first);
        const QList<CheckRecord> notCounting = CheckHistory::linksThatDoNotCount(db);
        // Of the three partners, 1 ends on a check without words, 3 on a pending one, and 2 on
        // "noindex,hidden", which leaves one row.
        QCOMPARE(notCounting.size(), 1);
        QCOMPARE(notCounting[0].id, *fourth);
        QCOMPARE(notCounting[0].flags, std::optional<QString>("noindex,hidden"));
        QVERIFY(!CheckHistory::forPartner(db, 3).value(0).flags);
        // The ticket from add() names the row to change. Emptying its words makes partner 2 count
        // again.
        QVERIFY(CheckHistory::setFlags(db, fourth, ""));
        QVERIFY(CheckHistory::linksThatDoNotCount(db).isEmpty());
    }

    // A nofollow link through the real window: the report's warning mark, the history
    // window, its two lists and the export read back by Python's csv module.
    void reportAndHistoryWindow()
    {
        LocalHttpServer server;
        server.setFileRoot(QStringLiteral(QUILLOX_PAGES));
        QVERIFY2(server.start(), qPrintable(server.error()));
        AppFixture app;
        app.addPartner({{"page", server.url("/files/nofollow.html")},
                        {"email", "a@partner.example"},
                        {"code", "http://www.quillox.example/"},
                        {"done", "N"}});
        app.addPartner({{"page", server.url("/files/clean.html")},
                        {"email", "b@partner.example"},
                        {"code", "http://www.quillox.example/"},
                        {"done", "N"}});
        CheckingWindow w(app);
        w->Check1->setChecked(true);
        w->Option6->setChecked(true);
        w->Check3->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForFetch());
        // The mark arrives some time after the fetch, so it is polled for; current() is tested
        // first because the report may not be open yet.
        QTRY_VERIFY(Form2::current() && !Form2::current()->List1->item(0)->icon().isNull());
        // The verdict first, then what the analysis found.
        QCOMPARE(Form2::current()->List1->item(0)->toolTip(),
                 QStringLiteral("Code found on the page\nThe link is nofollow"));
        w->partners->moveNext();
        w.gotoUrl();
        QVERIFY(w.waitForFetch());
        QTRY_COMPARE(
            app.rows("select count(*) as n from checks where flags is not null").value(0).value("n").toInt(),
            2);
        // The stored words are no proof that the report has handled them. Pending events run
        // first, or a missing icon could just mean one that is late.
        QCoreApplication::processEvents();
        QVERIFY(Form2::current()->List1->item(1)->icon().isNull());
        QCOMPARE(Form2::current()->List1->item(1)->toolTip(), QStringLiteral("Code found on the page"));
        // An older check of the first partner, as a partner's page could have made it.
        sqliteExec(
            app.databasePath(),
            "insert into checks (partner, page, checked_at, outcome, flags) "
            "values (1, '=HYPERLINK(\"http://evil.example\")', '2025-01-01T00:00:00+00:00', 'found', '')");

        // The main window stands on the second partner by now, and the history is wanted for the
        // first.
        w->partners->moveFirst();
        w->mnuCheckHistory->trigger();
        CheckHistoryWindow *history = CheckHistoryWindow::current();
        QVERIFY(history);
        QCOMPARE(history->windowTitle(), QStringLiteral("Check history"));
        const QList<QStringList> listed = history->listedRows();
        QCOMPARE(listed.size(), 2);
        // The row inserted last comes first despite its 2025 stamp, and the window shows its text
        // unaltered, unlike the export below.
        QCOMPARE(listed[0][1], QStringLiteral("=HYPERLINK(\"http://evil.example\")"));
        // The date column is skipped because it depends on when the test runs.
        QCOMPARE(listed[1].mid(1),
                 (QStringList{server.url("/files/nofollow.html"), "Code found", "200",
                              server.url("/files/nofollow.html"), "The link is nofollow"}));
        QCOMPARE(history->tblChecks->rowCount(), 2);

        history->chkNotCounting->setChecked(true);
        QCOMPARE(history->listedRows().size(), 0); // the first partner's latest check has no words
        // With the inserted row gone, the nofollow check is the partner's latest again. The window
        // learns of it through refresh().
        sqliteExec(app.databasePath(), "delete from checks where page like '=%'");
        history->refresh();
        QCOMPARE(history->listedRows().size(), 1);
        QCOMPARE(history->listedRows()[0][5], QStringLiteral("The link is nofollow"));

        // Cleared before the export, so that the partner's full list is shown again: the new row
        // below has no words and would hide under the filter.
        history->chkNotCounting->setChecked(false);
        sqliteExec(app.databasePath(),
                   "insert into checks (partner, page, checked_at, outcome, flags) "
                   "values (1, '@cmd', '2025-01-01T00:00:00+00:00', 'missing', '')");
        history->refresh();
        const QString file = app.path(QStringLiteral("export.csv"));
        // Queued before the click, because the export asks for its file name while the click is
        // being handled.
        w.dialogs.fileNames.enqueue(file);
        history->cmdExport->click();
        const QList<QStringList> rows = readCsvWithPython(file);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0],
                 (QStringList{"Date", "Page", "Outcome", "Status", "Final address", "Words", "Redirects",
                              "Bytes", "Milliseconds"}));
        // A leading apostrophe keeps a spreadsheet from reading the cell as a formula. The
        // inserted row has no http_status, hence the empty third value.
        QCOMPARE(rows[1].mid(1, 3), (QStringList{"'@cmd", "Code missing", ""}));
        // Stops after Redirects: size and duration are not compared.
        QCOMPARE(rows[2].mid(1, 6),
                 (QStringList{server.url("/files/nofollow.html"), "Code found", "200",
                              server.url("/files/nofollow.html"), "The link is nofollow", "0"}));
        history->close();
    }
};

QTEST_MAIN(TestCheckHistory)
#include "test_checkhistory.moc"
