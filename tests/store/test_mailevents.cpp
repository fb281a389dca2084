/*
 * Exercises LinkDatabase and MailEvents on real SQLite files in temporary folders and checks the
 * outcome with raw SQL as well as through the store. Two tests start from a database holding just
 * the links and mail tables, and rely on LinkDatabase::connection to bring in what is missing when
 * the file can be written. The third starts from an AppFixture, whose tables come from the schema
 * file. Connections are closed before a changed file is reread raw or its mount is removed.
 */
#include "store/linkdatabase.h"
#include "store/mailevents.h"
#include "appfixture.h"
#include "privatemounts.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The table of replies and bounces beside the partners: added to a file made before
// it without touching anything else, kept away from a read-only file, the newest
// event by the order stored, and the events going with their partner.
class TestMailEvents : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, also when a failed check made it return early,
    // so no connection is carried into the next test.
    void cleanup() { LinkDatabase::closeAll(); }
    void addedToAnOlderFile();
    void readOnlyFileWorksWithout();
    void newestFirstOnceEachAndGoneWithThePartner();
};

namespace {

// links.mdb as the first versions made it: the two tables and nothing else.
void makeOlderFile(const QString &path)
{
    // The first statement also creates the file, because the raw helper opens with the create
    // flag.
    sqliteExec(path,
               QStringLiteral("create table links (page text, email text, name text, code text, "
                              "done text, datechecked text)"));
    sqliteExec(path, QStringLiteral("create table mail (header text, footer text)"));
    sqliteExec(path,
               QStringLiteral("insert into links (page, email) values ('http://a.example/', 'a@a.example')"));
    sqliteExec(path, QStringLiteral("insert into mail values ('Hello', 'Bye')"));
}

// Gives one "name sql" string per schema object, sorted by name so that two snapshots can be
// compared directly. Putting the name first lets an anchored pattern select by it.
QStringList schemaOf(const QString &path, const QString &type)
{
    QStringList out;
    for (const QVariantMap &row : sqliteRows(path,
                                             QStringLiteral("select name, sql from sqlite_master "
                                                            "where type = ? order by name"),
                                             {type}))
        out << row.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                + row.value(QStringLiteral("sql")).toString();
    return out;
}

MailEvents::Event mailEvent(qint64 partner, const char *kind, const char *file, const QDateTime &when)
{
    return {partner, QStringLiteral("a@a.example"), when, QString::fromLatin1(kind),
            QString::fromLatin1(file)};
}

}

void TestMailEvents::addedToAnOlderFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("links.mdb"));
    makeOlderFile(path);
    // Taken before the store first opens the file, as opening it is the step under test.
    const QStringList tablesBefore = schemaOf(path, QStringLiteral("table"));
    QVERIFY(LinkDatabase::connection(path).isOpen());
    LinkDatabase::closeAll();

    // The other added tables (the check history) come along; only mail_events is looked at.
    QStringList tables = schemaOf(path, QStringLiteral("table"));
    // The space after the name ends the match there, so a table whose name merely begins with
    // mail_events is not counted.
    QCOMPARE(tables.filter(QRegularExpression(QStringLiteral("^mail_events "))).size(), 1);
    tables.removeIf([](const QString &entry) {
        return entry.startsWith(QLatin1String("mail_events ")) || entry.startsWith(QLatin1String("checks "));
    });
    // The entries include the sql text, so a changed column in links or mail would fail here, not
    // just a lost table.
    QCOMPARE(tables, tablesBefore);
    // Indexes that SQLite makes itself for a constraint have names starting with sqlite_autoindex,
    // so the anchored pattern counts just the explicitly named one.
    QCOMPARE(schemaOf(path, QStringLiteral("index"))
                 .filter(QRegularExpression(QStringLiteral("^mail_events")))
                 .size(),
             1);
    QCOMPARE(schemaOf(path, QStringLiteral("trigger"))
                 .filter(QRegularExpression(QStringLiteral("^mail_events")))
                 .size(),
             1);
    QCOMPARE(sqliteRows(path, QStringLiteral("select * from links")).size(), 1);
    // value(0) gives an empty map when there is no row, so a lost template fails the comparison
    // instead of reading past the end of the list.
    QCOMPARE(
        sqliteRows(path, QStringLiteral("select header from mail")).value(0).value(QStringLiteral("header")),
        QVariant(QStringLiteral("Hello")));

    // The shipped schema makes the same table as the one added.
    AppFixture app;
    // Read before the store opens this file, so the table found can only have come from the schema
    // file.
    QCOMPARE(
        schemaOf(app.databasePath(), QStringLiteral("table")).filter(QStringLiteral("mail_events ")).size(),
        1);
    QVERIFY(LinkDatabase::connection(app.databasePath()).isOpen());
    // Still one after opening: the store must not add a second index to a file that already has
    // its table.
    QCOMPARE(schemaOf(app.databasePath(), QStringLiteral("index"))
                 .filter(QRegularExpression(QStringLiteral("^mail_events")))
                 .size(),
             1);
}

