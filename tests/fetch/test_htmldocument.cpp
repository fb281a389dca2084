#include "fetch/htmldocument.h"

#include <QTest>

// The page as elements with offsets: which element holds a position, the comments,
// the links, and the limits that keep a page from holding up a run.
class TestHtmlDocument : public QObject
{
    Q_OBJECT

    static QByteArray nameAt(const HtmlDocument &document, const QByteArray &page, const QByteArray &marker)
    {
        const int index = document.elementAt(page.indexOf(marker));
        return index < 0 ? QByteArray("-") : document.elements()[size_t(index)].name;
    }

private slots:
    void elementAtOffsets()
    {
        const QByteArray page
            = "<html><head><title>T</title></head><body>\n"
              "<p class=\"in-tag\">text <b>bold</b> tail</p><!-- remark -->\n"
              "<div>after <a href=\"/x\" title=\"a<b\">link</a> \xc3\xa4 end</div></body></html>";
        const HtmlDocument document = HtmlDocument::parse(page);
        QVERIFY(document.isParsed());
        QCOMPARE(nameAt(document, page, "in-tag"), QByteArray("p"));
        QCOMPARE(nameAt(document, page, "text"), QByteArray("p"));
        QCOMPARE(nameAt(document, page, "bold"), QByteArray("b"));
        QCOMPARE(nameAt(document, page, "tail"), QByteArray("p"));
        QCOMPARE(nameAt(document, page, "title=\"a<b"), QByteArray("a"));
        QCOMPARE(nameAt(document, page, "link"), QByteArray("a"));
        QCOMPARE(nameAt(document, page, " end"), QByteArray("div"));
        QVERIFY(document.commentAt(page.indexOf("remark")));
        QVERIFY(!document.commentAt(page.indexOf("after")));
        const int a = document.elementAt(page.indexOf("link"));
        const HtmlDocument::Element &link = document.elements()[size_t(a)];
        QCOMPARE(page.mid(link.tagBegin, link.tagEnd - link.tagBegin),
                 QByteArray("<a href=\"/x\" title=\"a<b\">"));
        QCOMPARE(page.mid(link.tagBegin, link.end - link.tagBegin),
                 QByteArray("<a href=\"/x\" title=\"a<b\">link</a>"));
        QCOMPARE(link.attribute("title"), QByteArray("a<b"));
        QCOMPARE(document.closest(a, "div"), document.elementAt(page.indexOf("after")));
    }

    void links()
    {
        const HtmlDocument document
            = HtmlDocument::parse("<head><base href=\"http://base.example/dir/\"></head>"
                                  "<a href=\" page.html \">1</a><a name=x>2</a><area href=\"/map\"><a "
                                  "href=\"http://other.example\">3</a>");
        const QList<HtmlDocument::Link> links = document.links(QUrl("http://page.example/"));
        QCOMPARE(links.size(), 3);
        QCOMPARE(links[0].target, QUrl("http://base.example/dir/page.html"));
        QCOMPARE(links[1].target, QUrl("http://base.example/map"));
        QCOMPARE(links[2].target, QUrl("http://other.example"));
    }

    void limits_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<int>("outcome");
        QTest::newRow("over 2 MiB") << QByteArray(2 * 1024 * 1024 + 1, 'x') << 200
                                    << int(HtmlDocument::Outcome::TooLarge);
        QTest::newRow("2,000 nested")
            << QByteArray("<div>").repeated(2000) << 200 << int(HtmlDocument::Outcome::TooDeep);
        QTest::newRow("1,000 nested")
            << QByteArray("<div>").repeated(997) << 200 << int(HtmlDocument::Outcome::Parsed);
        QTest::newRow("40,000 unclosed b")
            << QByteArray("<b>x").repeated(40000) << 200 << int(HtmlDocument::Outcome::TooDeep);
        QTest::newRow("over the time")
            << QByteArray("<p>x</p>").repeated(200000) << 1 << int(HtmlDocument::Outcome::TooSlow);
        QTest::newRow("empty") << QByteArray() << 200 << int(HtmlDocument::Outcome::Parsed);
    }

    void limits()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, milliseconds);
        QFETCH(int, outcome);
        HtmlDocument::Limits limits;
        limits.maxMilliseconds = milliseconds;
        QCOMPARE(int(HtmlDocument::parse(page, limits).outcome()), outcome);
    }
};

QTEST_MAIN(TestHtmlDocument)
#include "test_htmldocument.moc"
