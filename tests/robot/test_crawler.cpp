/*
 * Drives Crawler against small test sites and compares what it reports with what the servers were
 * asked for. The crawling tests build and start a RobotSite, then hand a request to crawl(), which
 * waits for the end and gathers pages, counts and notices into a Run; the test for Stop drives the
 * crawler directly. init() makes a new RobotsCache for each test, and the crawlers get a pointer
 * to it, except where the default spacing is tested with the shared cache. The tests at the end
 * check the address functions alone and need no server.
 */
#include "fetch/robotscache.h"
#include "robot/crawler.h"
#include "robot/robotaddress.h"
#include "localhttpserver.h"
#include "robotsite.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// The crawl against sites on loopback addresses: what each depth visits, skips and
// matches; robots.txt answered, missing, failing, redirected and asking for a long
// delay; redirects; the wait between requests to a host and never two at once; the
// address guard; the page limit; and Stop.
class TestCrawler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void visitsByDepth_data();
    void visitsByDepth();
    void matchesCodeOrExpression();
    void robotsAnswers();
    void redirects();
    void startRedirectSetsTheSite();
    void spacingAndOneConnectionPerHost();
    void defaultSpacingIsOneSecond();
    void guardKeepsOffTheLocalNetwork();
    void pageLimit();
    void stopEndsAtOnce();
    void addresses_data();
    void addresses();
    void internalAddresses_data();
    void internalAddresses();

private:
    // The outcome of one crawl() call. end keeps its Done when start() refuses or finished never
    // comes, so a test has to look at the paths or counts as well.
    struct Run
    {
        QStringList paths; // of pages() in order
        Crawler::Counts counts;
        Crawler::End end = Crawler::End::Done;
        QStringList notices;
    };
    Run crawl(Crawler &crawler, const CrawlRequest &request);
    static void buildSite(RobotSite &site);

    // The crawlers hold a plain pointer to this cache. They are locals of the test functions, and
    // the cache is replaced only in init(), after they are gone.
    std::unique_ptr<RobotsCache> m_cache;
};

namespace {

// For comparing lists where the order of the crawl does not matter.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Sets only the start and the depth; a test that needs a code, an expression, a page limit or
// other hosts sets that itself.
CrawlRequest requestFor(const QString &start, int depth = 2)
{
    CrawlRequest request;
    request.start = QUrl(start);
    request.depth = depth;
    return request;
}

const char *quilloxLink = "<a href=\"https://www.quillox.example/\">Quillox</a>";

} // namespace

// Qt Test calls this before each test function and each data row, so no row finds the robots rules
// that an earlier one fetched.
void TestCrawler::init()
{
    m_cache = std::make_unique<RobotsCache>();
}

// Runs one crawl to its end. QSignalSpy::wait() sees only signals that come after it is called, so
// finished has to arrive through the event loop and not from within start().
TestCrawler::Run TestCrawler::crawl(Crawler &crawler, const CrawlRequest &request)
{
    Run run;
    QSignalSpy finished(&crawler, &Crawler::finished);
    connect(&crawler, &Crawler::notice, this, [&run](const QString &text) { run.notices << text; });
    QString problem;
    if (!crawler.start(request, &problem)) {
        qWarning("start refused: %s", qPrintable(problem));
        return run;
    }
    if (!finished.wait(30000))
        qWarning("the crawl did not end");
    // The lambda refers to the local run, and a test may start the same crawler again; a
    // connection left in place would then write to an object that is gone.
    disconnect(&crawler, &Crawler::notice, this, nullptr);
    for (const CrawledPage &page : crawler.pages())
        run.paths << page.address.path();
    run.counts = crawler.counts();
    if (!finished.isEmpty())
        run.end = finished.first().first().value<Crawler::End>();
    return run;
}

