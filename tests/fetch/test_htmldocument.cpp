/*
 * Parses small pages with HtmlDocument::parse() and checks what can be asked of the result:
 * elements and comments by offset, links, text and title. Elements are referred to by their index
 * in elements(), so the tests go from a marker in the page to an offset, from there to an index
 * and then to the element. The text tests parse each page a second time without its text to show
 * that the structure does not depend on it. The last tests cover how parsing ends when a page is
 * too large, too deep or too slow.
 */
#include "fetch/htmldocument.h"

#include <QTest>

// The page as elements with offsets: which element holds a position, the comments,
// the links, the page's text, and the limits that keep a page from holding up a run.
class TestHtmlDocument : public QObject
{
    Q_OBJECT

    static QByteArray nameAt(const HtmlDocument &document, const QByteArray &page, const QByteArray &marker)
    {
        // Looks up the first place where the marker stands in the page, so a marker must not occur
        // earlier in another role. A negative index means that no element holds the position and
        // is shown as "-".
        const int index = document.elementAt(page.indexOf(marker));
        return index < 0 ? QByteArray("-") : document.elements()[size_t(index)].name;
    }

private slots:
    void elementAtOffsets()
    {
        // The title attribute of the link holds a "<" inside quotes, which must not open a tag.
        // The markers cover a place inside a tag, text before and after a child, and text behind a
        // two-byte UTF-8 letter.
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
        // The tag runs from tagBegin up to, but not including, tagEnd. In the next check end lies
        // behind the closing tag, so the two ranges share their start.
        QCOMPARE(page.mid(link.tagBegin, link.tagEnd - link.tagBegin),
                 QByteArray("<a href=\"/x\" title=\"a<b\">"));
        QCOMPARE(page.mid(link.tagBegin, link.end - link.tagBegin),
                 QByteArray("<a href=\"/x\" title=\"a<b\">link</a>"));
        QCOMPARE(link.attribute("title"), QByteArray("a<b"));
        // closest() climbs from the link to the nearest div around it. The word "after" stands
        // directly in that div, so both ways must give the same index.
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

    void frameLinks()
    {
        const HtmlDocument document = HtmlDocument::parse(
            "<frameset><frame src=\"left.html\"><frame name=x></frameset><iframe src=\"/in\"></iframe>"
            "<a href=\"a.html\">a</a>");
        const QUrl page("http://page.example/dir/");
        // Without the second argument frames are not counted, so only the anchor remains.
        QCOMPARE(document.links(page).size(), 1);
        QList<QUrl> targets;
        for (const HtmlDocument::Link &link :
             document.links(page, HtmlDocument::LinkSources::AnchorsAndFrames))
            targets << link.target;
        // Targets come in page order, frames and anchors mixed, and the frame without a src is
        // left out. The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(targets,
                 (QList<QUrl>{QUrl("http://page.example/dir/left.html"), QUrl("http://page.example/in"),
                              QUrl("http://page.example/dir/a.html")}));
    }

