/*
 * Runs robots.txt texts through RobotsRules and compares its answers with known ones. Four of the
 * tests are tables: Qt Test calls the slot ending in _data first, then runs the slot of the same
 * name once for each row it added. A row's text goes through RobotsRules::parse, and the rules
 * that come out are asked with isAllowed or crawlDelay for one robot. The size cap and the URL
 * cases are plain tests without a table. The class has no fields, so the tests share no state and
 * can run in any order or alone.
 */
#include "fetch/robotsrules.h"

#include <QTest>

// The robots.txt matcher: groups, the crawler's own group before "*", the longest
// rule, a tie to Allow, "*" and "$", line ends, Crawl-delay, and the 500 KiB that
// count. The cases of "checklist" follow the ideas of a well-known crawler's own
// matcher tests.
class TestRobotsRules : public QObject
{
    Q_OBJECT

private slots:
    // Values are streamed into a row in the order of the columns, and their types must be exactly
    // those of the columns. That is why the literals are wrapped in QByteArray: Qt Test stores a
    // bare string literal as a QString, which does not fit these columns.
    void allowed_data()
    {
        QTest::addColumn<QByteArray>("robots");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("allowed");
        const QByteArray groups
            = "User-agent: *\nDisallow: /\n\nUser-agent: Googlebot\nDisallow: /private/\n";
        // Nothing in Googlebot's group matches /page.html, and a path without a matching rule is
        // allowed. If the "*" group were applied as well, its "Disallow: /" would block the page.
        QTest::newRow("own group over *") << groups << QByteArray("/page.html") << true;
        QTest::newRow("own group's rule") << groups << QByteArray("/private/a.html") << false;
        QTest::newRow("no own group: *")
            << QByteArray("User-agent: *\nDisallow: /x\n") << QByteArray("/x/y") << false;
        // A rule before the first User-agent line belongs to no robot, so even "Disallow: /"
        // blocks nothing here.
        QTest::newRow("no group at all") << QByteArray("Disallow: /\n") << QByteArray("/a") << true;
        QTest::newRow("empty file") << QByteArray() << QByteArray("/a") << true;
        QTest::newRow("agent letter case")
            << QByteArray("user-agent: GOOGLEBOT\ndisallow: /a\n") << QByteArray("/a") << false;
        QTest::newRow("agent with version")
            << QByteArray("User-agent: Googlebot/2.1\nDisallow: /a\n") << QByteArray("/a") << false;
        QTest::newRow("another robot only")
            << QByteArray("User-agent: Bingbot\nDisallow: /\n") << QByteArray("/a") << true;
        QTest::newRow("two agents, one group")
            << QByteArray("User-agent: bingbot\nUser-agent: googlebot\nDisallow: /a\n") << QByteArray("/a/b")
            << false;
        // The group of "other" stands between the two googlebot groups, and the path is named only
        // in the second one. A matcher that stopped at the first group for its robot would allow
        // /b.
        QTest::newRow("groups of one agent merge") << QByteArray("User-agent: googlebot\nDisallow: /a\n"
                                                                 "User-agent: other\nDisallow: /\n"
                                                                 "User-agent: googlebot\nDisallow: /b\n")
                                                   << QByteArray("/b") << false;
        // Both rules match /a/b/c. "/a/b" has 4 characters and "/a" has 2, so the Allow decides.
        // The next row swaps the two kinds, which shows that length counts and not the kind or the
        // order of the lines.
        QTest::newRow("longest match allows")
            << QByteArray("User-agent: *\nDisallow: /a\nAllow: /a/b\n") << QByteArray("/a/b/c") << true;
        QTest::newRow("longest match disallows")
            << QByteArray("User-agent: *\nAllow: /a\nDisallow: /a/b\n") << QByteArray("/a/b/c") << false;
        QTest::newRow("tie goes to allow")
            << QByteArray("User-agent: *\nDisallow: /a\nAllow: /a\n") << QByteArray("/a") << true;
        QTest::newRow("empty disallow")
            << QByteArray("User-agent: *\nDisallow:\n") << QByteArray("/a") << true;
        // A pattern without "$" need only match the start of the path: "*" takes "x/y", ".php"
        // follows, and the rest, "?z=1", does not matter.
        QTest::newRow("star") << QByteArray("User-agent: *\nDisallow: /*.php\n") << QByteArray("/x/y.php?z=1")
                              << false;
        QTest::newRow("star no match")
            << QByteArray("User-agent: *\nDisallow: /*.php\n") << QByteArray("/x/y.html") << true;
        QTest::newRow("dollar") << QByteArray("User-agent: *\nDisallow: /*.pdf$\n") << QByteArray("/a.pdf")
                                << false;
        QTest::newRow("dollar not at end")
            << QByteArray("User-agent: *\nDisallow: /*.pdf$\n") << QByteArray("/a.pdf?x") << true;
        // "?" is an ordinary character in a pattern, and the path under test carries its query, so
        // rules can aim at query strings.
        QTest::newRow("query") << QByteArray("User-agent: *\nDisallow: /*?print\n")
                               << QByteArray("/a?print=1") << false;
        QTest::newRow("comments and blanks")
            << QByteArray("# rules\r\nUser-agent: * # all\r\n\r\nDisallow: /a # no\r\n") << QByteArray("/a")
            << false;
        // The hex digits of an escape are compared without regard to case, although the letters of
        // a path are not; see the row "rule values letter case".
        QTest::newRow("percent letter case")
            << QByteArray("User-agent: *\nDisallow: /%e2%82%ac\n") << QByteArray("/%E2%82%AC") << false;
        // The rule holds the three raw octets E2 82 AC and the path holds them percent-encoded.
        // The two spellings must count as the same.
        QTest::newRow("raw octets") << QByteArray("User-agent: *\nDisallow: /\xe2\x82\xac\n")
                                    << QByteArray("/%E2%82%AC") << false;
        // /robots.txt stays allowed even under "Disallow: /".
        QTest::newRow("robots.txt itself")
            << QByteArray("User-agent: *\nDisallow: /\n") << QByteArray("/robots.txt") << true;
        QTest::newRow("sitemap inside a group")
            << QByteArray("User-agent: *\nSitemap: http://x/s.xml\nDisallow: /a\n") << QByteArray("/a")
            << false;
    }

