/*
 * Checks SearchExpression from the typed text to the verdict. The rows of matches_data() are
 * parsed and applied to the words that readPage() and PageWords take from one sample page. The
 * rows of errors_data() must be refused by parse(), with the exact message and a column counted
 * from 1. A last test makes sure that copied and assigned expressions give the same verdicts as
 * their source.
 */
#include "robot/crawledpage.h"
#include "robot/searchexpression.h"

#include <QTest>

// The search expression: words and phrases, the three operators in capitals with NOT
// over AND over OR, parentheses, and the errors with their columns; matched against a
// page's text as the robot reads it (tags removed, entities decoded).
class TestSearchExpression : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void errors_data();
    void errors();
    void copiesMatchAlike();
};

namespace {

// Each oddity serves a row below: "Exchange" is split by a tag, "no" and "poker" are parted by a
// non-breaking space only, &amp;amp; must not give the word amp, and the script's text must not
// count.
const QByteArray samplePage
    = "<html><head><title>Partners</title></head><body><h1>Link <b>Exch</b>ange</h1>"
      "<p>We trade <a href=\"/links.html\">links</a> with other webmasters &amp; friends. "
      "No casino, no&nbsp;poker.</p><p>Caf&eacute; owners welcome: Pat O'Neil</p>"
      "<script>var hidden = 'secret';</script></body></html>";

// Goes through readPage() so that the words come from the page's text and not from its markup.
PageWords sampleWords()
{
    return PageWords(readPage(QString::fromUtf8(samplePage), QUrl("http://partner.example/"), {}).text);
}

} // namespace

void TestSearchExpression::matches_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("matched");
    QTest::newRow("empty matches every page") << "" << true;
    QTest::newRow("blanks only") << "   " << true;
    QTest::newRow("a word") << "links" << true;
    // Matches because of "Link" in the heading; "links" in the paragraph would not do.
    QTest::newRow("whole words only") << "link" << true;
    QTest::newRow("no part of a word") << "webmaster" << false;
    QTest::newRow("letter case ignored") << "CaSiNo" << true;
    QTest::newRow("juxtaposition is AND") << "links poker" << true;
    QTest::newRow("juxtaposition needs both") << "links bingo" << false;
    QTest::newRow("AND") << "links AND friends" << true;
    QTest::newRow("OR") << "bingo OR poker" << true;
    QTest::newRow("OR of none") << "bingo OR lotto" << false;
    QTest::newRow("NOT") << "NOT casino" << false;
    QTest::newRow("NOT of a missing word") << "NOT bingo" << true;
    QTest::newRow("NOT NOT") << "NOT NOT casino" << true;
    // AND first gives links OR (bingo AND lotto), which is true. From left to right it would be
    // (links OR bingo) AND lotto, which is false.
    QTest::newRow("AND over OR") << "links OR bingo AND lotto" << true;
    QTest::newRow("AND over OR, other side") << "bingo AND lotto OR links" << true;
    // (NOT links) AND bingo is false. Were NOT to take in the whole AND, the result would be true,
    // as the row with parentheses shows.
    QTest::newRow("NOT over AND") << "NOT links AND bingo" << false;
    // (NOT links) OR casino is true through casino; NOT (links OR casino) would be false.
    QTest::newRow("NOT over OR") << "NOT links OR casino" << true;
    QTest::newRow("parentheses") << "NOT (links AND bingo)" << true;
    // A NOT that follows a term without an operator is joined by AND, so "casino" on the page
    // makes the whole false.
    QTest::newRow("the issue's example")
        << "\"links\" AND (\"exchange\" OR \"partners\") NOT \"casino\"" << false;
    QTest::newRow("the example without casino")
        << "\"links\" AND (\"exchange\" OR \"partners\") NOT \"bingo\"" << true;
    QTest::newRow("nested parentheses") << "((links) AND ((poker)))" << true;
    // Taken as three words that must all be there, and the page has no "and".
    QTest::newRow("lower-case and is a word") << "links and poker" << false;
    QTest::newRow("lower-case or is a word") << "bingo or links" << false;
    QTest::newRow("phrase") << "\"other webmasters\"" << true;
    QTest::newRow("phrase in its order only") << "\"webmasters other\"" << false;
    QTest::newRow("phrase across tags") << "\"link exchange\"" << true;
    QTest::newRow("phrase across blocks") << "\"exchange we trade\"" << true;
    QTest::newRow("phrase across punctuation") << "\"casino no poker\"" << true;
    QTest::newRow("entity decoded") << "café" << true;
    QTest::newRow("entity is no word") << "amp" << false;
    QTest::newRow("title counts") << "partners" << true;
    QTest::newRow("script does not") << "secret" << false;
    QTest::newRow("apostrophe") << "\"Pat O'Neil\"" << true;
    // The hyphen splits this into o and neil, which must follow each other as they do in O'Neil.
    QTest::newRow("word with a hyphen is a phrase") << "o-neil" << true;
    // Read as a single word, which the page does not have.
    QTest::newRow("operators need blanks") << "linksANDpoker" << false;
    QTest::newRow("parentheses need no blanks") << "(bingo)OR(poker)" << true;
}