// A site with robots rules for the robot's own user agent, relative and <base> links,
// a frame, a loop, an off-host link, a nofollow page, a redirect, a picture and a PDF.
void TestCrawler::buildSite(RobotSite &site)
{
    // The group for Quillox has to win over the one for every robot, or nothing could be visited.
    // Within it the longer Allow for open.html wins over the Disallow for /private/, and the last
    // rule takes any path that ends in .pdf.
    site.file(1, "/robots.txt",
              "User-agent: *\nDisallow: /\n\nUser-agent: Quillox\nDisallow: /private/\n"
              "Allow: /private/open.html\nDisallow: /*.pdf$\n");
    // Of these links depth 1 adds three pages: /a.html, though linked twice, /b/ and
    // /private/open.html. secret.html and report.pdf are skipped under the robots rules. The
    // fragment, the mail address, the script and the other site add neither a page nor a skip.
    site.page(1, "/",
              "<html><head><title>Home</title></head><body><a href=\"a.html\">A</a> <a href=\"/b/\">B</a>"
              "<a href=\"#top\">top</a><a href=\"http://{h1}/a.html#part\">A again</a>"
              "<a href=\"mailto:pat@partner.example\">mail</a><a href=\"javascript:void(0)\">js</a>"
              "<a href=\"http://{h2}/\">other site</a><a href=\"/private/secret.html\">secret</a>"
              "<a href=\"/private/open.html\">open</a><a href=\"/report.pdf\">report</a></body></html>");
    site.page(1, "/a.html",
              "<a href=\"c.html\">C</a><a href=\"/\">home</a><a href=\"/nofollow.html\">nf</a>"
              "<a href=\"/moved.html\">moved</a><a href=\"/photo.png\">photo</a>");
    // Because of the base element d.html means /deep/d.html, not /b/d.html. The frame's source is
    // followed like a link.
    site.page(1, "/b/",
              "<html><head><base href=\"/deep/\"></head><body><a href=\"d.html\">D</a>"
              "<iframe src=\"/frame.html\"></iframe></body></html>");
    site.page(1, "/c.html", "<a href=\"/level3.html\">3</a>");
    // The one page that holds the link code. Its phrase "link exchange" runs across the end of a
    // bold tag.
    site.page(1, "/deep/d.html",
              QByteArray("<title>Links</title><p>Our <b>link</b> exchange: ") + quilloxLink + "</p>");
    site.page(1, "/frame.html", "<p>in a frame</p>");
    site.page(1, "/private/open.html", "<p>open</p>");
    site.page(1, "/private/secret.html", "<p>secret</p>");
    site.page(1, "/report.pdf", "%PDF");
    // The page itself is still listed; only its link must not be followed, so /hidden.html is
    // missing even at depth 3.
    site.page(
        1, "/nofollow.html",
        "<head><meta name=\"robots\" content=\"noindex, nofollow\"></head><a href=\"/hidden.html\">h</a>");
    site.page(1, "/hidden.html", "<p>hidden</p>");
    site.redirect(1, "/moved.html", "/target.html");
    // Holds "link exchange" too, so that an expression with NOT moved has a page to leave out.
    site.page(1, "/target.html", "<p>link exchange moved here</p>");
    site.page(1, "/photo.png", "\x89PNG");
    site.contentType(1, "/photo.png", "image/png");
    site.page(1, "/level3.html", "<p>three</p>");
    // The other site could answer, so a request that strays there would be seen in requests(2).
    site.page(2, "/", "<p>other site</p>");
}

