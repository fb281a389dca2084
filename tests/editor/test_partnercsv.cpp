/*
 * Checks partner export and import against real database files. One test writes awkward values
 * out, reads the file with an independent CSV reader and imports it into a second, fresh database,
 * which must end up with equal rows. The others hand the importer files written byte by byte, good
 * and bad, and check the result's ok, rows and error fields together with the links table.
 */
#include "editor/partnercsv.h"
#include "appfixture.h"
#include "csvreader.h"
#include "quilloxtest.h"

#include <QTest>

namespace {

// A CSV field cannot tell NULL from an empty string, so coalesce makes the two equal. Without it
// the third awkward partner, which leaves most columns out, could differ after a round trip that
// lost nothing.
const QString linksRows = QStringLiteral(
    "select coalesce(page, '') as page, coalesce(email, '') as email, coalesce(name, '') as name, "
    "coalesce(code, '') as code, coalesce(done, '') as done, coalesce(datechecked, '') as datechecked "
    "from links order by rowid");

// Partners whose values a CSV file or a spreadsheet could get wrong.
void addAwkwardPartners(const AppFixture &app)
{
    // Covers what CSV must quote or encode: a comma, double quotes, a non-ASCII letter, and line
    // breaks both inside and at the end of a field.
    app.addPartner({{"page", "http://a.example/?x=1,2"},
                    {"email", "a@partner.example"},
                    {"name", "M\u00fcller \"the\" partner"},
                    {"code", "<a href=\"http://mysite.example/\">\r\nMy Site</a>\r\n"},
                    {"done", "CC"},
                    {"datechecked", "03-14-2001 ; 10:22:05"}});
    // These values start with =, ', - and @. A spreadsheet may take such text as a formula or, for
    // the apostrophe, as a text marker.
    app.addPartner({{"page", "=HYPERLINK(\"http://evil.example\")"},
                    {"email", "'quoted@partner.example"},
                    {"name", "-5"},
                    {"code", "@SUM(A1)"}});
    app.addPartner({{"page", "http://b.example/"}, {"email", ""}});
}

}

// The partners as CSV: what an export writes (read by Python's csv module, as a
// spreadsheet program reads it), and the import that adds every record of a file or
// none.
class TestPartnerCsv : public QuilloxTest
{
    Q_OBJECT

private slots:
    void exportThenImportGivesTheSameRows()
    {
        AppFixture from;
        addAwkwardPartners(from);
        const QString file = from.path(QStringLiteral("partners.csv"));
        const CsvTransfer exported = exportPartnersCsv(from.databasePath(), file);
        QVERIFY2(exported.ok, qPrintable(exported.error));
        QCOMPARE(exported.rows, 3);

        const QList<QStringList> read = readCsvWithPython(file);
        // The header and three partners. The line breaks inside the code field must not count as
        // further records.
        QCOMPARE(read.size(), 4);
        QCOMPARE(read.at(0), (QStringList{"page", "email", "name", "code", "done", "datechecked"}));
        QCOMPARE(read.at(1).at(3), QStringLiteral("<a href=\"http://mysite.example/\">\r\nMy Site</a>\r\n"));
        // A spreadsheet opening the file runs none of it.
        QCOMPARE(read.at(2).mid(0, 4),
                 (QStringList{"'=HYPERLINK(\"http://evil.example\")", "''quoted@partner.example", "'-5",
                              "'@SUM(A1)"}));

        AppFixture into;
        const CsvTransfer imported = importPartnersCsv(into.databasePath(), file);
        QVERIFY2(imported.ok, qPrintable(imported.error));
        QCOMPARE(imported.rows, 3);
        QCOMPARE(into.rows(linksRows), from.rows(linksRows));
    }

    // Columns in any order and letter case; those the header leaves out stay empty,
    // and the partners already there stay as they were.
    void importAddsBesideExistingPartners()
    {
        AppFixture app;
        app.addPartner({{"page", "http://old.example/"}, {"email", "old@partner.example"}, {"done", "CM"}});
        // The byte order mark is a literal of its own because a hex escape takes in every hex
        // digit that follows: joined to Email, \xBF would swallow the E.
        app.writeFile(QStringLiteral("new.csv"),
                      "\xEF\xBB\xBF"
                      "Email,PAGE\r\nnew@partner.example,http://new.example/\r\n"
                      "second@partner.example,http://second.example/\r\n");
        const CsvTransfer imported
            = importPartnersCsv(app.databasePath(), app.path(QStringLiteral("new.csv")));
        QVERIFY2(imported.ok, qPrintable(imported.error));
        QCOMPARE(imported.rows, 2);
        const QList<QVariantMap> rows
            = app.rows(QStringLiteral("select page, email, done from links order by rowid"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).value("done").toString(), QStringLiteral("CM"));
        QCOMPARE(rows.at(2).value("page").toString(), QStringLiteral("http://second.example/"));
        // Queried without coalesce, unlike linksRows, because this check needs to see that a
        // column missing from the header is stored as NULL and not as an empty string.
        QVERIFY(rows.at(2).value("done").isNull());
    }

    void badFileAddsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray header = "page,email\r\n";
        QTest::newRow("a field too many") << header
                + "http://a.example/,a@x.example\r\n\"http://b.example/\r\nstill b\",b@x.example,extra\r\n"
                                          << "line 3: the record has 3 fields, the header names 2";
        QTest::newRow("a quote not closed")
            << header + "http://a.example/,a@x.example\r\n\"http://b.example/,b@x.example\r\n"
            << "line 3: the quoted field opened on line 3 is not closed";
        // The byte FC is a u with umlaut in Latin-1 but never occurs in valid UTF-8.
        QTest::newRow("not UTF-8") << header + "http://a.example/,a@x.example\r\nM\xfcller,b@x.example\r\n"
                                   << "line 3: the text is not UTF-8";
        QTest::newRow("a column links has not")
            << QByteArray("page,phone\r\nhttp://a.example/,123\r\n")
            << "line 1: the header names \"phone\", which is no column of the partners";
        // Column names match without regard to case, so page and Page are the same column, and the
        // message gives it in lower case.
        QTest::newRow("a column twice")
            << QByteArray("page,Page\r\nx,y\r\n") << "line 1: the header names \"page\" twice";
        // With no bytes at all there is no line to name, so this message has no line number.
        QTest::newRow("empty") << QByteArray() << "the file holds no header row";
    }

    void badFileAddsNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        AppFixture app;
        app.addPartner({{"page", "http://old.example/"}, {"email", "old@partner.example"}});
        app.writeFile(QStringLiteral("bad.csv"), bytes);
        const CsvTransfer imported
            = importPartnersCsv(app.databasePath(), app.path(QStringLiteral("bad.csv")));
        QVERIFY(!imported.ok);
        QCOMPARE(imported.error, error);
        // Only the partner added beforehand is left, even where a valid record came before the
        // faulty one.
        QCOMPARE(app.rows(linksRows).size(), 1);
    }
};

QTEST_MAIN(TestPartnerCsv)
#include "test_partnercsv.moc"
