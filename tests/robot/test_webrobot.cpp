/*
 * Runs the robot inside a real main window against a small HTTP server in the test itself, then
 * reads the outcome from the widgets, the partner table and the server's request log. A test first
 * describes its pages, starts the site and adds partners, and opens the main window after that, so
 * the window starts from finished data. Crawls advance in the Qt event loop, so a test has to wait
 * in a way that keeps the loop running. Message boxes are answered from a queue, which must hold
 * the reply before the click that raises the question. The fixtures are shared through members
 * that are rebuilt for each test.
 */
#include "fetch/robotscache.h"
#include "robot/pagelinks.h"
#include "robot/webrobot.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "localhttpserver.h"
#include "robotsite.h"
#include "scripteddialogs.h"
#include "topwindows.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <memory>

// The robot's windows through the real main window, with the robot's own one second
// between requests: "Find moved link" finds a code that moved one page deeper and "Use
// this page" fixes that partner alone, after asking, and only while the partner is as
// it was; an address too long for the page box; the search's errors before any
// request; Stop and closing the window during a crawl; the Links window.
class TestWebRobot : public WindowTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void webRobotOpensEmpty();
    void findMovedLinkAndUseThisPage();
    void useThisPageOnlyOnAnUnchangedPartner_data();
    void useThisPageOnlyOnAnUnchangedPartner();
    void addressTooLongForThePageBox();
    void searchErrorBeforeAnyRequest();
    void stopAndCloseDuringACrawl();
    void linksOfAPage();

private:
    void startMainWindow();
    qint64 addPartner(const QString &page);
    WebRobot *findMovedLink();
    bool waitForCrawl(WebRobot *robot);
    void choose(WebRobot *robot, const QString &address);

    // Declared from the longest-lived to the shortest-lived. Destroying the test object frees them
    // in reverse, window first and application fixture last, which is the order cleanup() keeps
    // too.
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<RobotSite> m_site;
    std::unique_ptr<frmMain> m_window;
};

namespace {

// Serves both as the partner's stored code and as part of the pages that should be found. The two
// must be the same bytes for the moved link to count as found.
const QByteArray code = "<a href=\"https://www.quillox.example/\">Quillox</a>";

} // namespace

void TestWebRobot::init()
{
    WindowTest::init();
    m_app = std::make_unique<AppFixture>();
    m_app->writeDefaultSettings();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_site = std::make_unique<RobotSite>();
    // This cache belongs to the whole process, so rules read from one test's site would still be
    // there when the next test crawls.
    RobotsCache::shared().clear();
}

void TestWebRobot::cleanup()
{
    // Secondary windows go first, then the main window, while the site, the dialog script and the
    // settings still exist for whatever the windows do on their way out. The application fixture
    // goes last.
    deleteTopLevelWindowsBut(m_window.get());
    m_window.reset();
    m_site.reset();
    m_dialogs.reset();
    WindowTest::cleanup();
    m_app.reset();
}

qint64 TestWebRobot::addPartner(const QString &page)
{
    m_app->addPartner({{QStringLiteral("page"), page},
                       {QStringLiteral("email"), QStringLiteral("pat@partner.example")},
                       {QStringLiteral("name"), QStringLiteral("Pat")},
                       {QStringLiteral("code"), QString::fromUtf8(code)},
                       {QStringLiteral("done"), QStringLiteral("P")},
                       {QStringLiteral("datechecked"), QStringLiteral("03-14-2001 ; 10:22:05")}});
    // The highest rowid is that of the row just inserted, because these tests add partners one
    // after another and delete none before this point. With no row at all the chain of empty
    // values would end in 0.
    return m_app->rows(QStringLiteral("select max(rowid) as id from links"))
        .value(0)
        .value("id")
        .toLongLong();
}

void TestWebRobot::startMainWindow()
{
    m_window = std::make_unique<frmMain>();
    QVERIFY(m_window->startup());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Drops what was asked or told during startup, so that the counts in the tests cover their own
    // actions alone.
    m_dialogs->clear();
}