void TestCrawler::visitsByDepth_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("visited");
    QTest::addColumn<int>("skipped");
    const QStringList depth1 = {"/", "/a.html", "/b/", "/private/open.html"};
    // Depth 2 adds six pages: /c.html, /nofollow.html, /target.html by way of /moved.html, and
    // /photo.png from /a.html, then /deep/d.html and /frame.html from /b/. That makes ten with the
    // four of depth 1.
    const QStringList depth2 = depth1 + QStringList{"/c.html",    "/nofollow.html", "/target.html",
                                                    "/photo.png", "/deep/d.html",   "/frame.html"};
    // At depth 0 the start page's links are not weighed at all, so the two forbidden ones do not
    // count as skipped.
    QTest::newRow("0: the start page") << 0 << QStringList{"/"} << 0;
    QTest::newRow("1") << 1 << depth1 << 2;
    QTest::newRow("2") << 2 << depth2 << 2;
    // /c.html was reached at depth 2, so its link is the one that depth 3 adds.
    QTest::newRow("3") << 3 << depth2 + QStringList{"/level3.html"} << 2;
}

void TestCrawler::visitsByDepth()
{
    QFETCH(int, depth);
    QFETCH(QStringList, visited);
    RobotSite site(2);
    buildSite(site);
    QVERIFY2(site.start(), qPrintable(site.error()));
    // The second argument is the wait between requests to one host in milliseconds; 0 keeps the
    // test short.
    Crawler crawler(nullptr, 0, m_cache.get());
    const Run run = crawl(crawler, requestFor(site.url(1, QString()), depth));
    QCOMPARE(run.end, Crawler::End::Done);
    QCOMPARE(sorted(run.paths), sorted(visited));
    QCOMPARE(run.counts.visited, int(visited.size()));
    QTEST(run.counts.skipped, "skipped");
    QCOMPARE(run.counts.failed, 0);
    QCOMPARE(run.counts.waiting, 0);
    // robots.txt once; nothing it forbids, nothing past the depth, no other site.
    QStringList asked = site.paths(1);
    QCOMPARE(asked.count("/robots.txt"), 1);
    asked.removeAll("/robots.txt");
    QStringList expected = visited;
    // A redirect costs a request of its own, but the page is listed under the address it led to.
    // /moved.html is linked from /a.html and so first asked for at depth 2.
    if (depth >= 2)
        expected << "/moved.html";
    QCOMPARE(sorted(asked), sorted(expected));
    QVERIFY(site.requests(2).isEmpty());
    // The picture is listed as visited but was not read.
    for (const CrawledPage &page : crawler.pages()) {
        // An unread page carries its reason in problem; the picture has to be the only page with
        // one.
        QCOMPARE(page.problem.isEmpty(), page.address.path() != "/photo.png");
        if (page.address.path() == "/")
            QCOMPARE(page.title, QStringLiteral("Home"));
    }
    // Covers the requests for robots.txt as well as those for pages.
    for (const RobotSite::Request &request : site.requests())
        QCOMPARE(request.agent.toUtf8(), Crawler::userAgent());
    QCOMPARE(Crawler::userAgent(),
             QByteArray("Quillox/" QUILLOX_VERSION_TEXT " (+https://www.quillox.example/)"));
}

void TestCrawler::matchesCodeOrExpression()
{
    RobotSite site(2);
    buildSite(site);
    QVERIFY2(site.start(), qPrintable(site.error()));
    Crawler crawler(nullptr, 0, m_cache.get());

    // Reads pages() anew at each call. The second comparison expects a single path again, so
    // start() must have dropped the first crawl's pages.
    const auto matched = [&crawler] {
        QStringList paths;
        for (const CrawledPage &page : crawler.pages()) {
            if (page.matched)
                paths << page.address.path();
        }
        return paths;
    };

    CrawlRequest request = requestFor(site.url(1, "/"));
    // Differs from the link on the page in the case of tag, attribute and text and in the blanks
    // around it, and still has to match.
    request.code = QStringLiteral("  <A HREF=\"https://www.quillox.example/\">quillox</a>  ");
    const Run run = crawl(crawler, request);
    QCOMPARE(matched(), QStringList{"/deep/d.html"});
    QCOMPARE(run.counts.matched, 1);

    // Cleared so that the expression alone decides in the second crawl.
    request.code.reset();
    SearchExpression::Error error;
    // /deep/d.html and /target.html both hold the phrase; "moved" rules out the second.
    QVERIFY(
        SearchExpression::parse(QStringLiteral("\"link exchange\" NOT moved"), &request.expression, &error));
    crawl(crawler, request);
    QCOMPARE(matched(), QStringList{"/deep/d.html"});
}

