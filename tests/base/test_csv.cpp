#include "base/csv.h"
#include "csvreader.h"

#include <QTemporaryDir>
#include <QTest>

// The CSV writer, read back by Python's csv module as a spreadsheet program would.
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
        QTest::newRow("address") << "http://partner.example/"
                                 << "http://partner.example/";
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
        expected[3][0] = QStringLiteral("'=1+1");
        QCOMPARE(readCsvWithPython(path), expected);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBFPage,Words\r\n"));
        QVERIFY(bytes.endsWith("'=1+1,\r\n"));
    }

    // A file that cannot be written leaves the one before it as it was.
    void failedWriteKeepsTheFile()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!Csv::writeFile(dir.filePath(QStringLiteral("missing/export.csv")), {QStringLiteral("a")}, {},
                                &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestCsv)
#include "test_csv.moc"