WebRobot *TestWebRobot::findMovedLink()
{
    // The action's slot runs inside trigger(), so the robot window exists when the next line asks
    // for it. If none was opened the result is null, which waitForCrawl() turns into false.
    m_window->mnuFindMovedLink->trigger();
    return WebRobot::instance();
}

bool TestWebRobot::waitForCrawl(WebRobot *robot)
{
    // qWaitFor keeps the event loop turning, which the crawl needs to get anywhere. With a second
    // between requests a four-page crawl takes some three seconds, so 30 seconds leaves ample
    // room. A crawl that has already ended returns true at once.
    return robot && QTest::qWaitFor([robot] { return !robot->crawler().isRunning(); }, 30000);
}

void TestWebRobot::choose(WebRobot *robot, const QString &address)
{
    // Compares the whole address in the first column. If no row matches, the current row stays as
    // it was, so a test that depends on the choice has to check it.
    for (int row = 0; row < robot->lstPages->topLevelItemCount(); ++row) {
        if (robot->lstPages->topLevelItem(row)->text(0) == address)
            robot->lstPages->setCurrentItem(robot->lstPages->topLevelItem(row));
    }
}

void TestWebRobot::webRobotOpensEmpty()
{
    startMainWindow();
    m_window->mnuWebRobot->trigger();
    WebRobot *robot = WebRobot::instance();
    QVERIFY(robot);
    QCOMPARE(robot->windowTitle(), QStringLiteral("Web Robot"));
    QCOMPARE(robot->cboDepth->currentText(), QStringLiteral("2"));
    QCOMPARE(robot->txtLimit->text(), QStringLiteral("500"));
    QVERIFY(robot->chkSameHost->isChecked());
    QVERIFY(robot->txtStart->text().isEmpty());
    // Opened from the plain menu entry, the robot has no result row yet, so there is no page to
    // use.
    QVERIFY(!robot->cmdUsePage->isEnabled());
}

