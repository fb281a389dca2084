/*
 * Feeds page addresses to fetchOperationText() and compares the whole operation string. The page
 * name is what follows the last slash, and the local target path stays the same in each row.
 */
#include "fetch/pageaddress.h"

#include <QTest>

// The operation text every fetch hands the transfer component.
class TestPageAddress : public QObject
{
    Q_OBJECT
private slots:
    void operationText_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("operation");
        QTest::newRow("page after the last slash") << "http://partner.example/links/page.html"
                                                   << "GET page.html C:\\quillox.htm";
        // An empty page name still keeps its place, so two blanks stand between GET and the path.
        QTest::newRow("ends with a slash") << "http://partner.example/"
                                           << "GET  C:\\quillox.htm";
        QTest::newRow("no slash") << "partner.example"
                                  << "GET  C:\\quillox.htm";
        // The cut is made at the last slash only, leaving "?x=1" attached to "b".
        QTest::newRow("query kept") << "http://p.example/a/b?x=1"
                                    << "GET b?x=1 C:\\quillox.htm";
        QTest::newRow("empty") << ""
                               << "GET  C:\\quillox.htm";
    }
    void operationText()
    {
        QFETCH(QString, address);
        QFETCH(QString, operation);
        QCOMPARE(fetchOperationText(address), operation);
    }
};

QTEST_MAIN(TestPageAddress)
#include "test_pageaddress.moc"