// robots.txt found, missing (404), failing (503), redirected, asking for too long a
// wait, and on a site that does not answer.
void TestCrawler::robotsAnswers()
{
    // One host for each kind of answer. Host 2 has no robots.txt, which allows everything; host 3
    // answers 503, which forbids everything; host 4 redirects to its rules; host 5 asks for 60
    // seconds, which is too long. The link with the refused port leads to a server that takes no
    // connection.
    RobotSite site(5);
    const int refused = LocalHttpServer::refusedPort();
    site.file(1, "/robots.txt", "User-agent: *\nAllow: /\n");
    site.page(1, "/",
              QStringLiteral(
                  "<a href=\"http://{h2}/page.html\">2</a><a href=\"http://{h3}/page.html\">3</a>"
                  "<a href=\"http://{h4}/page.html\">4</a><a href=\"http://{h4}/other.html\">4b</a>"
                  "<a href=\"http://{h5}/page.html\">5</a><a href=\"http://127.0.0.1:%1/page.html\">x</a>")
                  .arg(refused)
                  .toUtf8());
    for (int host = 2; host <= 5; ++host)
        site.page(host, "/page.html", "<p>page</p>");
    site.page(4, "/other.html", "<p>other</p>");
    site.status(3, "/robots.txt", 503);
    site.redirect(4, "/robots.txt", "/rules.txt", 302);
    site.file(4, "/rules.txt", "User-agent: *\nDisallow: /page.html\n");
    site.file(5, "/robots.txt", "User-agent: *\nCrawl-delay: 60\n");
    QVERIFY2(site.start(), qPrintable(site.error()));
    Crawler crawler(nullptr, 0, m_cache.get());
    CrawlRequest request = requestFor(site.url(1, "/"), 1);
    // The links lead to other hosts, which would otherwise not be visited.
    request.sameHostOnly = false;
    const Run run = crawl(crawler, request);

    QCOMPARE(site.paths(2), (QStringList{"/robots.txt", "/page.html"}));
    QCOMPARE(site.paths(3), QStringList{"/robots.txt"});
    QCOMPARE(site.paths(4), (QStringList{"/robots.txt", "/rules.txt", "/other.html"}));
    QCOMPARE(site.paths(5), QStringList{"/robots.txt"});
    // Start page and six links make seven addresses, and each is counted once: 3 visited, 3
    // skipped and 1 failed.
    QCOMPARE(run.counts.visited, 3); // h1's start page, h2's page, h4's other page
    QCOMPARE(run.counts.skipped, 3); // 503, the redirected rules, the long delay
    QCOMPARE(run.counts.failed, 1);  // the site that does not answer
    QCOMPARE(run.notices.size(), 1);
    QVERIFY2(run.notices.first().contains(QLatin1String("60 seconds")), qPrintable(run.notices.first()));
    QVERIFY(run.notices.first().contains(site.host(5)));
    CrawledPage unanswered;
    // An address that failed is listed among the pages too. Its port tells it from the others,
    // which may share its path.
    for (const CrawledPage &page : crawler.pages()) {
        if (page.address.port() == refused)
            unanswered = page;
    }
    QVERIFY2(unanswered.problem.startsWith(QLatin1String("robots.txt could not be fetched")),
             qPrintable(unanswered.problem));
    // The rules read from /rules.txt hold for the host whose robots.txt led there. A host the
    // crawl never asked about has no verdict yet.
    QCOMPARE(crawler.robotsVerdict(QUrl(site.url(4, "/page.html"))), Crawler::Robots::Disallowed);
    QCOMPARE(crawler.robotsVerdict(QUrl(site.url(4, "/other.html"))), Crawler::Robots::Allowed);
    QCOMPARE(crawler.robotsVerdict(QUrl("http://elsewhere.example/")), Crawler::Robots::Unknown);
    // What was fetched is kept for the next crawl; a failure is not.
    RobotsRules kept;
    QVERIFY(m_cache->knownRules(QUrl(site.url(4, "/")), &kept));
    QVERIFY(!kept.isAllowed(Crawler::robotName, QByteArray("/page.html")));
    QVERIFY(!m_cache->knownRules(QUrl(site.url(3, "/")), &kept));
}

