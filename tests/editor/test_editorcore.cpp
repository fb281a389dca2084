/*
 * Runs table-driven checks of wildcard matching, the SQL search built on it, the splitting of
 * import files into lines and the storing of line pairs as partners. Each test that needs storage
 * builds its own AppFixture, so row ids and counts can be written out in the expectations. The
 * import tests open a reader on a written file and read a cursor first, then hand both to the
 * import and compare its result with a separate SQL query on the table. Refusals come from a
 * trigger inside the database, so the import meets a real SQL error.
 */
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/pattern.h"
#include "editor/importfile.h"
#include "editor/partnerimport.h"
#include "editor/partnersearch.h"
#include "appfixture.h"
#include "quilloxtest.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

// The widget-free parts of the partner editor: the wildcard matcher, the search field
// choice, the import file reader and the import.
class TestEditorCore : public QuilloxTest
{
    Q_OBJECT

    static QStringList linksColumns() { return {"page", "email", "name", "code", "done", "datechecked"}; }

    // page|email of every partner, in the order they were added.
    static QStringList partners(const AppFixture &app)
    {
        // A NULL and an empty column both turn into an empty string here, so "p1|" does not tell
        // which of the two was stored; tests that care look at the column itself.
        QStringList out;
        for (const QVariantMap &row : app.rows("select page, email from links order by rowid"))
            out << row.value("page").toString() + "|" + row.value("email").toString();
        return out;
    }

    // The cursor over the fixture's links.mdb with that record source, read.
    static bool readLinks(Cursor &cursor, const AppFixture &app, const QString &query)
    {
        // The result of reread() is passed on so that the caller's QVERIFY ends the test on an
        // unreadable record source, before anything is imported through it.
        cursor.setDatabase(app.databasePath());
        cursor.setQuery(query);
        return cursor.reread();
    }