    // Asks as Googlebot in every row, so the rows of this table vary only the file and the path.
    // The names and types given to QFETCH must be those of the columns.
    void allowed()
    {
        QFETCH(QByteArray, robots);
        QFETCH(QByteArray, path);
        QFETCH(bool, allowed);
        QCOMPARE(RobotsRules::parse(robots).isAllowed("Googlebot", path), allowed);
    }

    void checklist_data()
    {
        QTest::addColumn<QByteArray>("robots");
        QTest::addColumn<QByteArray>("agent");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("allowed");
        const QByteArray fooAll = "user-agent: FooBot\ndisallow: /\n";
        QTest::newRow("system: empty file")
            << QByteArray() << QByteArray("FooBot") << QByteArray("/") << true;
        // An empty path is treated as "/", so "Disallow: /" blocks it.
        QTest::newRow("system: empty path is the root")
            << fooAll << QByteArray("FooBot") << QByteArray() << false;
        QTest::newRow("line syntax: unknown keys")
            << QByteArray("foo: FooBot\nbar: /\n") << QByteArray("FooBot") << QByteArray("/x/y") << true;
        // A blank is accepted in place of the colon. The path is blocked only if both lines are
        // read that way: without the first the rule has no group, and without the second there is
        // no rule.
        QTest::newRow("line syntax: missing colon") << QByteArray("user-agent FooBot\ndisallow /\n")
                                                    << QByteArray("FooBot") << QByteArray("/x/y") << false;
        // Blank lines never close a group here. FooBot has two groups, which merge to "/"
        // disallowed with /x/ and /z/ allowed. BarBot gets "/" disallowed with /y/ and /w/
        // allowed. BazBot shares the last group with FooBot, despite the blank line between their
        // agent lines. The first Allow comes before any agent and belongs to no one.
        const QByteArray groups = "allow: /foo/bar/\n\nuser-agent: FooBot\ndisallow: /\nallow: /x/\n"
                                  "user-agent: BarBot\ndisallow: /\nallow: /y/\n\n\nallow: /w/\n"
                                  "user-agent: BazBot\n\nuser-agent: FooBot\nallow: /z/\ndisallow: /\n";
        QTest::newRow("groups: own rule") << groups << QByteArray("FooBot") << QByteArray("/x/b") << true;
        QTest::newRow("groups: merged group") << groups << QByteArray("FooBot") << QByteArray("/z/d") << true;
        QTest::newRow("groups: another's rule")
            << groups << QByteArray("FooBot") << QByteArray("/y/c") << false;
        QTest::newRow("groups: blank lines keep the group")
            << groups << QByteArray("BarBot") << QByteArray("/w/a") << true;
        QTest::newRow("groups: two agents share rules")
            << groups << QByteArray("BazBot") << QByteArray("/z/d") << true;
        // Only "Disallow: /" is left for BazBot on this path. If the leading Allow counted, its 9
        // characters would beat the 1 of "/" and the path would be allowed.
        QTest::newRow("groups: rule before any agent")
            << groups << QByteArray("BazBot") << QByteArray("/foo/bar/") << false;
        // Three groups with one folder each, so each path below shows which group was used.
        // Quillox must get only its own: /foo/ is blocked, while /baz/ from "*" and /bar/ from
        // quillox-news stay open. A robot's name has to match whole, not just as the beginning of
        // a longer one.
        const QByteArray specific = "user-agent: quillox-news\nDisallow: /bar/\n\nuser-agent: *\n"
                                    "Disallow: /baz/\n\n\nuser-agent: quillox\nDisallow: /foo/\n";
        QTest::newRow("most specific group: own")
            << specific << QByteArray("Quillox") << QByteArray("/foo/") << false;
        QTest::newRow("most specific group: * ignored")
            << specific << QByteArray("Quillox") << QByteArray("/baz/") << true;
        QTest::newRow("most specific group: longer name is another robot")
            << specific << QByteArray("Quillox") << QByteArray("/bar/") << true;
        QTest::newRow("line names in any case") << QByteArray("uSeR-aGeNt: FooBot\nAlLoW: /x/\ndIsAlLoW: /\n")
                                                << QByteArray("FooBot") << QByteArray("/a/b") << false;
        QTest::newRow("agent value in any case")
            << QByteArray("User-Agent: FoO bAr\nAllow: /x/\nDisallow: /\n") << QByteArray("foo")
            << QByteArray("/a/b") << false;
        // "Foo Bar" is read as "Foo". If that group were missed, the "*" group would apply and its
        // "Disallow: /" would block /x/y, so the expected answer proves the match.
        QTest::newRow("agent up to the first blank")
            << QByteArray("User-Agent: *\nDisallow: /\nUser-Agent: Foo Bar\nAllow: /x/\nDisallow: /\n")
            << QByteArray("Foo") << QByteArray("/x/y") << true;
        // The name the caller passes is cut down too: a whole User-Agent string with version and
        // address still finds the group of Quillox.
        QTest::newRow("our agent with version and address")
            << QByteArray("User-agent: Quillox\nDisallow: /a\n")
            << QByteArray("Quillox/1.0.1 (+https://www.quillox.example/)") << QByteArray("/a") << false;
        QTest::newRow("global group: * for others")
            << QByteArray("user-agent: *\nallow: /\nuser-agent: FooBot\ndisallow: /\n")
            << QByteArray("BarBot") << QByteArray("/x/y") << true;
        QTest::newRow("global group: own over *")
            << QByteArray("user-agent: *\nallow: /\nuser-agent: FooBot\ndisallow: /\n")
            << QByteArray("FooBot") << QByteArray("/x/y") << false;
        QTest::newRow("global group: none applies")
            << QByteArray("user-agent: FooBot\nallow: /\nuser-agent: BarBot\ndisallow: /\n")
            << QByteArray("QuxBot") << QByteArray("/x/y") << true;
        QTest::newRow("rule values letter case") << QByteArray("user-agent: FooBot\ndisallow: /X/\n")
                                                 << QByteArray("FooBot") << QByteArray("/x/y") << true;
        QTest::newRow("longest match: longer disallow")
            << QByteArray("user-agent: FooBot\ndisallow: /x/page.html\nallow: /x/\n") << QByteArray("FooBot")
            << QByteArray("/x/page.html") << false;
        // "/x/" is longer than the path "/x" and cannot match it, so the shorter Disallow is the
        // only rule that applies.
        QTest::newRow("longest match: folder without slash")
            << QByteArray("user-agent: FooBot\ndisallow: /x\nallow: /x/\n") << QByteArray("FooBot")
            << QByteArray("/x") << false;
        // A rule with an empty value matches nothing; it is not taken for "/".
        QTest::newRow("longest match: empty rules")
            << QByteArray("user-agent: FooBot\ndisallow: \nallow: \n") << QByteArray("FooBot")
            << QByteArray("/x/page.html") << true;
        QTest::newRow("longest match: tie on /") << QByteArray("user-agent: FooBot\ndisallow: /\nallow: /\n")
                                                 << QByteArray("FooBot") << QByteArray("/x") << true;
        QTest::newRow("longest match: pattern longer than prefix")
            << QByteArray("user-agent: FooBot\nallow: /page\ndisallow: /*.html\n") << QByteArray("FooBot")
            << QByteArray("/page.html") << false;
        QTest::newRow("longest match: specific group ignores *")
            << QByteArray("User-agent: *\nDisallow: /x/\nUser-agent: FooBot\nDisallow: /y/\n")
            << QByteArray("FooBot") << QByteArray("/x/page") << true;
        QTest::newRow("encoding: query left as it is")
            << QByteArray(
                   "User-agent: FooBot\nDisallow: /\nAllow: /foo/bar?qux=taz&baz=http://foo.bar?tar&par\n")
            << QByteArray("FooBot") << QByteArray("/foo/bar?qux=taz&baz=http://foo.bar?tar&par") << true;
        QTest::newRow("encoding: raw character in the rule")
            << QByteArray("User-agent: FooBot\nDisallow: /\nAllow: /foo/bar/\xe3\x83\x84\n")
            << QByteArray("FooBot") << QByteArray("/foo/bar/%E3%83%84") << true;
        // %62%61%7A spells "baz", but escapes of plain letters are not decoded before the
        // comparison. The Allow therefore misses, and "Disallow: /" blocks the path.
        QTest::newRow("encoding: escaped letters stay escaped")
            << QByteArray("User-agent: FooBot\nDisallow: /\nAllow: /foo/bar/%62%61%7A\n")
            << QByteArray("FooBot") << QByteArray("/foo/bar/baz") << false;
        QTest::newRow("special: * inside")
            << QByteArray("User-agent: FooBot\nDisallow: /foo/bar/quz\nAllow: /foo/*/qux\n")
            << QByteArray("FooBot") << QByteArray("/foo/bar/quz") << false;
        // "$" ties the Disallow to the exact path /foo/bar, and the final slash breaks that match.
        // The Allow does not match either, so the default lets the path through.
        QTest::newRow("special: $ only at the end")
            << QByteArray("User-agent: FooBot\nDisallow: /foo/bar$\nAllow: /foo/bar/qux\n")
            << QByteArray("FooBot") << QByteArray("/foo/bar/") << true;
        QTest::newRow("special: $ matches the end")
            << QByteArray("User-agent: FooBot\nDisallow: /foo/bar$\n") << QByteArray("FooBot")
            << QByteArray("/foo/bar") << false;
        QTest::newRow("special: # starts a comment")
            << QByteArray("User-agent: FooBot\n# Disallow: /\nDisallow: /foo/quz#qux\nAllow: /\n")
            << QByteArray("FooBot") << QByteArray("/foo/bar") << true;
        const QByteArray fish = "user-agent: FooBot\ndisallow: /\nallow: /fish\n";
        QTest::newRow("documented: /fish matches fish.html")
            << fish << QByteArray("FooBot") << QByteArray("/fish.html") << true;
        QTest::newRow("documented: /fish is not /Fish")
            << fish << QByteArray("FooBot") << QByteArray("/Fish.asp") << false;
        // A pattern is matched from the first character of the path, never from somewhere inside
        // it.
        QTest::newRow("documented: /fish is not catfish")
            << fish << QByteArray("FooBot") << QByteArray("/catfish") << false;
        QTest::newRow("documented: /fish* as /fish")
            << QByteArray("user-agent: FooBot\ndisallow: /\nallow: /fish*\n") << QByteArray("FooBot")
            << QByteArray("/fishheads/yummy.html") << true;
        QTest::newRow("documented: /fish/ is not /fish")
            << QByteArray("user-agent: FooBot\ndisallow: /\nallow: /fish/\n") << QByteArray("FooBot")
            << QByteArray("/fish") << false;
        QTest::newRow("documented: /*.php in a query")
            << QByteArray("user-agent: FooBot\ndisallow: /\nallow: /*.php\n") << QByteArray("FooBot")
            << QByteArray("/index?f=filename.php/") << true;
        QTest::newRow("documented: /*.php$ with a query")
            << QByteArray("user-agent: FooBot\ndisallow: /\nallow: /*.php$\n") << QByteArray("FooBot")
            << QByteArray("/filename.php?parameters") << false;
        // "*" runs across slashes: here it takes "heads/catfish".
        QTest::newRow("documented: /fish*.php")
            << QByteArray("user-agent: FooBot\ndisallow: /\nallow: /fish*.php\n") << QByteArray("FooBot")
            << QByteArray("/fishheads/catfish.php?parameters") << true;
        QTest::newRow("documented: /$ is the root only")
            << QByteArray("user-agent: FooBot\nallow: /$\ndisallow: /\n") << QByteArray("FooBot")
            << QByteArray("/page.html") << false;
        // Both rules match the root, and "/$" wins with 2 characters against 1. For /page.html in
        // the row before, "$" fails and only "/" is left.
        QTest::newRow("documented: /$ allows the root")
            << QByteArray("user-agent: FooBot\nallow: /$\ndisallow: /\n") << QByteArray("FooBot")
            << QByteArray("/") << true;
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfUser-Agent: foo\nDisallow: /AnyValue\n")
                                         << QByteArray("foo") << QByteArray("/AnyValue") << false;
        // The first two octets of the mark, EF BB, are skipped even without the third.
        QTest::newRow("part of a byte order mark")
            << QByteArray("\xef\xbbUser-Agent: foo\nDisallow: /AnyValue\n") << QByteArray("foo")
            << QByteArray("/AnyValue") << false;
        // The stray octets stay part of the line's name, so it is no User-Agent line. The Disallow
        // after it then has no group and does not count.
        QTest::newRow("broken byte order mark spoils the line")
            << QByteArray("\xef\x11\xbfUser-Agent: foo\nDisallow: /AnyValue\n") << QByteArray("foo")
            << QByteArray("/AnyValue") << true;
        QTest::newRow("sitemap before the groups")
            << QByteArray("Sitemap: http://foo.bar/sitemap.xml\nUser-Agent: foo\nDisallow: /a\n")
            << QByteArray("foo") << QByteArray("/a") << false;
    }