    void text_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("tags stripped") << QByteArray("<p>Link <b>ex</b>change</p>") << "Link exchange";
        // The numeric and the named entity both give é, and "&lt;3" ends up as text, not as the
        // start of a tag.
        QTest::newRow("entities") << QByteArray("<p>Fish &amp; chips &lt;3 &#233;t&eacute; &quot;x&quot;</p>")
                                  << "Fish & chips <3 \u00e9t\u00e9 \"x\"";
        // The "<p>" inside the script string is script and not markup. The noscript content is
        // dropped together with the head and the script.
        QTest::newRow("head, script, style dropped")
            << QByteArray("<html><head><title>T</title><style>p{}</style></head><body>"
                          "<script>var x = '<p>no</p>';</script>shown<noscript>not</noscript></body></html>")
            << "shown";
        QTest::newRow("blank runs") << QByteArray("<p>  one \r\n\t two   </p>") << "one two";
        // A block starts and ends a line, but where one ends and the next begins there is a single
        // line break, not two.
        QTest::newRow("blocks on lines")
            << QByteArray("<h1>Head</h1>text<div>block</div>tail") << "Head\ntext\nblock\ntail";
        // One br ends the line. Four in a row give two line breaks, so a run of them leaves at
        // most one empty line.
        QTest::newRow("br ends a line")
            << QByteArray("one<br>two<br><br><br><br>three") << "one\ntwo\n\nthree";
        // Cells of a row are set apart by a blank and rows by a line break, with no blank left at
        // the end of a row.
        QTest::newRow("cells apart") << QByteArray(
            "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>")
                                     << "a b\nc";
        QTest::newRow("pre keeps blanks") << QByteArray("<pre>a  b\n  c</pre>") << "a  b\n  c";
        QTest::newRow("text beside children")
            << QByteArray("<p>1<b>2</b>3<i>4<u>5</u>6</i>7</p>") << "1234567";
        // A new p closes the open one and so starts a new line. The b is inline and adds nothing
        // between "two" and "three".
        QTest::newRow("unclosed markup") << QByteArray("<p>one<p>two<b>three") << "one\ntwothree";
        QTest::newRow("no markup") << QByteArray("just text") << "just text";
        // A comment leaves no gap, so "b" and "c" join; the line break comes from the p.
        QTest::newRow("comments and text") << QByteArray("a<!-- one --><p>b<!-- two -->c</p>") << "a\nbc";
        QTest::newRow("empty") << QByteArray() << "";
    }

    // Parsed without its text, the page has the same elements and comments, and no text.
    void text()
    {
        QFETCH(QByteArray, page);
        const HtmlDocument document = HtmlDocument::parse(page);
        QTEST(document.text(), "text");
        const HtmlDocument markup = HtmlDocument::parse(page, {}, HtmlDocument::Text::Dropped);
        QCOMPARE(markup.text(), QString());
        // Writes each element as its name, its three offsets and its parent's index, followed by
        // the comments. Two documents with equal lists have the same structure, and a difference
        // shows up as a readable string.
        auto shape = [](const HtmlDocument &d) {
            QStringList parts;
            for (const HtmlDocument::Element &e : d.elements())
                parts << QStringLiteral("%1 %2-%3-%4 in %5")
                             .arg(QString::fromUtf8(e.name))
                             .arg(e.tagBegin)
                             .arg(e.tagEnd)
                             .arg(e.end)
                             .arg(e.parent);
            for (const HtmlDocument::Span &c : d.comments())
                parts << QStringLiteral("comment %1-%2").arg(c.begin).arg(c.end);
            return parts;
        };
        QCOMPARE(shape(markup), shape(document));
    }

    // The caller's decoration stands where the element opens and closes.
    void decoratedText()
    {
        const HtmlDocument document
            = HtmlDocument::parse("<ul><li>one</li><li><a href=\"/x\">two</a></li></ul>");
        // The callback is asked at the start and at the end of an element, told apart by atEnd,
        // and an empty string adds nothing. For the second item it gives "- " when the li opens
        // and " </x>" when the a closes; the latter is the href "/x" in angle brackets and not a
        // closing tag.
        const QString text = document.text([](const HtmlDocument::Element &element, bool atEnd) {
            if (element.name == "li" && !atEnd)
                return QStringLiteral("- ");
            if (element.name == "a" && atEnd)
                return QStringLiteral(" <%1>").arg(QString::fromUtf8(element.attribute("href")));
            return QString();
        });
        QCOMPARE(text, QStringLiteral("- one\n- two </x>"));
    }

    void titleAndElementText()
    {
        const QByteArray page = "<html><head><title> Our\n &amp; links </title></head>"
                                "<body><a href=\"/\">first <b>link</b></a></body></html>";
        const HtmlDocument document = HtmlDocument::parse(page);
        // The title gets the same treatment as the text: the line break and the blanks around it
        // become one blank, the ends are trimmed and the entity is decoded.
        QCOMPARE(document.title(), QStringLiteral("Our & links"));
        QCOMPARE(document.textOf(document.elementsNamed("a").value(0)), QStringLiteral("first link"));
        QCOMPARE(HtmlDocument::parse("<p>no title</p>").title(), QString());
    }

    // A page nested deeper than the call stack goes still gives its text.
    void deepText()
    {
        // Depth and time limits are raised well above what the 100,000 open spans need. Otherwise
        // parsing could stop at a limit and the text would never be built.
        HtmlDocument::Limits limits;
        limits.maxDepth = 1 << 20;
        limits.maxMilliseconds = 10000;
        const QByteArray page = QByteArray("<span>").repeated(100000) + "deep";
        QCOMPARE(HtmlDocument::parse(page, limits).text(), QStringLiteral("deep"));
    }

    void limits_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<int>("outcome");
        // One byte above 2 MiB.
        QTest::newRow("over 2 MiB") << QByteArray(2 * 1024 * 1024 + 1, 'x') << 200
                                    << int(HtmlDocument::Outcome::TooLarge);
        QTest::newRow("2,000 nested")
            << QByteArray("<div>").repeated(2000) << 200 << int(HtmlDocument::Outcome::TooDeep);
        // The HTML parser puts html and body around the divs by itself, so the tree is deeper than
        // the 997 tags written here.
        QTest::newRow("1,000 nested")
            << QByteArray("<div>").repeated(997) << 200 << int(HtmlDocument::Outcome::Parsed);
        // An unclosed b stays open, so each one nests in the one before and the depth limit is
        // reached without any block element.
        QTest::newRow("40,000 unclosed b")
            << QByteArray("<b>x").repeated(40000) << 200 << int(HtmlDocument::Outcome::TooDeep);
        // 200,000 paragraphs of 8 bytes are 1,600,000 bytes, below 2 MiB, and they lie side by
        // side. Size and depth are therefore within bounds, and the limit of 1 ms is what ends the
        // parse.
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
        // Only the time comes from the row; size and depth keep their defaults, which the rows are
        // measured against.
        limits.maxMilliseconds = milliseconds;
        QCOMPARE(int(HtmlDocument::parse(page, limits).outcome()), outcome);
    }
};

QTEST_MAIN(TestHtmlDocument)
#include "test_htmldocument.moc"