    // max() over an empty table gives one row holding NULL, which becomes 0 here and not the -1
    // that an import result carries when nothing was stored.
    static qint64 lastRowId(const AppFixture &app)
    {
        return app.rows("select max(rowid) as id from links").value(0).value("id").toLongLong();
    }

private slots:
    void patternMatches_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("contains, any case") << "*news*"
                                            << "http://NEWS.example/" << true;
        QTest::newRow("contains, missing") << "*news*"
                                           << "http://example/" << false;
        QTest::newRow("apostrophe") << "*o'neil*"
                                    << "Mr O'Neil" << true;
        // An apostrophe in the pattern has to be present in the text; it is not skipped as
        // punctuation.
        QTest::newRow("apostrophe absent") << "*o'neil*"
                                           << "oneil" << false;
        QTest::newRow("star in the middle") << "*ab*cd*"
                                            << "xxABzzzCDyy" << true;
        // Order counts: after "ab" only "dc" is left, and that holds no "cd".
        QTest::newRow("star needs both ends") << "*ab*cd*"
                                              << "abdc" << false;
        // "**" is what an empty search text becomes between its two stars, so it has to accept the
        // empty string too.
        QTest::newRow("empty search matches empty") << "**"
                                                    << "" << true;
        QTest::newRow("question mark one char") << "a?c"
                                                << "abc" << true;
        // The question mark stands for exactly one character, so "a?c" needs three characters and
        // "ac" has two.
        QTest::newRow("question mark not zero") << "a?c"
                                                << "ac" << false;
        QTest::newRow("digit") << "p#"
                               << "p7" << true;
        QTest::newRow("digit not letter") << "p#"
                                          << "px" << false;
        QTest::newRow("list") << "[abc]x"
                              << "Bx" << true;
        QTest::newRow("list miss") << "[abc]x"
                                   << "dx" << false;
        QTest::newRow("negated list") << "[!abc]x"
                                      << "dx" << true;
        QTest::newRow("negated list miss") << "[!abc]x"
                                           << "ax" << false;
        QTest::newRow("range") << "[a-f]1"
                               << "E1" << true;
        // Case is ignored for the ends of a range as well: "e" lies in A-F just as "E" lies in a-f
        // in the row above.
        QTest::newRow("range upper") << "[A-F]1"
                                     << "e1" << true;
        QTest::newRow("range miss") << "[a-f]1"
                                    << "g1" << false;
        // Inside brackets the star loses its meaning, which gives a pattern a way to ask for a
        // real star.
        QTest::newRow("bracketed star is literal") << "a[*]b"
                                                   << "a*b" << true;
        QTest::newRow("bracketed star not wildcard") << "a[*]b"
                                                     << "axb" << false;
        // Without a closing bracket the "[" is an ordinary character: the first star takes "x",
        // "[ab" matches itself and the last star takes "c".
        QTest::newRow("unterminated bracket literal") << "*[ab*"
                                                      << "x[abc" << true;
        // Read as a list left open, "[ab" would accept "a"; read as three literal characters it
        // does not.
        QTest::newRow("unterminated bracket no wildcard list") << "[ab"
                                                               << "a" << false;
        // An empty pair of brackets matches no character at all, so "a[]b" behaves like "ab".
        QTest::newRow("empty brackets") << "a[]b"
                                        << "ab" << true;
        // Case folding has to reach beyond ASCII, where SQLite's built-in LIKE stops by default.
        QTest::newRow("unicode case") << "*STRASSE*ÄÖÜ*"
                                      << "strasse äöü" << true;
        QTest::newRow("greek case") << "*σοφία*"
                                    << "ΣΟΦΊΑ" << true;
        // The four bytes are one character that QString holds as two UTF-16 units. The question
        // mark must take both, or the "x" would be compared with the second half.
        QTest::newRow("beyond bmp") << "?x" << QString::fromUtf8("\xF0\x9F\x98\x80x") << true;
        // Percent and underscore are the wildcards of SQL's LIKE; here they match only themselves.
        QTest::newRow("percent is literal") << "a%"
                                            << "abc" << false;
        QTest::newRow("underscore is literal") << "a_c"
                                               << "abc" << false;
        // A pattern without stars has to cover the text from end to end; "abc" leaves the "d"
        // over.
        QTest::newRow("whole text") << "abc"
                                    << "abcd" << false;
    }
    void patternMatches()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(WildcardPattern(pattern).matches(text), matches);
    }

    // The function runs in SQL as the search runs it: bound pattern, NULL never
    // matches, and search texts that look like SQL change nothing.
    void searchThroughSql_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("page news") << "page"
                                   << "news" << QStringList{"http://NEWS/a", "http://news/b"};
        // The second partner has no e-mail (NULL) and is left out, while the third has an empty
        // one and is found. That is how an empty search lists the partners with a value.
        QTest::newRow("empty text lists values only") << "email"
                                                      << "" << QStringList{"http://NEWS/a", "o'neil"};
        QTest::newRow("apostrophe") << "page"
                                    << "o'neil" << QStringList{"o'neil"};
        // In this row and the two after it the text contains SQL punctuation. It is searched for
        // as it stands, and since none of the three pages contains it, the list is empty.
        QTest::newRow("quote injection") << "page"
                                         << "x') or 1=1 --" << QStringList{};
        QTest::newRow("statement injection") << "page"
                                             << "'; delete from links; --" << QStringList{};
        QTest::newRow("bracket injection") << "page"
                                           << "] or 1=1 or [" << QStringList{};
    }
    void searchThroughSql()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QStringList, pages);
        AppFixture app;
        app.addPartner({{"page", "http://NEWS/a"}, {"email", "a@x"}});
        app.addPartner({{"page", "http://news/b"}});
        app.addPartner({{"page", "o'neil"}, {"email", ""}});
        Cursor cursor;
        cursor.setDatabase(app.databasePath());
        // The column goes into the query text, the search text into the separate list of bound
        // values, so only the column has to be a checked name.
        cursor.setQuery(PartnerSearch::query(column), PartnerSearch::values(text));
        QVERIFY(cursor.reread());
        QStringList found;
        // With no match there is no current record after moveFirst(), so the loop body is skipped
        // and found stays empty.
        for (cursor.moveFirst(); cursor.hasCurrent(); cursor.moveNext())
            found << cursor.field("page");
        QCOMPARE(found, pages);
        // The count goes through the fixture rather than the cursor, so it shows the table itself
        // and not the search's selection.
        QCOMPARE(app.rows("select count(*) as n from links").value(0).value("n").toInt(), 3);
    }

    void fieldChoice_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::newRow("Link") << "Link"
                              << "page";
        QTest::newRow("EMail") << "EMail"
                               << "email";
        QTest::newRow("Name") << "Name"
                              << "name";
        QTest::newRow("Code") << "Code"
                              << "code";
        // Column names are accepted in any case and come back in the spelling of the column list.
        QTest::newRow("email any case") << "email"
                                        << "email";
        QTest::newRow("NAME") << "NAME"
                              << "name";
        QTest::newRow("page by its own name") << "Page"
                                              << "page";
        // A column outside the four offered names is still accepted, because the choice also looks
        // through the column list passed in.
        QTest::newRow("other column") << "DateChecked"
                                      << "datechecked";
        // "Link" is a name for the page column and no column itself, so it is recognised only in
        // this exact spelling; "link" gives the empty string that means no such field.
        QTest::newRow("link lower case") << "link"
                                         << "";
        QTest::newRow("unknown") << "phone"
                                 << "";
        QTest::newRow("sql as field") << "page] = '' or [page"
                                      << "";
        // SQLite would accept rowid in a query although it is not among the listed columns; the
        // choice goes by the list and refuses it.
        QTest::newRow("rowid is no column") << "rowid"
                                            << "";
    }
    void fieldChoice()
    {
        QFETCH(QString, field);
        QFETCH(QString, column);
        QCOMPARE(PartnerSearch::column(field, linksColumns()), column);
    }

    void importLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("endsAfterLastLine");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << true;
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"} << true;
        QTest::newRow("cr only") << QByteArray("a\rb\r") << QStringList{"a", "b"} << true;
        QTest::newRow("lf only") << QByteArray("a\nb\nc\n") << QStringList{"a", "b", "c"} << true;
        QTest::newRow("lf beside crlf") << QByteArray("a\nb\r\nc") << QStringList{"a", "b", "c"} << true;
        // Only CR followed by LF counts as one line end. In the order LF, CR each ends a line,
        // which leaves an empty line between "a" and "b".
        QTest::newRow("lf cr is two line ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"} << true;
        QTest::newRow("lf lf is a blank line") << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"} << true;
        // The second line end closes an empty line, so two lines come out, but no third one is
        // made up after it.
        QTest::newRow("trailing blank line") << QByteArray("a\r\n\r\n") << QStringList{"a", ""} << true;
        QTest::newRow("blank in the middle") << QByteArray("a\r\n\r\nc") << QStringList{"a", "", "c"} << true;
        // Lines are not trimmed: the blanks on both sides of "a" belong to the text.
        QTest::newRow("blanks kept") << QByteArray(" a \r\n") << QStringList{" a "} << true;
        QTest::newRow("empty") << QByteArray() << QStringList{} << true;
        // The byte E9 is é in Windows-1252 and would be invalid on its own in UTF-8, so the row
        // shows which encoding the reader uses.
        QTest::newRow("windows-1252") << QByteArray("caf\xe9\r\n") << QStringList{"café"} << true;
    }
    void importLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        AppFixture app;
        app.writeFile("import.txt", bytes);
        ImportFileReader reader(app.path("import.txt"));
        QVERIFY(reader.isOpen());
        QStringList read;
        QString line;
        // atEnd() is asked before each read, so a readLine() that fails inside the loop is an
        // error and not the normal end.
        while (!reader.atEnd()) {
            QVERIFY(reader.readLine(line));
            read << line;
        }
        QCOMPARE(read, lines);
        // Reading on past the end reports false instead of handing out an empty line, which could
        // be mistaken for a blank one.
        QVERIFY(!reader.readLine(line));
    }

    // Each pair of lines becomes a partner with only page and e-mail set; the import is
    // complete only when the file ends right after a pair.
    void importPartners_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("started");
        QTest::newRow("two pairs") << QByteArray("p1\r\ne1\r\np2\r\ne2\r\n") << QStringList{"p1|e1", "p2|e2"}
                                   << true << true;
        // "p2" has no e-mail line to go with it: it is not stored, the pair before it stays, and
        // the result is not complete.
        QTest::newRow("odd line left over")
            << QByteArray("p1\r\ne1\r\np2\r\n") << QStringList{"p1|e1"} << false << true;
        // A blank line counts as the first half of a pair, so this file too ends in the middle of
        // one.
        QTest::newRow("blank last line")
            << QByteArray("p1\r\ne1\r\n\r\n") << QStringList{"p1|e1"} << false << true;
        QTest::newRow("blank line paired") << QByteArray("\r\ne1\r\n") << QStringList{"|e1"} << true << true;
        // A file without lines is complete, as no pair was broken off, yet not started, as there
        // was nothing to store.
        QTest::newRow("empty file") << QByteArray() << QStringList{} << true << false;
        QTest::newRow("line feeds only")
            << QByteArray("p1\ne1\np2\ne2\n") << QStringList{"p1|e1", "p2|e2"} << true << true;
    }
    void importPartners()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, added);
        QFETCH(bool, complete);
        QFETCH(bool, started);
        AppFixture app;
        // This partner takes row id 1, so the first imported one gets 2. Its status CC keeps it
        // out of the search for P below.
        app.addPartner({{"page", "kept"}, {"email", "kept@example.com"}, {"done", "CC"}});
        app.writeFile("import.txt", bytes);
        ImportFileReader reader(app.path("import.txt"));
        // Through a search that selects none of them: the partners go into the table.
        Cursor cursor;
        QVERIFY(readLinks(cursor, app, QStringLiteral("Select * from [links] where [done] = 'P'")));
        // The spy is set up after the cursor was read, so it counts only moves made by the import.
        QSignalSpy moved(&cursor, &Cursor::moved);

        // The leading :: is needed: inside this class the plain name means the test method, which
        // hides the import function.
        const ImportResult result = ::importPartners(cursor, reader);
        QCOMPARE(result.complete, complete);
        QCOMPARE(result.started, started);
        QCOMPARE(partners(app), QStringList{"kept|kept@example.com"} + added);
        // Both row ids are -1 when nothing was stored, so a caller can tell that from a real row.
        QCOMPARE(result.firstStored, added.isEmpty() ? -1 : 2);
        QCOMPARE(result.lastStored, added.isEmpty() ? -1 : lastRowId(app));
        // The four columns that the file does not supply must be NULL, not empty strings; row id 1
        // is the partner that was there before.
        for (const QVariantMap &row :
             app.rows("select name, code, done, datechecked from links where rowid > 1"))
            for (const QVariant &value : row)
                QVERIFY(value.isNull());
        QCOMPARE(moved.count(), 0);
        QVERIFY(!cursor.isAdding());
    }

    // A partner the store refuses ends the import; those stored before it stay, and the
    // cursor is left browsing without having said a word.
    void importStopsAtARefusedPartner()
    {
        // raise(abort) undoes just the refused insert and leaves the surrounding transaction open,
        // so the partners stored before it can still be kept.
        AppFixture app;
        app.exec("create trigger refuse before insert on links when new.page = 'bad' "
                 "begin select raise(abort, 'refused'); end");
        // The third pair would be accepted by the trigger. Its absence below shows that the import
        // ends at the refusal and does not skip over it.
        app.writeFile("import.txt", "p1\r\ne1\r\nbad\r\ne2\r\np3\r\ne3\r\n");
        ImportFileReader reader(app.path("import.txt"));
        Cursor cursor;
        QVERIFY(readLinks(cursor, app, QStringLiteral("Select * from [links]")));
        QSignalSpy failures(&cursor, &Cursor::dataError);

        const ImportResult result = ::importPartners(cursor, reader);
        QVERIFY(!result.complete);
        QVERIFY(result.started);
        QCOMPARE(result.lastStored, lastRowId(app));
        QCOMPARE(partners(app), QStringList{"p1|e1"});
        // The refusal is reported through the result alone; a dataError signal would reach whoever
        // listens to the cursor as a second report.
        QCOMPARE(failures.count(), 0);
        QVERIFY(!cursor.isAdding());
    }

    // Between its transactions of 5,000 partners the import tells how far it has come;
    // a sink that says no ends it there, with what was stored kept.
    void importTellsItsProgress()
    {
        AppFixture app;
        QByteArray bytes;
        // One digit per page keeps each pair at 7 bytes, so 12,000 pairs make 84,000 bytes and
        // 5,000 pairs end at byte 35,000.
        for (int i = 0; i < 12000; ++i)
            bytes += "p" + QByteArray::number(i % 10) + "\r\ne\r\n";
        app.writeFile("import.txt", bytes);
        ImportFileReader reader(app.path("import.txt"));
        Cursor cursor;
        QVERIFY(readLinks(cursor, app, QStringLiteral("Select * from [links]")));
        QList<QList<qsizetype>> told;
        const ImportResult result
            = ::importPartners(cursor, reader, [&told](qsizetype lines, qsizetype position, qsizetype size) {
                  // The first call leaves one entry and answers true, the second leaves two and
                  // answers false, which ends the import with 2,000 pairs unread.
                  told.append({lines, position, size});
                  return told.size() < 2;
              });
        QCOMPARE(told, (QList<QList<qsizetype>>{{10000, 35000, 84000}, {20000, 70000, 84000}}));
        QVERIFY(!result.complete);
        QVERIFY(result.started);
        // The second block was already stored when the sink was asked, so its answer of no costs
        // none of the 10,000.
        QCOMPARE(partners(app).size(), 10000);
        QCOMPARE(result.lastStored, lastRowId(app));
        // The cursor has taken in the imported partners by itself; the test does not reread it.
        QCOMPARE(cursor.count(), 10000);
    }

    void importFileMissing()
    {
        AppFixture app;
        ImportFileReader reader(app.path("missing.txt"));
        // A missing file shows in isOpen(); a read attempted all the same fails quietly and gives
        // no line.
        QVERIFY(!reader.isOpen());
        QString line;
        QVERIFY(!reader.readLine(line));
    }
};

// The class with Q_OBJECT is defined in this source file, so the output of moc has to be included
// after it, or its meta-object would be missing at link time.
QTEST_MAIN(TestEditorCore)
#include "test_editorcore.moc"
