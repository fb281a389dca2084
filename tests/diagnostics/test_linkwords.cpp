/*
 * Runs single link checks through the main window against a local server and compares the row each
 * leaves in the checks table. checkOnce() is the path shared by the tests: it builds a fixture
 * with one partner, starts the fetch and waits until the analysis has written the row's flags. Two
 * of the tests are driven by tables, pairing a page or path with the result expected for it. The
 * server is started once and serves them all, while database and settings start afresh.
 */
#include "base/runstate.h"
#include "fetch/robotscache.h"
#include "store/linkdatabase.h"
#include "settings/appsettings.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "localhttpserver.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace {

// The tag as a partner is asked to paste it. A page that puts rel before href does not contain
// this text, though it still contains addressCode.
const QString linkCode = QStringLiteral("<a href=\"http://www.quillox.example/\">Quillox</a>");
const QString addressCode = QStringLiteral("http://www.quillox.example/");

}

// The words of a check, page by page, through the real main window, its fetch and its
// check against pages served on 127.0.0.1: what the history stores for each.
class TestLinkWords : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;

    // Checks the one partner at path with Auto-Check Links and "Don't send email", and
    // returns its history row once the analysis has filled in its flags.
    QVariantMap checkOnce(const QString &path, const QString &code, bool logging = true)
    {
        // A new database per call means that checks holds no row but the one made here, so taking
        // the first row is enough.
        AppFixture app;
        app.addPartner({{"page", m_server.url(path)},
                        {"email", "webmaster@partner.example"},
                        {"code", code},
                        {"done", "N"}});
        CheckingWindow w(app);
        w->Check1->setChecked(true);
        w->Option6->setChecked(true);
        // Logging is the one setting that varies; otherOutcomes() uses it to show that the history
        // row does not depend on it.
        w->Check3->setChecked(logging);
        w.gotoUrl();
        // An empty map makes the caller's comparison of the outcome fail, so a fetch that never
        // ends is reported there.
        if (!w.waitForFetch())
            return {};
        const QString sql = QStringLiteral("select rowid as id, * from checks");
        QVariantMap row;
        // The wait keeps the event loop running, which lets the main window receive the analysis
        // and store it.
        const bool analysed = QTest::qWaitFor(
            [&] {
                row = app.rows(sql).value(0);
                // NULL flags mean the analysis is still pending, while an empty string is a
                // finished answer without words. Testing for an empty string instead would end the
                // wait too soon or never.
                return !row.isEmpty() && !row.value("flags").isNull();
            },
            20000);
        return analysed ? row : QVariantMap();
    }

