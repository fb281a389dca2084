#include "base/runstate.h"
#include "store/committhread.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/openlinkdatabase.h"
#include "store/walcheckpointer.h"
#include "appfixture.h"
#include "quilloxtest.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QtEndian>

// The cursor over a real links.mdb: selection, moves, changes and failures.
class TestCursor : public QuilloxTest
{
    Q_OBJECT

    static QString page(const Cursor &c) { return c.field(QStringLiteral("page")); }

    // The cursor over every partner of the fixture's links.mdb, read.
    static bool openAllLinks(Cursor &c, const AppFixture &app)
    {
        c.setDatabase(app.databasePath());
        c.setQuery(QString::fromLatin1(Queries::allLinks));
        return c.reread();
    }

private slots:
    // The commits of runs are handed over on machines of any size here.
    void initTestCase() { CommitThread::setUsedOnEveryMachine(true); }

    void movesThroughTheSelection()
    {
        AppFixture app;
        app.addPartners(3);
        Cursor c;
        QVERIFY(openAllLinks(c, app));
        QCOMPARE(c.count(), 3);
        QCOMPARE(c.position(), 0);
        QVERIFY(!c.atStart());
        QCOMPARE(page(c), QStringLiteral("http://127.0.0.1/p1.html"));
        QVERIFY(c.moveLast());
        QCOMPARE(c.position(), 2);
        QVERIFY(c.moveNext()); // a move by the program passes the end
        QVERIFY(c.atEnd());
        QCOMPARE(c.position(), -1);
        QCOMPARE(page(c), QString());
        QVERIFY(!c.moveNext());
        QVERIFY(c.moveFirst());
        QVERIFY(c.movePrevious());
        QVERIFY(c.atStart());
        QVERIFY(c.moveTo(1));
        QCOMPARE(page(c), QStringLiteral("http://127.0.0.1/p2.html"));
    }

    void emptyAndMissingDatabase()
    {
        AppFixture app;
        Cursor c;
        QVERIFY(openAllLinks(c, app));
        QVERIFY(c.atEnd() && c.atStart());
        QCOMPARE(c.position(), -1);
        QCOMPARE(c.count(), 0);
        QVERIFY(!c.moveFirst());

        const QString missing = app.path(QStringLiteral("none.mdb"));
        Cursor m;
        m.setDatabase(missing);
        m.setQuery(QString::fromLatin1(Queries::allLinks));
        QSignalSpy errors(&m, &Cursor::dataError);
        QVERIFY(!m.reread());
        QCOMPARE(errors.count(), 1);
        QVERIFY(!QFile::exists(missing)); // opening never creates the file
    }

    void selectionKeepsChangedRows()
    {
        AppFixture app;
        app.addPartner({{"page", "a"}, {"done", "P"}});
        app.addPartner({{"page", "b"}, {"done", "CC"}});
        app.addPartner({{"page", "c"}, {"done", "P"}});
        Cursor c;
        c.setDatabase(app.databasePath());
        c.setQuery(QString::fromLatin1(Queries::pendingLinks));
        QVERIFY(c.reread());
        QCOMPARE(c.count(), 2);
        QVERIFY(c.edit());
        QVERIFY(c.setField(QStringLiteral("done"), QStringLiteral("CC")));
        QVERIFY(c.update());
        QCOMPARE(c.field(QStringLiteral("done")), QStringLiteral("CC")); // shows at once
        QCOMPARE(c.count(), 2);                                          // still selected
        QCOMPARE(app.rows("select done from links where page='a'").value(0).value("done").toString(),
                 QStringLiteral("CC"));
        QVERIFY(c.reread());
        QCOMPARE(c.count(), 1);
        QCOMPARE(page(c), QStringLiteral("c"));
    }