void TestWebRobot::findMovedLinkAndUseThisPage()
{
    // The home page is the start, /partners/ and /about.html are one click away, and
    // /partners/links.html is two. That gives four visited pages, and the code stands on the last
    // one, at depth 2, which is still within the default depth.
    m_site->page(1, "/",
                 "<title>Home</title><a href=\"/partners/\">Partners</a><a href=\"/about.html\">About</a>");
    m_site->page(1, "/partners/", "<a href=\"/partners/links.html\">Our link partners</a>");
    m_site->page(1, "/partners/links.html", "<title>Link partners</title><ul><li>" + code + "</li></ul>");
    m_site->page(1, "/about.html", "<p>About us</p>");
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    const QString oldPage = m_site->url(1, "/links.html");
    const qint64 moved = addPartner(oldPage);
    // A second partner on the same host, there to show that the fix writes to one row and not to
    // everything that shares the site.
    const qint64 other = addPartner(m_site->url(1, "/other.html"));
    startMainWindow();
    // The first partner is the one on display, and the menu action below works on it.
    QCOMPARE(m_window->text3->text(), oldPage);

    WebRobot *robot = findMovedLink();
    QVERIFY(robot);
    // The start address is the root of the partner's site: /links.html gives /. The crawl begins
    // without a click on Start.
    QCOMPARE(robot->txtStart->text(), m_site->url(1, "/"));
    QVERIFY(robot->crawler().isRunning());
    QVERIFY(!robot->cmdUsePage->isEnabled());
    QVERIFY(waitForCrawl(robot));
    const QString found = m_site->url(1, "/partners/links.html");
    // Four pages are visited but one is listed, because a row needs the partner's code on the
    // page.
    QCOMPARE(robot->lstPages->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = robot->lstPages->topLevelItem(0);
    QCOMPARE(row->text(0), found);
    QCOMPARE(row->text(1), QStringLiteral("Link partners"));
    QCOMPARE(row->text(2), QStringLiteral("2"));
    QCOMPARE(row->text(3), QStringLiteral("200"));
    QVERIFY2(robot->lblCounts->text().startsWith(QLatin1String("Visited: 4")),
             qPrintable(robot->lblCounts->text()));

    choose(robot, found);
    QVERIFY(robot->cmdUsePage->isEnabled());
    // Queued before the click, since the question is asked and answered while the click is still
    // being handled.
    m_dialogs->answers.enqueue(QMessageBox::Yes);
    QTest::mouseClick(robot->cmdUsePage, Qt::LeftButton);
    QCOMPARE(m_dialogs->asked.size(), 1);
    QCOMPARE(m_dialogs->asked.first().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(m_dialogs->asked.first().text.contains(found));
    const QList<QVariantMap> rows
        = m_app->rows(QStringLiteral("select rowid as id, * from links order by rowid"));
    // The moved partner was added first, so it has the lower rowid and comes first in this order.
    QCOMPARE(rows.at(0).value("id").toLongLong(), moved);
    QCOMPARE(rows.at(0).value("page").toString(), found);
    // Nothing is marked: the next check uses the page.
    QCOMPARE(rows.at(0).value("done").toString(), QStringLiteral("P"));
    QCOMPARE(rows.at(0).value("datechecked").toString(), QStringLiteral("03-14-2001 ; 10:22:05"));
    QCOMPARE(rows.at(1).value("id").toLongLong(), other);
    QCOMPARE(rows.at(1).value("page").toString(), m_site->url(1, "/other.html"));
    // The main window must show the new address without being reloaded by the test.
    QCOMPARE(m_window->text3->text(), found);
    // No page links to the old address, so a crawl that follows links from the home page has no
    // reason to request it.
    QVERIFY(!m_site->paths(1).contains("/links.html"));
}

void TestWebRobot::useThisPageOnlyOnAnUnchangedPartner_data()
{
    // The change is an SQL statement run between the crawl and the click, with the partner's rowid
    // bound to its question mark. An empty one leaves the row alone, so that row tests the answer
    // No by itself.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("answer");
    QTest::newRow("No leaves the partner") << "" << false;
    QTest::newRow("page changed meanwhile")
        << "update links set page = 'http://new.example/' where rowid = ?" << true;
    QTest::newRow("partner deleted meanwhile") << "delete from links where rowid = ?" << true;
}

void TestWebRobot::useThisPageOnlyOnAnUnchangedPartner()
{
    QFETCH(QString, change);
    QFETCH(bool, answer);
    // The home page carries the code itself, so one request is enough to get a row to choose.
    m_site->page(1, "/", "<p>" + code + "</p>");
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    const qint64 row = addPartner(m_site->url(1, "/old.html"));
    startMainWindow();
    WebRobot *robot = findMovedLink();
    QVERIFY(waitForCrawl(robot));
    QCOMPARE(robot->lstPages->topLevelItemCount(), 1);
    choose(robot, m_site->url(1, "/"));
    // Must come after the crawl: the robot has taken up the partner by then, and the change
    // happens behind its back.
    if (!change.isEmpty())
        m_app->exec(change, {row});
    // Taken after the change, so equality later means the robot neither overwrote the new address
    // nor brought a deleted row back.
    const QList<QVariantMap> before = m_app->rows(QStringLiteral("select * from links"));
    m_dialogs->answers.enqueue(answer ? QMessageBox::Yes : QMessageBox::No);
    QTest::mouseClick(robot->cmdUsePage, Qt::LeftButton);
    QCOMPARE(m_app->rows(QStringLiteral("select * from links")), before);
    const QStringList messages = m_dialogs->messages();
    // Answering No leaves the question as the single message. Answering Yes adds a second one,
    // saying that the partner was no longer as expected.
    QCOMPARE(messages.size(), answer ? 2 : 1);
    if (answer)
        QVERIFY2(messages.last().contains(QLatin1String("Nothing was written")), qPrintable(messages.last()));
}

void TestWebRobot::addressTooLongForThePageBox()
{
    // One slash, 160 letters and five characters of ending make a path of 166, over the limit of
    // 150 even before the host is added.
    const QString longPath = QStringLiteral("/") + QString(160, QLatin1Char('a')) + QStringLiteral(".html");
    m_site->page(1, "/", QStringLiteral("<a href=\"%1\">deeper</a>").arg(longPath).toUtf8());
    m_site->page(1, longPath, "<p>" + code + "</p>");
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    const QString oldPage = m_site->url(1, "/old.html");
    addPartner(oldPage);
    startMainWindow();
    WebRobot *robot = findMovedLink();
    QVERIFY(waitForCrawl(robot));
    choose(robot, m_site->url(1, longPath));
    // choose() is silent when nothing matches, so this proves that the long address was found and
    // selected. Without it the click below could fail for another reason.
    QVERIFY(robot->lstPages->currentItem());
    QTest::mouseClick(robot->cmdUsePage, Qt::LeftButton);
    // The length is checked before the question: the one message has just an OK button, and no
    // answer needs to be queued.
    QCOMPARE(m_dialogs->asked.size(), 1);
    QCOMPARE(m_dialogs->asked.first().buttons, QMessageBox::Ok);
    QVERIFY(m_dialogs->asked.first().text.contains(QLatin1String("150 characters")));
    QCOMPARE(m_app->rows(QStringLiteral("select page from links")).value(0).value("page").toString(),
             oldPage);
}

void TestWebRobot::searchErrorBeforeAnyRequest()
{
    // The site is running, so a request sent too early would be recorded and show up in the last
    // check.
    m_site->page(1, "/", "<p>links</p>");
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    startMainWindow();
    m_window->mnuWebRobot->trigger();
    WebRobot *robot = WebRobot::instance();
    robot->txtStart->setText(m_site->url(1, "/"));
    robot->txtSearch->setText(QStringLiteral("links AND"));
    QTest::mouseClick(robot->cmdStart, Qt::LeftButton);
    QCOMPARE(
        m_dialogs->messages(),
        QStringList{"The search cannot be read: \"AND\" at column 7 needs a word or a phrase after it."});
    // The message counts columns from 1 and the caret counts from 0. In "links AND" the operator
    // starts after six characters, hence column 7 and caret position 6.
    QCOMPARE(robot->txtSearch->cursorPosition(), 6);
    QVERIFY(!robot->crawler().isRunning());
    // Now the search is readable and the address is the one wrong thing, so the second message
    // must come from the address check.
    robot->txtStart->setText(QStringLiteral("ftp://127.0.0.1/"));
    robot->txtSearch->setText(QStringLiteral("links"));
    QTest::mouseClick(robot->cmdStart, Qt::LeftButton);
    QCOMPARE(m_dialogs->messages().last(),
             QStringLiteral("The robot starts only at an http or https address."));
    QCOMPARE(m_site->requests().size(), 0);
}

void TestWebRobot::stopAndCloseDuringACrawl()
{
    m_site->page(1, "/", "<a href=\"/slow.html\">slow</a>");
    m_site->page(1, "/slow.html", "<a href=\"/next.html\">next</a>");
    // Holding the reply back for four seconds makes sure that Stop is pressed while this request
    // is still open.
    m_site->delay(1, "/slow.html", 4000);
    m_site->page(1, "/next.html", "<p>next</p>");
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    startMainWindow();
    m_window->mnuWebRobot->trigger();
    // Closing the window destroys it, and a QPointer turns null then, which the test waits for
    // below.
    QPointer<WebRobot> robot = WebRobot::instance();
    robot->txtStart->setText(m_site->url(1, "/"));
    QTest::mouseClick(robot->cmdStart, Qt::LeftButton);
    QVERIFY(robot->cmdStop->isEnabled());
    QVERIFY(!robot->cmdStart->isEnabled());
    QVERIFY(QTest::qWaitFor([this] { return m_site->paths(1).contains("/"); }, 10000));
    // The server logs a request before the robot has dealt with the reply, so this second wait is
    // needed to know that the home page is finished.
    QVERIFY(QTest::qWaitFor([robot] { return robot->crawler().pages().size() == 1; }, 10000));
    // One second is the pause between requests, and the rest is margin. The reply is due well
    // after this wait.
    QTest::qWait(1300); // the slow page is asked for now
    QTest::mouseClick(robot->cmdStop, Qt::LeftButton);
    // Checked straight after the click, with no waiting: Stop takes effect at once and does not
    // sit out the slow reply.
    QVERIFY(!robot->crawler().isRunning());
    QCOMPARE(robot->lblStatus->text(), QStringLiteral("Stopped."));
    QVERIFY(robot->cmdStart->isEnabled());
    QVERIFY(!robot->cmdStop->isEnabled());

    // Closing the window ends its crawl too.
    QTest::mouseClick(robot->cmdStart, Qt::LeftButton);
    QVERIFY(robot->crawler().isRunning());
    const qsizetype asked = m_site->requests().size();
    robot->close();
    QVERIFY(QTest::qWaitFor([robot] { return robot.isNull(); }, 5000));
    // Longer than the pause between requests, so a crawl that outlived its window would have sent
    // its next request by now.
    QTest::qWait(1500);
    QCOMPARE(m_site->requests().size(), asked);
    // This address is known only from the slow page, so a request for it would mean that a reply
    // was still used after the stop.
    QVERIFY(!m_site->paths(1).contains("/next.html"));
}

void TestWebRobot::linksOfAPage()
{
    m_site->file(1, "/robots.txt", "User-agent: *\nDisallow: /private/\n");
    m_site->page(
        1, "/",
        "<a href=\"/private/a.html\" rel=\"nofollow\">Private <b>pages</b></a>"
        "<a href=\"https://www.quillox.example/\">Quillox</a><a href=\"mailto:pat@partner.example\">Mail</a>"
        "<area href=\"/map.html\" alt=\"Map\">");
    QVERIFY2(m_site->start(), qPrintable(m_site->error()));
    startMainWindow();
    m_window->mnuWebRobot->trigger();
    WebRobot *robot = WebRobot::instance();
    robot->txtStart->setText(m_site->url(1, "/"));
    // Picks the first depth in the list in place of the default 2, since the test needs nothing
    // but the links of the start page.
    robot->cboDepth->setCurrentIndex(0);
    QTest::mouseClick(robot->cmdStart, Qt::LeftButton);
    QVERIFY(waitForCrawl(robot));
    QCOMPARE(robot->lstPages->topLevelItemCount(), 1); // an empty search matches every page
    QTest::mouseClick(robot->cmdShowLinks, Qt::LeftButton);
    // Found as a child of the robot window, so this also shows who owns it.
    PageLinks *links = robot->findChild<PageLinks *>();
    QVERIFY(links);
    QCOMPARE(links->windowTitle(), QStringLiteral("Links"));
    QCOMPARE(links->lstLinks->topLevelItemCount(), 4);
    // Collects one row as text, address, rel value and robots.txt verdict, so a whole row can be
    // compared at once.
    const auto cells = [links](int row) {
        QStringList texts;
        for (int column = 0; column < 4; ++column)
            texts << links->lstLinks->topLevelItem(row)->text(column);
        return texts;
    };
    // The text inside the nested tag is joined to the rest, and the relative address is completed
    // with the site's own.
    QCOMPARE(cells(0),
             (QStringList{"Private pages", m_site->url(1, "/private/a.html"), "nofollow", "Disallowed"}));
    // Another host gets no verdict, for its rules are not fetched just to fill this list. The mail
    // link has an empty cell, as robots.txt says nothing about mail.
    QCOMPARE(cells(1), (QStringList{"Quillox", "https://www.quillox.example/", "", "Not asked"}));
    QCOMPARE(cells(2), (QStringList{"Mail", "mailto:pat@partner.example", "", ""}));
    QCOMPARE(cells(3), (QStringList{"Map", m_site->url(1, "/map.html"), "", "Allowed"}));
    QTreeWidgetItem *quillox = links->lstLinks->topLevelItem(1);
    links->lstLinks->setCurrentItem(quillox);
    // Sends the signal itself, which avoids working out where the row lies on the screen. The
    // connected slot runs before emit returns.
    emit links->lstLinks->itemDoubleClicked(quillox, 0);
    QCOMPARE(robot->txtStart->text(), QStringLiteral("https://www.quillox.example/"));
    QVERIFY(m_dialogs->messages().isEmpty());
}

// The .moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestWebRobot)
#include "test_webrobot.moc"
