#include "fetch/robotsrules.h"

#include <QTest>

// The robots.txt matcher: groups, the crawler's own group before "*", the longest
// rule, a tie to Allow, "*" and "$", and the 500 KiB that count.
class TestRobotsRules : public QObject
{
    Q_OBJECT

private slots:
    void allowed_data()
    {
        QTest::addColumn<QByteArray>("robots");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("allowed");
        const QByteArray groups
            = "User-agent: *\nDisallow: /\n\nUser-agent: Googlebot\nDisallow: /private/\n";
        QTest::newRow("own group over *") << groups << QByteArray("/page.html") << true;
        QTest::newRow("own group's rule") << groups << QByteArray("/private/a.html") << false;
        QTest::newRow("no own group: *")
            << QByteArray("User-agent: *\nDisallow: /x\n") << QByteArray("/x/y") << false;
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
        QTest::newRow("groups of one agent merge") << QByteArray("User-agent: googlebot\nDisallow: /a\n"
                                                                 "User-agent: other\nDisallow: /\n"
                                                                 "User-agent: googlebot\nDisallow: /b\n")
                                                   << QByteArray("/b") << false;
        QTest::newRow("longest match allows")
            << QByteArray("User-agent: *\nDisallow: /a\nAllow: /a/b\n") << QByteArray("/a/b/c") << true;
        QTest::newRow("longest match disallows")
            << QByteArray("User-agent: *\nAllow: /a\nDisallow: /a/b\n") << QByteArray("/a/b/c") << false;
        QTest::newRow("tie goes to allow")
            << QByteArray("User-agent: *\nDisallow: /a\nAllow: /a\n") << QByteArray("/a") << true;
        QTest::newRow("empty disallow")
            << QByteArray("User-agent: *\nDisallow:\n") << QByteArray("/a") << true;
        QTest::newRow("star") << QByteArray("User-agent: *\nDisallow: /*.php\n") << QByteArray("/x/y.php?z=1")
                              << false;
        QTest::newRow("star no match")
            << QByteArray("User-agent: *\nDisallow: /*.php\n") << QByteArray("/x/y.html") << true;
        QTest::newRow("dollar") << QByteArray("User-agent: *\nDisallow: /*.pdf$\n") << QByteArray("/a.pdf")
                                << false;
        QTest::newRow("dollar not at end")
            << QByteArray("User-agent: *\nDisallow: /*.pdf$\n") << QByteArray("/a.pdf?x") << true;
        QTest::newRow("query") << QByteArray("User-agent: *\nDisallow: /*?print\n")
                               << QByteArray("/a?print=1") << false;
        QTest::newRow("comments and blanks")
            << QByteArray("# rules\r\nUser-agent: * # all\r\n\r\nDisallow: /a # no\r\n") << QByteArray("/a")
            << false;
        QTest::newRow("percent letter case")
            << QByteArray("User-agent: *\nDisallow: /%e2%82%ac\n") << QByteArray("/%E2%82%AC") << false;
        QTest::newRow("raw octets") << QByteArray("User-agent: *\nDisallow: /\xe2\x82\xac\n")
                                    << QByteArray("/%E2%82%AC") << false;
        QTest::newRow("robots.txt itself")
            << QByteArray("User-agent: *\nDisallow: /\n") << QByteArray("/robots.txt") << true;
        QTest::newRow("sitemap inside a group")
            << QByteArray("User-agent: *\nSitemap: http://x/s.xml\nDisallow: /a\n") << QByteArray("/a")
            << false;
    }

    void allowed()
    {
        QFETCH(QByteArray, robots);
        QFETCH(QByteArray, path);
        QFETCH(bool, allowed);
        QCOMPARE(RobotsRules::parse(robots).isAllowed("Googlebot", path), allowed);
    }

    // Rules past the first 500 KiB do not count.
    void sizeCap()
    {
        QByteArray robots = "User-agent: *\n";
        while (robots.size() < RobotsRules::maxBytes)
            robots += "Allow: /filler\n";
        robots += "Disallow: /late\n";
        QVERIFY(RobotsRules::parse(robots).isAllowed("Googlebot", QByteArray("/late")));
        QVERIFY(!RobotsRules::parse("User-agent: *\nDisallow: /late\n")
                     .isAllowed("Googlebot", QByteArray("/late")));
    }

    void pathOfUrl()
    {
        QCOMPARE(RobotsRules::pathAndQuery(QUrl("http://x.example")), QByteArray("/"));
        QCOMPARE(RobotsRules::pathAndQuery(QUrl("http://x.example/a b?q=1#f")), QByteArray("/a%20b?q=1"));
    }
};

QTEST_MAIN(TestRobotsRules)
#include "test_robotsrules.moc"