private slots:
    // Runs once, before the first test; a failure here keeps the others from running against a
    // server that is not there.
    void initTestCase()
    {
        m_server.setFileRoot(QStringLiteral(QUILLOX_PAGES));
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }
    void init()
    {
        resetRunState();
        resetAppSettings();
    }
    void cleanup() { LinkDatabase::closeAll(); }

    // The page is a file name without folder or suffix, and flags is the exact text expected in
    // the database: words joined by commas without spaces, in a fixed order.
    void wordsOfPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("flags");

        // A partner who adds attributes to the link no longer carries the code as given:
        // those pages are checked for our address alone, as many users store it.

        // Clean pages give no word.
        QTest::newRow("plain link") << "clean" << linkCode << "";
        QTest::newRow("nofollow on another link") << "clean-other-nofollow" << linkCode << "";
        QTest::newRow("noindex as page text") << "clean-noindex-text" << linkCode << "";
        QTest::newRow("comment elsewhere") << "clean-comment-elsewhere" << linkCode << "";
        QTest::newRow("target in another letter case") << "clean-target-case" << linkCode << "";
        QTest::newRow("rel noopener") << "clean-noopener" << addressCode << "";
        QTest::newRow("meta for another robot") << "clean-other-robot" << linkCode << "";
        QTest::newRow("canonical with a final slash") << "clean-canonical-slash" << linkCode << "";
        // A header addressed to some other robot gives no word, whereas the one for googlebot
        // further down counts like a general one.
        QTest::newRow("X-Robots-Tag for another robot") << "x-robots-other-robot" << linkCode << "";
        QTest::newRow("meta refresh without an address") << "meta-refresh-reload" << linkCode << "";
        // One occurrence of the code inside a working link is enough, even if it is not the first
        // on the page.
        QTest::newRow("a later occurrence in a link") << "second-occurrence-links" << linkCode << "";

        // One word each.
        QTest::newRow("address as text") << "not-a-link-text" << addressCode << "not-a-link";
        QTest::newRow("address in an attribute") << "not-a-link-attribute" << addressCode << "not-a-link";
        QTest::newRow("address in a link elsewhere")
            << "not-a-link-other-href" << addressCode << "not-a-link";
        QTest::newRow("nofollow") << "nofollow" << addressCode << "nofollow";
        QTest::newRow("sponsored") << "sponsored" << addressCode << "sponsored";
        QTest::newRow("ugc") << "ugc" << addressCode << "ugc";
        QTest::newRow("comment") << "in-comment" << linkCode << "in-comment";
        QTest::newRow("script") << "in-script" << linkCode << "in-script";
        QTest::newRow("noscript") << "in-noscript" << linkCode << "in-noscript";
        QTest::newRow("template") << "in-template" << linkCode << "in-template";
        QTest::newRow("textarea") << "in-textarea" << linkCode << "in-textarea";
        QTest::newRow("display none around") << "hidden-style" << linkCode << "hidden";
        QTest::newRow("hidden attribute") << "hidden-attribute" << addressCode << "hidden";
        QTest::newRow("visibility hidden") << "hidden-visibility" << addressCode << "hidden";
        QTest::newRow("meta robots noindex") << "noindex" << linkCode << "noindex";
        QTest::newRow("meta robots nofollow") << "robots-nofollow" << linkCode << "robots-nofollow";
        QTest::newRow("header noindex") << "x-robots-noindex" << linkCode << "x-robots-noindex";
        QTest::newRow("header for googlebot") << "x-robots-googlebot" << linkCode << "x-robots-noindex";
        // This word does not come from the page itself: the site's robots.txt has to be looked up
        // for it.
        QTest::newRow("robots.txt") << "blocked" << linkCode << "robots-txt-blocked";
        QTest::newRow("canonical elsewhere") << "canonical-elsewhere" << linkCode << "canonical-elsewhere";
        QTest::newRow("canonical in a Link header")
            << "canonical-header" << linkCode << "canonical-elsewhere";
        // Redirected here comes from the page or its header, not from HTTP: wordsOfPage() still
        // expects zero redirects and the page's own address as the final one.
        QTest::newRow("meta refresh") << "meta-refresh" << linkCode << "redirected";
        QTest::newRow("Refresh header") << "refresh-header" << linkCode << "redirected";
        // Nesting this deep is given up on, and a word says so instead of leaving the flags empty,
        // which would pass for a clean page.
        QTest::newRow("2,000 nested elements") << "nested" << linkCode << "not-parsed";

        // Combinations.
        QTest::newRow("sponsored nofollow") << "nofollow-sponsored" << addressCode << "nofollow,sponsored";
        // The value none stands for both noindex and nofollow, so one tag yields two words.
        QTest::newRow("googlebot none") << "googlebot-none" << linkCode << "noindex,robots-nofollow";
        // The prefix tells the sources apart: noindex comes from the meta tag, x-robots-nofollow
        // from the header.
        QTest::newRow("header beside a meta tag")
            << "x-robots-beside-meta" << linkCode << "noindex,x-robots-nofollow";
        // Words about the link's rel come before those about where it stands, whatever their order
        // in the page. A change to that order breaks these comparisons.
        QTest::newRow("hidden nofollow link in noscript")
            << "hidden-nofollow-in-noscript" << addressCode << "nofollow,in-noscript,hidden";
        QTest::newRow("comment on a noindex page")
            << "comment-and-noindex" << linkCode << "in-comment,noindex";
    }

    void wordsOfPage()
    {
        QFETCH(QString, page);
        QFETCH(QString, code);
        QFETCH(QString, flags);
        const QVariantMap row = checkOnce(QStringLiteral("/files/%1.html").arg(page), code);
        // Checked before the flags on purpose: after a timeout the row is an empty map, whose
        // flags also read as an empty string and would match a clean page.
        QCOMPARE(row.value("outcome").toString(), QStringLiteral("found"));
        QCOMPARE(row.value("flags").toString(), flags);
        QCOMPARE(row.value("http_status").toInt(), 200);
        // With no HTTP redirect, the final address must equal the one asked for, for example
        // /files/clean.html for the page "clean".
        QCOMPARE(row.value("final_url").toString(), m_server.url(QStringLiteral("/files/%1.html").arg(page)));
        QCOMPARE(row.value("redirects").toInt(), 0);
    }

    // A chain of redirects ends on another page: the history has where and how many.
    void redirectChain()
    {
        // Three hops end on the page that gives no words when fetched directly, so the word
        // redirected can come from the chain alone.
        const QVariantMap row = checkOnce(QStringLiteral("/hops?n=3&to=/files/clean.html"), linkCode);
        QCOMPARE(row.value("outcome").toString(), QStringLiteral("found"));
        QCOMPARE(row.value("flags").toString(), QStringLiteral("redirected"));
        QCOMPARE(row.value("redirects").toInt(), 3);
        QCOMPARE(row.value("final_url").toString(), m_server.url(QStringLiteral("/files/clean.html")));
        // A lower bound is enough to show that a page body was counted, without tying the test to
        // the file's exact length.
        QVERIFY(row.value("bytes").toLongLong() > 100);
    }

    // Not found and not downloaded: a row without words, logging on or off.
    void otherOutcomes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("logging");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("status");
        // The page downloads well but lacks the absent.example tag used by otherOutcomes(), so the
        // status is 200 and the outcome is still not found.
        QTest::newRow("code missing") << "/files/clean.html" << true << "missing" << 200;
        // A failed download keeps the server's status: 404 is stored beside the outcome failed.
        QTest::newRow("404, logging on") << "/status/404" << true << "failed" << 404;
        QTest::newRow("404, logging off") << "/status/404" << false << "failed" << 404;
    }

    void otherOutcomes()
    {
        QFETCH(QString, path);
        QFETCH(bool, logging);
        QFETCH(QString, outcome);
        QFETCH(int, status);
        const QVariantMap row
            = checkOnce(path, QStringLiteral("<a href=\"http://absent.example/\">"), logging);
        QCOMPARE(row.value("outcome").toString(), outcome);
        QCOMPARE(row.value("http_status").toInt(), status);
        QCOMPARE(row.value("flags").toString(), QString());
        // NULL also turns into an empty string in the line above. This check tells a finished row
        // from a pending one, and from the empty map of a timeout.
        QVERIFY(!row.value("flags").isNull());
    }
};

QTEST_MAIN(TestLinkWords)
#include "test_linkwords.moc"
