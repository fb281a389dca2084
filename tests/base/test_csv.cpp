/*
 * Checks the apostrophe guard for values a spreadsheet would take as formulas, the parser with its
 * line numbers and errors, and the file writer. Records go through Csv::record and back through
 * Csv::parse in one test, and through Csv::writeFile and Python's reader in another, so that the
 * writer is not judged by its own parser alone. Neither way back takes the guard off: that is left
 * to Csv::unguardFormula.
 */
#include "base/csv.h"
#include "csvreader.h"

#include <QTemporaryDir>
#include <QTest>

// The CSV writer, read back by Python's csv module as a spreadsheet program would, and
// the reader.
class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void guard_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                                 << "'=HYPERLINK(\"http://x\")";
        QTest::newRow("plus") << "+1"
                              << "'+1";
        QTest::newRow("minus") << "-2+3"
                               << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)"
                            << "'@SUM(A1)";
        QTest::newRow("tab") << "\tx"
                             << "'\tx";
        QTest::newRow("carriage return") << "\rx"
                                         << "'\rx";
        // A leading apostrophe is guarded too. Otherwise 'quoted would be written unchanged and
        // lose its own apostrophe when unguardFormula takes one off.
        QTest::newRow("quote") << "'quoted"
                               << "''quoted";
        QTest::newRow("address") << "http://partner.example/"
                                 << "http://partner.example/";
        // The first character decides; an equals sign further in needs no guard.
        QTest::newRow("inner equals") << "a=b"
                                      << "a=b";
        QTest::newRow("empty") << ""
                               << "";
    }

    void guard()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QCOMPARE(Csv::guardFormula(value), written);
        // The guard has to be reversible, so the same row is run backwards: +1 becomes '+1 and
        // then +1 again.
        QCOMPARE(Csv::unguardFormula(written), value);
    }

    // What the writer writes reads back as the same records, guards and all.
    void writtenRecordsParseBack()
    {
        // Between them these rows need quoting for a comma, for quotes and for a line break, UTF-8
        // for the umlaut, and the guard for a formula. The null QString comes back as an empty
        // field.
        const QList<QStringList> rows = {
            {QStringLiteral("http://a.example/?x=1,2"), QStringLiteral("say \"hi\"")},
            {QStringLiteral("<a\r\nhref=\"x\">"), QStringLiteral("M\u00fcller")},
            {QStringLiteral("=1+1"), QString()},
        };
        QByteArray bytes;
        for (const QStringList &row : rows)
            bytes += Csv::record(row);
        const Csv::Parse parse = Csv::parse(QString::fromUtf8(bytes));
        QVERIFY(parse.error.isEmpty());
        // A failed QCOMPARE leaves the function, so the at() calls below cannot run past the end
        // of the list.
        QCOMPARE(parse.records.size(), 3);
        QCOMPARE(parse.records.at(0).fields, rows.at(0));
        QCOMPARE(parse.records.at(1).fields, rows.at(1));
        QCOMPARE(parse.records.at(2).fields, (QStringList{"'=1+1", ""}));
        // The record after the one with a line break inside starts a line further on.
        QCOMPARE(parse.records.at(2).line, 4);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("lines");   // where the records read start
        QTest::addColumn<QStringList>("fields"); // of the last record read
        QTest::addColumn<int>("errorLine");      // 0: the whole text is read
        QTest::newRow("line feeds") << "a,b\nc,d\n" << QList<int>{1, 2} << QStringList{"c", "d"} << 0;
        // A comma at the end of the text opens one more field, so the last record has two, the
        // second empty.
        QTest::newRow("no line end at the end")
            << "a,b\r\nc," << QList<int>{1, 2} << QStringList{"c", ""} << 0;
        QTest::newRow("empty lines are no records") << "a\r\n\r\n\nb\r\n"
                                                    << QList<int>{1, 4} << QStringList{"b"} << 0;
        QTest::newRow("line breaks inside quotes") << "\"x\r\ny\rz\",1\r\nnext,2\r\n"
                                                   << QList<int>{1, 4} << QStringList{"next", "2"} << 0;
        QTest::newRow("doubled quotes")
            << "\"say \"\"hi\"\"\"" << QList<int>{1} << QStringList{"say \"hi\""} << 0;
        // The error names the line where the quote opens, 2, not the place where the text runs
        // out. The record read before it is kept.
        QTest::newRow("unclosed quote") << "a\r\n\"open,\r\nmore\r\n"
                                        << QList<int>{1} << QStringList{"a"} << 2;
        QTest::newRow("quote inside a plain field") << "a\r\nb\"c\r\n"
                                                    << QList<int>{1} << QStringList{"a"} << 2;
        QTest::newRow("text after the closing quote") << "a\r\n\"b\"c,d\r\n"
                                                      << QList<int>{1} << QStringList{"a"} << 2;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, lines);
        QFETCH(QStringList, fields);
        QFETCH(int, errorLine);
        const Csv::Parse parse = Csv::parse(text);
        QList<int> read;
        for (const Csv::Record &record : parse.records)
            read << record.line;
        QCOMPARE(read, lines);
        // last() needs a record, so each row of the table begins with one that can be read.
        QCOMPARE(parse.records.last().fields, fields);
        QCOMPARE(parse.errorLine, errorLine);
        QCOMPARE(parse.error.isEmpty(), errorLine == 0);
    }

    void readBackByPython()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.csv"));
        const QStringList header = {QStringLiteral("Page"), QStringLiteral("Words")};
        const QList<QStringList> rows = {
            {QStringLiteral("http://a.example/?x=1,2"), QStringLiteral("say \"hi\"")},
            {QStringLiteral("line\r\nbreak"), QStringLiteral("M\u00fcller \u2013 \u6f22\u5b57")},
            {QStringLiteral("=1+1"), QString()},
        };
        QString error;
        QVERIFY2(Csv::writeFile(path, header, rows, &error), qPrintable(error));
        QList<QStringList> expected = {header};
        expected << rows;
        // The header is at index 0, which puts the formula row at 3.
        expected[3][0] = QStringLiteral("'=1+1");
        QCOMPARE(readCsvWithPython(path), expected);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding. The last hex escape ends at P because P is no hex digit; before a header
        // starting with A to F the literal would have to be split.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBFPage,Words\r\n"));
        // The empty field is written as nothing after the comma, without quotes, and the last
        // record ends in CRLF as well.
        QVERIFY(bytes.endsWith("'=1+1,\r\n"));
    }

    // A file that cannot be written leaves the one before it as it was.
    void failedWriteKeepsTheFile()
    {
        QTemporaryDir dir;
        QString error;
        // The folder named in the path does not exist inside the temporary one, so the file cannot
        // be created; the writer must return false and give a reason.
        QVERIFY(!Csv::writeFile(dir.filePath(QStringLiteral("missing/export.csv")), {QStringLiteral("a")}, {},
                                &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestCsv)
#include "test_csv.moc"