void TestCrawler::redirects()
{
    RobotSite site(2);
    site.file(1, "/robots.txt", "User-agent: *\nDisallow: /private/\n");
    site.page(1, "/",
              "<a href=\"/r1\">five</a><a href=\"/s1\">six</a><a href=\"/toprivate\">private</a>"
              "<a href=\"/offsite\">off</a><a href=\"/loop\">loop</a><a href=\"/nowhere\">nowhere</a>");
    // Two chains around the limit of five. /r1 to /r5 make five redirects and reach /end. From /s1
    // the fifth redirect leads to /s6, whose own redirect would be the sixth, so /end2 is never
    // asked for.
    for (int i = 1; i <= 5; ++i)
        site.redirect(1, QStringLiteral("/r%1").arg(i),
                      i < 5 ? QStringLiteral("/r%1").arg(i + 1).toUtf8() : "/end");
    site.page(1, "/end", "<p>after five</p>");
    for (int i = 1; i <= 6; ++i)
        site.redirect(1, QStringLiteral("/s%1").arg(i),
                      i < 6 ? QStringLiteral("/s%1").arg(i + 1).toUtf8() : "/end2");
    site.page(1, "/end2", "<p>after six</p>");
    // The target is checked against the robots rules as well: this one counts as skipped and is
    // not requested.
    site.redirect(1, "/toprivate", "/private/x.html");
    site.page(1, "/private/x.html", "<p>private</p>");
    site.redirect(1, "/offsite", "http://{h2}/x.html");
    site.page(2, "/x.html", "<p>other site</p>");
    // Leads back to itself. It is asked for once and gives neither a page nor a failure.
    site.redirect(1, "/loop", "/loop");
    // A redirect status with no target to go to.
    site.status(1, "/nowhere", 302);
    QVERIFY2(site.start(), qPrintable(site.error()));
    Crawler crawler(nullptr, 0, m_cache.get());
    const Run run = crawl(crawler, requestFor(site.url(1, "/"), 1));

    const QStringList asked = site.paths(1);
    QVERIFY(asked.contains("/end"));
    QVERIFY(asked.contains("/s6"));
    QVERIFY(!asked.contains("/end2"));
    QVERIFY(!asked.contains("/private/x.html"));
    QCOMPARE(asked.count("/loop"), 1);
    QVERIFY(site.requests(2).isEmpty());
    // A chain that broke is listed under the last address asked for, here /s6. /s6, /offsite and
    // /nowhere are the three failures counted below.
    QCOMPARE(sorted(run.paths), sorted({"/", "/end", "/s6", "/offsite", "/nowhere"}));
    QHash<QString, QString> problems;
    for (const CrawledPage &page : crawler.pages())
        problems[page.address.path()] = page.problem;
    // value() gives an empty string for a missing key too; that /end is there was shown by the
    // list of paths above.
    QCOMPARE(problems.value("/end"), QString());
    QCOMPARE(problems.value("/s6"), QStringLiteral("More than 5 redirects in a row"));
    QVERIFY(problems.value("/offsite").startsWith(QLatin1String("Redirected to another site")));
    QCOMPARE(problems.value("/nowhere"), QStringLiteral("Redirect without a Location"));
    QCOMPARE(run.counts.skipped, 1);
    QCOMPARE(run.counts.failed, 3);
}