    // QTEST fetches the column "allowed" itself and compares with it, so that column needs no
    // QFETCH.
    void checklist()
    {
        QFETCH(QByteArray, robots);
        QFETCH(QByteArray, agent);
        QFETCH(QByteArray, path);
        QTEST(RobotsRules::parse(robots).isAllowed(agent, path), "allowed");
    }

    // LF, CR LF, CR alone, and mixed, with or without a final line end.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("robots");
        const QByteArray lines[]
            = {"User-Agent: foo", "Allow: /some/path", "User-Agent: bar", "", "", "Disallow: /"};
        for (const char *end : {"\n", "\r\n", "\r"}) {
            QByteArray text;
            for (const QByteArray &line : lines)
                text += line + end;
            // Control characters would be unreadable in a row name, so the rows are called %0A,
            // %0D%0A and %0D.
            QTest::newRow(QByteArray(end).toPercentEncoding().constData()) << text;
        }
        // The last line has no line end and must still count, or bar would not be blocked.
        QTest::newRow("mixed, no final end")
            << QByteArray("User-Agent: foo\nAllow: /some/path\r\nUser-Agent: bar\n\r\n\nDisallow: /");
    }

    // The three answers together show that the lines were split rightly. If "User-Agent: bar" were
    // missed, the Disallow would fall to foo and block it. If the blank lines closed bar's group,
    // bar would be allowed. baz has no group, and there is no "*" group to fall back on.
    void lineEnds()
    {
        QFETCH(QByteArray, robots);
        const RobotsRules rules = RobotsRules::parse(robots);
        QVERIFY(rules.isAllowed("foo", QByteArray("/other")));
        QVERIFY(!rules.isAllowed("bar", QByteArray("/other")));
        QVERIFY(rules.isAllowed("baz", QByteArray("/other")));
    }

    void crawlDelay_data()
    {
        QTest::addColumn<QByteArray>("robots");
        QTest::addColumn<double>("seconds"); // -1: none asked
        QTest::newRow("none") << QByteArray("User-agent: *\nDisallow: /a\n") << -1.0;
        QTest::newRow("for every robot") << QByteArray("User-agent: *\nCrawl-delay: 10\n") << 10.0;
        QTest::newRow("fraction") << QByteArray("User-agent: *\ncrawl-delay: 0.5\n") << 0.5;
        // The robot's own group replaces "*" for delays as it does for rules: the answer is 2,
        // although 60 is larger.
        QTest::newRow("own group's") << QByteArray("User-agent: *\nCrawl-delay: 60\n\n"
                                                   "User-agent: Quillox\nCrawl-delay: 2\nDisallow: /x\n")
                                     << 2.0;
        QTest::newRow("another robot's")
            << QByteArray("User-agent: Otherbot\nCrawl-delay: 60\nUser-agent: *\nDisallow: /x\n") << -1.0;
        QTest::newRow("largest of merged groups")
            << QByteArray("User-agent: Quillox\nCrawl-delay: 3\nUser-agent: x\nDisallow: /\n"
                          "User-agent: quillox\nCrawl-delay: 5\n")
            << 5.0;
        // If the Crawl-delay line did not close the list of agents, "a" and Quillox would share
        // one group and Quillox would get 4.
        QTest::newRow("a delay ends the agent lines")
            << QByteArray("User-agent: a\nCrawl-delay: 4\nUser-agent: Quillox\nDisallow: /x\n") << -1.0;
        QTest::newRow("not a number") << QByteArray("User-agent: *\nCrawl-delay: soon\n") << -1.0;
        // A negative delay is dropped, not passed on; a value of -3 would fail against the -1
        // expected.
        QTest::newRow("negative") << QByteArray("User-agent: *\nCrawl-delay: -3\n") << -1.0;
        QTest::newRow("outside any group")
            << QByteArray("Crawl-delay: 9\nUser-agent: *\nDisallow: /a\n") << -1.0;
    }

    // An absent delay becomes -1 for the comparison. That cannot be mixed up with a real delay as
    // long as negative values are dropped, which the row "negative" checks.
    void crawlDelay()
    {
        QFETCH(QByteArray, robots);
        QFETCH(double, seconds);
        const std::optional<double> delay = RobotsRules::parse(robots).crawlDelay("Quillox/1.0.1");
        QCOMPARE(delay.value_or(-1.0), seconds);
    }

    // Rules past the first 500 KiB do not count.
    void sizeCap()
    {
        // The filler runs until the text is at least maxBytes long, so the Disallow added
        // afterwards starts past the limit. The filler rules do not match /late and so cannot
        // decide the answer.
        QByteArray robots = "User-agent: *\n";
        while (robots.size() < RobotsRules::maxBytes)
            robots += "Allow: /filler\n";
        robots += "Disallow: /late\n";
        QVERIFY(RobotsRules::parse(robots).isAllowed("Googlebot", QByteArray("/late")));
        // The same rule in a short file does block the path, so the answer above comes from the
        // size and not from a rule that fails to match.
        QVERIFY(!RobotsRules::parse("User-agent: *\nDisallow: /late\n")
                     .isAllowed("Googlebot", QByteArray("/late")));
    }

    // The result is what isAllowed takes as its path: it starts with "/" even when the URL has no
    // path, keeps the query and drops the fragment. A space becomes %20, while "://" in a query
    // and ";" stay as they are, as rules write them.
    void pathOfUrl()
    {
        QCOMPARE(RobotsRules::pathAndQuery(QUrl("http://x.example")), QByteArray("/"));
        QCOMPARE(RobotsRules::pathAndQuery(QUrl("http://x.example/a b?q=1#f")), QByteArray("/a%20b?q=1"));
        QCOMPARE(RobotsRules::pathAndQuery(QUrl("http://x.example/a/b?c=http://d.e/")),
                 QByteArray("/a/b?c=http://d.e/"));
        QCOMPARE(RobotsRules::pathAndQuery(QUrl("http://x.example?a")), QByteArray("/?a"));
        QCOMPARE(RobotsRules::pathAndQuery(QUrl("http://x.example/a;b#c")), QByteArray("/a;b"));
    }
};

// Supplies main(), which runs the slots above. The moc output is included after it because a class
// with Q_OBJECT defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestRobotsRules)
#include "test_robotsrules.moc"