    // The row read and the mark are prepared once; they still see what another program
    // wrote meanwhile, and work on after the connection was closed and opened again.
    void preparedStatementsStayCurrent()
    {
        AppFixture app;
        app.addPartners(3);
        Cursor c;
        QVERIFY(openAllLinks(c, app));
        QCOMPARE(page(c), QStringLiteral("http://127.0.0.1/p1.html"));
        QVERIFY(c.updateRow(c.currentRowId(), {{QStringLiteral("done"), QStringLiteral("CC")}}));

        app.exec("update links set page = 'changed elsewhere' where rowid = 2");
        QVERIFY(c.moveNext());
        QCOMPARE(page(c), QStringLiteral("changed elsewhere"));

        LinkDatabase::closeAll();
        QVERIFY(c.moveNext());
        QCOMPARE(page(c), QStringLiteral("http://127.0.0.1/p3.html"));
        QVERIFY(c.updateRow(c.currentRowId(), {{QStringLiteral("done"), QStringLiteral("P")}}));
        QCOMPARE(app.rows("select done from links order by rowid").value(0).value("done").toString(),
                 QStringLiteral("CC"));
        QCOMPARE(app.rows("select done from links order by rowid").value(2).value("done").toString(),
                 QStringLiteral("P"));
        QVERIFY(!c.updateRow(c.currentRowId(), {{QStringLiteral("nosuchcolumn"), QStringLiteral("x")}}));
    }

    // Rows ahead are read a block at a time: each index must still get its own row's
    // value in a selection that is not in row order, past the first block, and after
    // the cursor changed the field or removed a row before it.
    void fieldAtReadsRowsAhead()
    {
        AppFixture app;
        const int partners = Cursor::aheadRows + 6;
        app.addPartners(partners);
        Cursor c;
        c.setDatabase(app.databasePath());
        c.setQuery(QStringLiteral("Select * from [links] order by rowid desc"));
        QVERIFY(c.reread());
        auto expected = [partners](int index) {
            return QStringLiteral("http://127.0.0.1/p%1.html").arg(partners - index);
        };
        for (int index : {0, 1, Cursor::aheadRows - 1, Cursor::aheadRows, partners - 1})
            QCOMPARE(c.fieldAt(index, QStringLiteral("page")), expected(index));
        QCOMPARE(c.fieldAt(partners, QStringLiteral("page")), QString());
        QCOMPARE(c.fieldAt(1, QStringLiteral("email")), QStringLiteral("p%1@example.com").arg(partners - 1));

        QCOMPARE(c.fieldAt(1, QStringLiteral("page")), expected(1));
        QVERIFY(c.updateRow(c.rowIdAt(2), {{QStringLiteral("Page"), QStringLiteral("changed")}}));
        QCOMPARE(c.fieldAt(2, QStringLiteral("page")), QStringLiteral("changed"));
        QVERIFY(c.moveTo(1));
        QVERIFY(c.remove());
        QCOMPARE(c.fieldAt(1, QStringLiteral("page")), QStringLiteral("changed"));
        QCOMPARE(c.fieldAt(3, QStringLiteral("page")), expected(4));
    }

    void nullReadsAsEmpty()
    {
        AppFixture app;
        app.addPartner({});
        Cursor c;
        QVERIFY(openAllLinks(c, app));
        QCOMPARE(c.field(QStringLiteral("code")), QString());
        QVERIFY(c.isNull(QStringLiteral("code")));
    }

    void addAndRemove()
    {
        AppFixture app;
        app.addPartners(2);
        Cursor c;
        QVERIFY(openAllLinks(c, app));
        QVERIFY(c.addNew());
        QVERIFY(c.isAdding());
        QCOMPARE(page(c), QString());
        QVERIFY(c.setField(QStringLiteral("Page"), QStringLiteral("new"))); // names without case
        QVERIFY(c.update());
        QCOMPARE(c.count(), 3);
        QVERIFY(c.moveToRow(c.lastModified()));
        QCOMPARE(page(c), QStringLiteral("new"));
        QCOMPARE(c.position(), 2);

        QVERIFY(c.remove());
        QVERIFY(c.atEnd());
        QCOMPARE(c.count(), 2);
        QCOMPARE(app.rows("select count(*) as n from links").value(0).value("n").toString(),
                 QStringLiteral("2"));
        QVERIFY(c.moveFirst());
        QVERIFY(c.remove());
        QCOMPARE(page(c), QStringLiteral("http://127.0.0.1/p2.html")); // the row after it
    }