// A start address that moved to another host makes that host the site.
void TestCrawler::startRedirectSetsTheSite()
{
    RobotSite site(2);
    site.redirect(1, "/", "http://{h2}/");
    // Once host 2 has become the site, the link back to host 1 is the foreign one and must not be
    // followed.
    site.page(2, "/", "<a href=\"/a.html\">a</a><a href=\"http://{h1}/back.html\">back</a>");
    site.page(2, "/a.html", "<p>a</p>");
    site.page(1, "/back.html", "<p>back</p>");
    QVERIFY2(site.start(), qPrintable(site.error()));
    Crawler crawler(nullptr, 0, m_cache.get());
    const Run run = crawl(crawler, requestFor(site.url(1, "/"), 1));
    QCOMPARE(sorted(run.paths), sorted({"/", "/a.html"}));
    // The start page is listed under the address it was found at, not the one asked for.
    QCOMPARE(crawler.pages().first().address.authority(), site.host(2));
    QVERIFY(!site.paths(1).contains("/back.html"));
}

// Requests to one host follow each other, each after the wait, on one connection at a
// time, also with no wait at all; Crawl-delay lengthens the wait.
void TestCrawler::spacingAndOneConnectionPerHost()
{
    for (const int spacing : {0, 150}) {
        RobotSite site(2);
        site.file(1, "/robots.txt", "User-agent: *\nDisallow: /private/\n");
        // Written in lower case, this name still has to apply to the robot. The 0.4 seconds are
        // longer than both spacings, so they set the wait for host 2 in either pass.
        site.file(2, "/robots.txt", "User-agent: quillox\nCrawl-delay: 0.4\n");
        QByteArray links;
        for (int i = 0; i < 6; ++i)
            links += QStringLiteral("<a href=\"/p%1.html\">p</a><a href=\"http://{h2}/q%1.html\">q</a>")
                         .arg(i)
                         .toUtf8();
        site.page(1, "/", links);
        for (int i = 0; i < 6; ++i) {
            site.page(1, QStringLiteral("/p%1.html").arg(i), "<p>p</p>");
            site.page(2, QStringLiteral("/q%1.html").arg(i), "<p>q</p>");
        }
        QVERIFY2(site.start(), qPrintable(site.error()));
        Crawler crawler(nullptr, spacing, m_cache.get());
        CrawlRequest request = requestFor(site.url(1, "/"), 1);
        request.sameHostOnly = false;
        const Run run = crawl(crawler, request);
        // The start page and six pages on each of the two hosts.
        QCOMPARE(run.counts.visited, 13);
        for (int host = 1; host <= 2; ++host) {
            const QList<RobotSite::Request> asked = site.requests(host);
            // In seconds: 0 or 0.15 for host 1, 0.4 for host 2.
            const double wait = host == 2 ? 0.4 : spacing / 1000.0;
            for (qsizetype i = 0; i < asked.size(); ++i) {
                // Holds for the first request as well, so it stands before the continue.
                QCOMPARE(asked[i].open, 1);
                if (i == 0)
                    continue;
                // The next request may come only after the last answer, but the wait is measured
                // from arrival to arrival. The list starts with robots.txt, so a Crawl-delay read
                // there already holds for the request right after it.
                QVERIFY2(asked[i].arrived >= asked[i - 1].answered, qPrintable(asked[i].path));
                QVERIFY2(asked[i].arrived - asked[i - 1].arrived >= wait,
                         qPrintable(QStringLiteral("%1 after %2 s")
                                        .arg(asked[i].path)
                                        .arg(asked[i].arrived - asked[i - 1].arrived)));
            }
        }
    }
}