void TestMailEvents::readOnlyFileWorksWithout()
{
    if (PrivateMounts::runOutside("readOnlyFileWorksWithout"))
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("links.mdb"));
    makeOlderFile(path);
    QString error;
    // The folder is made read-only only after makeOlderFile has written the database into it.
    QVERIFY2(PrivateMounts::makeReadOnly(dir.path(), &error), qPrintable(error));
    QVERIFY(LinkDatabase::connection(path).isOpen());
    // With no table to read, the lookup must come back empty, while a write must return false and
    // fill in the error text.
    QVERIFY(!MailEvents::latestFor(path, 1));
    QVERIFY(!MailEvents::record(path, {mailEvent(1, MailEvents::reply, "m1", QDateTime::currentDateTime())},
                                &error));
    QVERIFY(!error.isEmpty());
    // Connections go first, since an open file can keep a mount busy.
    LinkDatabase::closeAll();
    PrivateMounts::unmount(dir.path());
    // Just links and mail: the failed write and the opening left nothing behind.
    QCOMPARE(schemaOf(path, QStringLiteral("table")).size(), 2);
}

void TestMailEvents::newestFirstOnceEachAndGoneWithThePartner()
{
    AppFixture app;
    app.addPartners(2);
    const QString path = app.databasePath();
    const QDateTime earlier(QDate(2023, 3, 18), QTime(7, 0));
    const QDateTime later(QDate(2023, 3, 20), QTime(15, 45));
    QString error;
    // Stored later but dated earlier: newest is the order stored, never the date text.
    QVERIFY2(MailEvents::record(
                 path,
                 {mailEvent(1, MailEvents::reply, "m1", later), mailEvent(2, MailEvents::reply, "m2", later)},
                 &error),
             qPrintable(error));
    // Partner 1 now has m1 dated 20 March and m3 dated 18 March. Since m3 was stored last, the
    // lookups below expect the bounce and its earlier date.
    QVERIFY(MailEvents::record(path, {mailEvent(1, MailEvents::bounce, "m3", earlier)}, &error));
    QCOMPARE(MailEvents::latestFor(path, 1)->kind, QStringLiteral("bounce"));
    QCOMPARE(MailEvents::latestFor(path, 1)->receivedAt, earlier);
    QCOMPARE(MailEvents::latestFor(path, 2)->file, QStringLiteral("m2"));
    // No event was stored for partner 3, so the result is empty rather than another partner's
    // event.
    QVERIFY(!MailEvents::latestFor(path, 3));

    // Same partner, kind and file as before, with only the time changed. The call succeeds but
    // stores no fourth row, leaving m1, m2 and m3.
    QVERIFY(MailEvents::record(path, {mailEvent(1, MailEvents::bounce, "m3", later)}, &error));
    QCOMPARE(app.rows(QStringLiteral("select * from mail_events")).size(), 3);

    // Deleted by raw SQL, so the cleanup has to happen in the database itself and not in the
    // store's code. Of the three events m1 and m3 go, and m2 of partner 2 stays.
    app.exec(QStringLiteral("delete from links where rowid = 1"));
    QCOMPARE(app.rows(QStringLiteral("select partner from mail_events")).size(), 1);
    QVERIFY(!MailEvents::latestFor(path, 1));
    QVERIFY(MailEvents::latestFor(path, 2));
}

QTEST_GUILESS_MAIN(TestMailEvents)
#include "test_mailevents.moc"