void TestSearchExpression::matches()
{
    QFETCH(QString, expression);
    SearchExpression parsed;
    SearchExpression::Error error;
    QVERIFY2(SearchExpression::parse(expression, &parsed, &error), qPrintable(error.message));
    QTEST(parsed.matches(sampleWords()), "matched");
}

// The column is that of the part at fault. In "links OR OR x" the first OR stands at 7 and the
// second at 10, and it is the second that is reported, for lacking a word before it.
void TestSearchExpression::errors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    QTest::newRow("unclosed quote") << "links \"link exchange" << 7
                                    << "The quotation mark at column 7 is not closed.";
    QTest::newRow("AND at the end") << "links AND" << 7
                                    << "\"AND\" at column 7 needs a word or a phrase after it.";
    QTest::newRow("AND at the start")
        << "AND links" << 1 << "\"AND\" at column 1 needs a word or a phrase before it.";
    QTest::newRow("OR OR") << "links OR OR x" << 10
                           << "\"OR\" at column 10 needs a word or a phrase before it.";
    QTest::newRow("NOT at the end") << "links NOT" << 7
                                    << "\"NOT\" at column 7 needs a word or a phrase after it.";
    QTest::newRow("NOT before a parenthesis")
        << "(links NOT)" << 8 << "\"NOT\" at column 8 needs a word or a phrase after it.";
    QTest::newRow("unclosed parenthesis")
        << "links (exchange OR partners" << 7 << "The \"(\" at column 7 is not closed.";
    QTest::newRow("parenthesis closing nothing")
        << "links) poker" << 6 << "The \")\" at column 6 closes no \"(\".";
    QTest::newRow("empty parentheses") << "links ()" << 7 << "The parentheses at column 7 hold nothing.";
    QTest::newRow("empty phrase") << "links \"\"" << 7 << "The quotation marks at column 7 hold no word.";
    QTest::newRow("no word") << "links & poker" << 7 << "\"&\" at column 7 holds no word to look for.";
    // A hundred levels are accepted; the 101st opening parenthesis is the one reported.
    QTest::newRow("too deep") << QString(QStringLiteral("(")).repeated(101) + QStringLiteral("x")
            + QString(QStringLiteral(")")).repeated(101)
                              << 101 << "The \"(\" at column 101 nests too deep.";
}

void TestSearchExpression::errors()
{
    QFETCH(QString, expression);
    SearchExpression parsed;
    SearchExpression::Error error;
    QVERIFY(!SearchExpression::parse(expression, &parsed, &error));
    QTEST(error.column, "column");
    QTEST(error.message, "message");
}

void TestSearchExpression::copiesMatchAlike()
{
    SearchExpression parsed;
    SearchExpression::Error error;
    // The sample page has "links" but also "no poker", so NOT makes the result false.
    QVERIFY(SearchExpression::parse(QStringLiteral("links NOT (bingo OR \"no poker\")"), &parsed, &error));
    const SearchExpression copy = parsed;
    SearchExpression assigned;
    assigned = copy;
    QVERIFY(!parsed.matches(sampleWords()));
    QVERIFY(!copy.matches(sampleWords()));
    QVERIFY(!assigned.matches(sampleWords()));
    // These words hold "links" and nothing that is excluded. The true result shows that the
    // assigned expression still weighs the words and does not merely refuse everything.
    QVERIFY(assigned.matches(PageWords(QStringLiteral("links only"))));
}

QTEST_MAIN(TestSearchExpression)
#include "test_searchexpression.moc"