// Without a lower spacing given, a host hears from the robot at most once a second.
void TestCrawler::defaultSpacingIsOneSecond()
{
    RobotSite site;
    site.page(1, "/", "<a href=\"/a.html\">a</a>");
    site.page(1, "/a.html", "<p>a</p>");
    QVERIFY2(site.start(), qPrintable(site.error()));
    // With neither spacing nor cache given, the crawler takes its defaults. The cache is then the
    // shared one, which is cleared at the end so that it keeps nothing of this site.
    Crawler crawler(nullptr);
    CrawlRequest request = requestFor(site.url(1, "/"), 1);
    crawl(crawler, request);
    const QList<RobotSite::Request> asked = site.requests(1);
    // Three requests have two gaps of at least a second, so this test takes two seconds or more.
    QCOMPARE(asked.size(), 3); // robots.txt, /, /a.html
    for (qsizetype i = 1; i < asked.size(); ++i)
        QVERIFY(asked[i].arrived - asked[i - 1].arrived >= 1.0);
    RobotsCache::shared().clear();
}

// A start address by name is no address of the local network: no connection is made
// to one, whatever the name resolves to.
void TestCrawler::guardKeepsOffTheLocalNetwork()
{
    RobotSite site;
    site.page(1, "/", "<p>home</p>");
    QVERIFY2(site.start(), qPrintable(site.error()));
    const QString port = site.host(1).section(QLatin1Char(':'), 1);
    Crawler crawler(nullptr, 0, m_cache.get());
    // The entry reads name:port:address and sends partner.example to the site's own port on
    // 127.0.0.1. The site is really there, so an empty list of requests shows that the guard
    // stopped the connection and not that nobody was listening.
    crawler.setResolveForTests({QStringLiteral("partner.example:%1:127.0.0.1").arg(port).toLatin1()});
    const Run run = crawl(crawler, requestFor(QStringLiteral("http://partner.example:%1/").arg(port)));
    QVERIFY(site.requests().isEmpty());
    QCOMPARE(run.counts.failed, 1);
    QVERIFY2(crawler.pages().first().problem.contains(QLatin1String("Not connected to 127.0.0.1")),
             qPrintable(crawler.pages().first().problem));
}

void TestCrawler::pageLimit()
{
    RobotSite site(2);
    buildSite(site);
    QVERIFY2(site.start(), qPrintable(site.error()));
    Crawler crawler(nullptr, 0, m_cache.get());
    CrawlRequest request = requestFor(site.url(1, "/"), 3);
    // Depth 3 would give eleven pages, so the limit ends the crawl with addresses still waiting.
    // The request for robots.txt does not count towards it.
    request.pageLimit = 3;
    const Run run = crawl(crawler, request);
    QCOMPARE(run.end, Crawler::End::LimitReached);
    QCOMPARE(run.paths.size(), 3);
    QCOMPARE(site.paths(1).size(), 4); // and robots.txt
    QVERIFY(run.counts.waiting > 0);
}

void TestCrawler::stopEndsAtOnce()
{
    RobotSite site;
    site.page(1, "/", "<a href=\"/slow.html\">slow</a><a href=\"/next.html\">next</a>");
    site.page(1, "/slow.html", "<p>slow</p>");
    // Longer than the whole test should take, so the crawler is stopped while this answer is
    // outstanding.
    site.delay(1, "/slow.html", 5000);
    site.page(1, "/next.html", "<p>next</p>");
    QVERIFY2(site.start(), qPrintable(site.error()));
    Crawler crawler(nullptr, 0, m_cache.get());
    QSignalSpy finished(&crawler, &Crawler::finished);
    QSignalSpy added(&crawler, &Crawler::pageAdded);
    QVERIFY(crawler.start(requestFor(site.url(1, "/"), 1)));
    // The first page added is the start page; its two links are known by then.
    QVERIFY(added.wait(10000));
    QTest::qWait(300); // the slow page is under way
    crawler.stop();
    // Compared right after stop() with no event loop in between, so finished has to be sent before
    // stop() returns.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<Crawler::End>(), Crawler::End::Stopped);
    QVERIFY(!crawler.isRunning());
    // Unlike the page limit, Stop leaves nothing waiting.
    QCOMPARE(crawler.counts().waiting, 0);
    // Gives late signals time to arrive; neither a page nor a second finished may follow.
    QTest::qWait(500);
    QCOMPARE(added.size(), 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!site.paths(1).contains("/next.html"));
}