    void rejectsUnknownColumnsAndUnboundValues()
    {
        AppFixture app;
        app.addPartners(1);
        Cursor c;
        c.setDatabase(app.databasePath());
        c.setQuery(QStringLiteral("Select * from [links] where [page] = ?"),
                   {QStringLiteral("x' or '1'='1")});
        QVERIFY(c.reread());
        QCOMPARE(c.count(), 0);
        c.setQuery(QString::fromLatin1(Queries::allLinks));
        QVERIFY(c.reread());
        QVERIFY(c.edit());
        QVERIFY(!c.setField(QStringLiteral("page = 'x', done"), QStringLiteral("x")));
        QVERIFY(!c.updateRow(c.currentRowId(), {{QStringLiteral("nosuch"), QStringLiteral("x")}}));
    }

    void bareTableAsRecordSource()
    {
        AppFixture app;
        Cursor c;
        c.setDatabase(app.databasePath());
        c.setQuery(QStringLiteral("mail"));
        QVERIFY(c.reread());
        QCOMPARE(c.count(), 1);
        QVERIFY(!c.field(QStringLiteral("header")).isEmpty());
    }

    void openLinkDatabaseLoadsFirstTemplate()
    {
        AppFixture app;
        app.exec("delete from mail");
        app.exec("insert into mail (header, footer) values ('H1', 'F1'), ('H2', 'F2')");
        app.addPartners(2);
        runState().databasePath = app.databasePath();
        Cursor data1, data2;
        int editorSteps = 0;
        OpenLinkDatabase({&data1, &data2, [&] { ++editorSteps; }, [&] { ++editorSteps; }});
        QCOMPARE(data1.count(), 2);
        QCOMPARE(editorSteps, 2);
        QCOMPARE(runState().mailHeader, QStringLiteral("H1"));
        QCOMPARE(runState().mailFooter, QStringLiteral("F1"));
    }

    void openLinkDatabaseWithoutFile()
    {
        AppFixture app(false);
        runState().databasePath = app.databasePath();
        runState().mailHeader = QStringLiteral("kept");
        Cursor data1, data2;
        OpenLinkDatabase({&data1, &data2, {}, {}});
        QCOMPARE(data1.position(), -1);
        QCOMPARE(runState().mailHeader, QStringLiteral("kept"));
        QVERIFY(!QFile::exists(app.databasePath()));
    }

    // The column list both the cursor and the editor's search field choice read.
    // A run commits a mark after another for hours: the write-ahead log must be copied
    // back into the file and start over (its header counts the starts), not grow with
    // every partner, and no mark may be lost on the way.
    // The log starts over whether the commits are made where the writes are or left to
    // the commit thread (whose commits end up in the checkpointer's hook there).
    void writeAheadLogStartsOver_data()
    {
        QTest::addColumn<LinkDatabase::Transaction::Commit>("when");
        QTest::newRow("commits made at once") << LinkDatabase::Transaction::Commit::Now;
        QTest::newRow("commits left behind") << LinkDatabase::Transaction::Commit::Behind;
    }

    void writeAheadLogStartsOver()
    {
        QFETCH(LinkDatabase::Transaction::Commit, when);
        AppFixture app;
        app.addPartners(1);
        Cursor c;
        QVERIFY(openAllLinks(c, app));
        QFile log(app.databasePath() + QStringLiteral("-wal"));
        auto startsOver = [&log] {
            if (!log.open(QIODevice::ReadOnly))
                return 0u;
            const QByteArray header = log.read(16);
            log.close();
            return header.size() < 16 ? 0u : qFromBigEndian<quint32>(header.constData() + 12);
        };
        int commits = 0;
        auto commit = [&] {
            const LinkDatabase::Transaction transaction(app.databasePath(), when);
            return c.updateRow(c.currentRowId(),
                               {{QStringLiteral("datechecked"), QString::number(++commits)}});
        };
        while (commits < 2 * WalCheckpointer::checkpointPages)
            QVERIFY(commit());
        QTRY_VERIFY_WITH_TIMEOUT(commit() && startsOver() > 0, 30000);
        LinkDatabase::closeAll();
        QCOMPARE(app.rows("select datechecked from links").value(0).value("datechecked").toString(),
                 QString::number(commits));
    }

