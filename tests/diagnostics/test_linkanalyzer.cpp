#include "diagnostics/linkanalyzer.h"

#include <QTest>

#include <vector>

// The analyzer hands pages to its threads in batches and their words back in batches:
// whatever the number of pages and however they arrive, every page's words come back
// once, to its own caller, and a wait for them ends.
class TestLinkAnalyzer : public QObject
{
    Q_OBJECT

    // A found code, in a comment on odd pages: each page's words tell which it was
    // (no robots.txt is asked: the page was not fetched).
    static LinkFacts pageWith(int number)
    {
        LinkFacts facts;
        facts.code = QStringLiteral("<a href=\"http://www.quillox.example/\">Quillox</a>");
        const QString link = number % 2 ? QStringLiteral("<!-- %1 -->").arg(facts.code) : facts.code;
        facts.pageText
            = QStringLiteral("<html><body><p>Partner %1</p>%2</body></html>").arg(number).arg(link);
        return facts;
    }

private slots:
    void everyPageComesBackOnce_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("pause");
        QTest::newRow("one page") << 1 << 0;
        QTest::newRow("fewer than a batch") << 15 << 0;
        QTest::newRow("one batch") << 16 << 0;
        QTest::newRow("a batch and one") << 17 << 0;
        QTest::newRow("more than may wait") << 200 << 0;
        QTest::newRow("pages a millisecond apart") << 40 << 1;
    }

    void everyPageComesBackOnce()
    {
        QFETCH(int, pages);
        QFETCH(int, pause);
        LinkAnalyzer analyzer;
        analyzer.setRobotsLookup(false);
        std::vector<QStringList> words(pages);
        std::vector<int> calls(pages, 0);
        for (int i = 0; i < pages; ++i) {
            analyzer.waitForRoom();
            analyzer.analyse(pageWith(i), [&, i](const QStringList &w) {
                words[i] = w;
                ++calls[i];
            });
            if (pause)
                QTest::qWait(pause);
        }
        // A page whose words never came back would hold waitForAll() for ever.
        QTRY_COMPARE_WITH_TIMEOUT(analyzer.waiting(), 0, 20000);
        analyzer.waitForAll();
        for (int i = 0; i < pages; ++i) {
            QCOMPARE(calls[i], 1);
            QCOMPARE(words[i].contains(QStringLiteral("in-comment")), bool(i % 2));
        }
    }

    // Words still on their way when the analyzer goes have nobody to go to.
    void wordsAfterTheEndGoNowhere()
    {
        int calls = 0;
        {
            LinkAnalyzer analyzer;
            analyzer.setRobotsLookup(false);
            for (int i = 0; i < 40; ++i)
                analyzer.analyse(pageWith(i), [&](const QStringList &) { ++calls; });
        }
        QTest::qWait(50);
        QCOMPARE(calls, 0);
    }
};

QTEST_GUILESS_MAIN(TestLinkAnalyzer)
#include "test_linkanalyzer.moc"