// Each row gives an address and its one normal form. Scheme and host go to lower case while the
// path keeps its capitals. In the row with dot segments "a/.." cancels out and "./" vanishes,
// which leaves /b/c.html.
void TestCrawler::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("normalised");
    QTest::newRow("scheme and host case") << "HTTP://WWW.Partner.Example/Links.html"
                                          << "http://www.partner.example/Links.html";
    QTest::newRow("default port") << "http://partner.example:80/a"
                                  << "http://partner.example/a";
    QTest::newRow("https default port") << "https://partner.example:443/"
                                        << "https://partner.example/";
    QTest::newRow("other port kept") << "http://partner.example:8080/"
                                     << "http://partner.example:8080/";
    QTest::newRow("fragment dropped") << "http://partner.example/a.html#top"
                                      << "http://partner.example/a.html";
    QTest::newRow("empty path") << "http://partner.example"
                                << "http://partner.example/";
    QTest::newRow("dot segments") << "http://partner.example/a/../b/./c.html"
                                  << "http://partner.example/b/c.html";
    QTest::newRow("query kept") << "http://partner.example/?id=1"
                                << "http://partner.example/?id=1";
}

void TestCrawler::addresses()
{
    QFETCH(QString, address);
    QTEST(normalisedAddress(QUrl(address)).toString(), "normalised");
    // The host key always names the port, here the default 80 that normalisedAddress() leaves out.
    // The site root keeps a special port but drops path and query.
    QCOMPARE(hostKey(QUrl("http://Partner.example/x")), QStringLiteral("http://partner.example:80"));
    QCOMPARE(siteRoot(QUrl("https://partner.example:8443/dir/links.html?x")),
             QUrl("https://partner.example:8443/"));
    QVERIFY(!isCrawlable(QUrl("ftp://partner.example/")));
    QVERIFY(!isCrawlable(QUrl("mailto:pat@partner.example")));
}

void TestCrawler::internalAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("internal");
    for (const char *internal :
         {"127.0.0.1", "127.5.6.7", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1",
          "169.254.10.10", "100.64.0.1", "0.0.0.0", "224.0.0.251", "255.255.255.255", "::1", "::", "fe80::1",
          "fd12:3456::1", "fc00::1", "ff02::1", "::ffff:192.168.0.1"})
        QTest::newRow(internal) << internal << true;
    for (const char *external : {"8.8.8.8", "172.32.0.1", "192.169.0.1", "100.128.0.1", "93.184.216.34",
                                 "2001:db8::1", "2606:4700::1111", "::ffff:8.8.8.8"})
        QTest::newRow(external) << external << false;
}

void TestCrawler::internalAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, internal);
    // An empty refusal means that the address may be connected to.
    QCOMPARE(!internalAddressRefusal(QHostAddress(address)).isEmpty(), internal);
    // An IPv6 address has to stand in brackets in a URL, or its colons would be taken for the
    // port's.
    const QString host
        = address.contains(QLatin1Char(':')) ? QLatin1Char('[') + address + QLatin1Char(']') : address;
    QCOMPARE(isInternalHost(QUrl(QStringLiteral("http://%1/").arg(host))), internal);
    // Of the names, localhost counts as internal. Another name is not internal by itself; where it
    // leads to a local address, the check at connecting tested in guardKeepsOffTheLocalNetwork()
    // applies.
    QVERIFY(isInternalHost(QUrl("http://localhost:8080/")));
    QVERIFY(!isInternalHost(QUrl("http://partner.example/")));
}

QTEST_MAIN(TestCrawler)
#include "test_crawler.moc"