    // Between runs the log is copied back into the file once no commit has come for a
    // moment: the file itself then holds the marks, and closing it has little to copy.
    void quietFileHasItsLogCopiedBack()
    {
        AppFixture app;
        app.addPartners(1);
        Cursor c;
        QVERIFY(openAllLinks(c, app));
        int commits = 0;
        while (commits < WalCheckpointer::quietCopyPages)
            QVERIFY(
                c.updateRow(c.currentRowId(), {{QStringLiteral("datechecked"), QString::number(++commits)}}));
        // What the file holds without its log.
        const QString path = app.databasePath();
        auto inFileAlone = [&path] {
            QString value;
            {
                QSqlDatabase file
                    = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("file alone"));
                file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
                file.setDatabaseName(QUrl::fromLocalFile(path).toString() + QStringLiteral("?immutable=1"));
                if (file.open()) {
                    QSqlQuery query(file);
                    if (query.exec(QStringLiteral("select datechecked from links")) && query.next())
                        value = query.value(0).toString();
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("file alone"));
            return value;
        };
        QVERIFY(inFileAlone() != QString::number(commits));
        QTRY_COMPARE_WITH_TIMEOUT(inFileAlone(), QString::number(commits), 30000);
    }

    // A commit left to the commit thread is done before the connection is used again:
    // once the cursor has read its row, another connection sees that row committed.
    void commitBehindComesBeforeTheNextUse()
    {
        AppFixture app;
        app.addPartners(2);
        Cursor c;
        QVERIFY(openAllLinks(c, app));
        const QString path = app.databasePath();
        for (int i = 1; i <= 100; ++i) {
            {
                const LinkDatabase::Transaction transaction(path, LinkDatabase::Transaction::Commit::Behind);
                QVERIFY(c.updateRow(c.rowIdAt(0), {{QStringLiteral("done"), QString::number(i)}}));
            }
            QCOMPARE(c.field(QStringLiteral("done")), QString::number(i));
            QCOMPARE(app.rows("select done from links where rowid = 1").value(0).value("done").toString(),
                     QString::number(i));
        }
    }

    // The next row read ahead is the one the move shows, unless the cursor wrote it since
    // or its time ran out.
    void nextRowReadAhead()
    {
        AppFixture app;
        app.addPartners(3);
        Cursor c;
        QVERIFY(openAllLinks(c, app));
        c.readNextAhead();
        QVERIFY(c.moveNext());
        QCOMPARE(page(c), QStringLiteral("http://127.0.0.1/p2.html"));

        c.readNextAhead();
        QVERIFY(c.updateRow(c.rowIdAt(2), {{QStringLiteral("page"), QStringLiteral("written since")}}));
        QVERIFY(c.moveNext());
        QCOMPARE(page(c), QStringLiteral("written since"));

        QVERIFY(c.moveFirst());
        c.readNextAhead();
        app.exec("update links set page = 'changed elsewhere' where rowid = 2");
        QTest::qWait(Cursor::nextKeptMs + 20);
        QVERIFY(c.moveNext());
        QCOMPARE(page(c), QStringLiteral("changed elsewhere"));

        QVERIFY(c.moveLast());
        c.readNextAhead(); // there is none
        QVERIFY(c.moveNext());
        QCOMPARE(page(c), QString());
    }

    void tableColumns()
    {
        AppFixture app;
        QCOMPARE(LinkDatabase::columns(app.databasePath(), QStringLiteral("links")),
                 (QStringList{"page", "email", "name", "code", "done", "datechecked"}));
        QCOMPARE(LinkDatabase::columns(app.databasePath(), QStringLiteral("mail")),
                 (QStringList{"header", "footer"}));
        QVERIFY(LinkDatabase::columns(app.databasePath(), QStringLiteral("partners")).isEmpty());
        AppFixture empty(false);
        QVERIFY(LinkDatabase::columns(empty.databasePath(), QStringLiteral("links")).isEmpty());
        QVERIFY(!QFile::exists(empty.databasePath()));
    }
};

QTEST_GUILESS_MAIN(TestCursor)
#include "test_cursor.moc"
