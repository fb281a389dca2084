#include "base/clock.h"
#include "base/runstate.h"
#include "store/committhread.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/openlinkdatabase.h"
#include "ui/exacttextedit.h"
#include "ui/recordnavigator.h"
#include "settings/appsettings.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "localhttpserver.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

const QString endMessage = QStringLiteral("You have reached the last entry in the database.");
const QString partnerCode = QStringLiteral("<a href=\"http://127.0.0.1/\">Quillox Partner</a>");
// The partner sites of the runs over several hosts: 127.0.0.2 ... 127.0.0.5.
constexpr int partnerHosts = 4;

// What a run left: every status text, the report, the partners' rows and the log.
struct RunRecord
{
    QStringList statuses;
    QStringList reportRows;
    QList<bool> ticks;
    QList<QVariantMap> partners;
    QByteArray log;
    QStringList messages;
    QList<QVariantMap> history; // once every found page's words are in
};

// A partner of a run: its status before the run and what its page holds.
struct Partner
{
    QString done;
    QString page; // "found", "missing", or a path of the test server
};

}

// Runs over several partners of the real main window against a real HTTP server.
class TestRuns : public WindowTest
{
    Q_OBJECT

    LocalHttpServer m_server;
    int m_partnerSets = 0;

    // The server's path of a partner page; every set of partners has pages of its own,
    // so the server's count of requests for one belongs to one test.
    QString pathOf(int index, const Partner &partner) const
    {
        const QString tag = QStringLiteral("p=%1.%2").arg(m_partnerSets).arg(index);
        if (partner.page == QLatin1String("found"))
            return QStringLiteral("/page?") + tag;
        if (partner.page == QLatin1String("missing"))
            return QStringLiteral("/big?size=300&") + tag;
        const QChar separator = partner.page.contains(u'?') ? u'&' : u'?';
        return partner.page + separator + tag;
    }

    // Partner i on host i mod 4, its page found, missing or failing, answered after a
    // delay of its own, so that the pages come in another order than the partners.
    QStringList addPartnersOnHosts(const AppFixture &app, int count, const QString &tag)
    {
        static const char *const pages[] = {"/page?", "/big?size=300&", "/page?", "/status/404?"};
        QStringList urls;
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("%1wait=%2&run=%3.%4")
                                     .arg(QLatin1String(pages[i % 4]))
                                     .arg((i * 37) % 5 * 30)
                                     .arg(tag)
                                     .arg(i);
            urls << m_server.hostUrl(i % partnerHosts, path);
            app.addPartner({{"page", urls.last()},
                            {"email", QStringLiteral("p%1@partner.example").arg(i + 1)},
                            {"code", partnerCode},
                            {"done", "N"}});
        }
        return urls;
    }

    int openOnPartnerHosts() const
    {
        const QMap<QString, LocalHttpServer::Connections> hosts = m_server.connections();
        int open = 0;
        for (auto host = hosts.cbegin(); host != hosts.cend(); ++host) {
            if (host.key() != QLatin1String("127.0.0.1"))
                open += host->open;
        }
        return hosts.isEmpty() ? -1 : open;
    }

    // "All links" from the first partner to the end message; with ahead, Auto-Check
    // Links takes the next pages while one is checked; without, each page waits for the
    // answer to "Check Code now?" (Yes), so the run fetches one page after another.
    RunRecord allLinksRun(const AppFixture &app, bool ahead, int *mostConnections = nullptr)
    {
        appSettings().logFoundLinks = appSettings().logUnfoundLinks = appSettings().logMailStatus = 1;
        appSettings().logDateStamp = appSettings().logTimeStamp = appSettings().logUrlOfLink = 1;
        m_server.connections(true);
        setClock([] { return QDateTime(QDate(2001, 3, 14), QTime(10, 22, 5)); });
        CheckingWindow w(app);
        unattended(w, w->Option2);
        w->Check1->setChecked(ahead);
        w.dialogs.defaultAnswer = QMessageBox::Yes;
        w.gotoUrl();
        [&] { QVERIFY(w.waitForRunEnd()); }();
        if (mostConnections)
            *mostConnections = m_server.mostConnectionsToOneHost();
        const QString analysed = QStringLiteral("select count(*) as n from checks where flags is null");
        [&] { QTRY_COMPARE_WITH_TIMEOUT(app.rows(analysed).value(0).value("n").toInt(), 0, 10000); }();
        RunRecord record{w.statuses,
                         w.reportRows(),
                         w.reportTicks(),
                         app.rows("select page, email, done, datechecked from links order by rowid"),
                         app.readFile("quillox.log"),
                         w.dialogs.messages(),
                         app.rows("select partner, page, outcome, http_status, final_url, redirects, "
                                  "flags from checks order by rowid")};
        return record;
    }

    QStringList addPartners(const AppFixture &app, const QList<Partner> &partners)
    {
        ++m_partnerSets;
        QStringList pages;
        for (int i = 0; i < partners.size(); ++i) {
            pages << m_server.url(pathOf(i + 1, partners.at(i)));
            app.addPartner({{"page", pages.last()},
                            {"email", QStringLiteral("p%1@partner.example").arg(i + 1)},
                            {"code", partnerCode},
                            {"done", partners.at(i).done}});
        }
        return pages;
    }

    // Auto-Check Links, "Don't send email" and logging, as an unattended run has them.
    void unattended(CheckingWindow &w, QRadioButton *mode, bool logging = true)
    {
        appSettings().connectionTimeout = 10;
        appSettings().logFoundLinks = 1;
        appSettings().logUnfoundLinks = 1;
        mode->setChecked(true);
        w->Check1->setChecked(true);
        w->Option6->setChecked(true);
        w->Check3->setChecked(logging);
    }

private slots:
    void initTestCase()
    {
        // A run's commits are handed to the commit thread on a machine of any size.
        CommitThread::setUsedOnEveryMachine(true);
        m_server.setHosts(partnerHosts);
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void runModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<Partner>>("partners");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("fetched"); // partners, from 1
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<QString>("query");     // of Data1 after the run
        QTest::addColumn<int>("remaining");     // partners in the re-read selection
        QTest::addColumn<QString>("doneAfter"); // of every partner, after the run

        QList<Partner> ten;
        for (int i = 0; i < 10; ++i)
            ten << Partner{"N", i % 2 ? "missing" : "found"};
        QTest::newRow("All links from the fifth of ten")
            << "Option2" << ten << 4 << QList<int>{5, 6, 7, 8, 9, 10}
            << QList<bool>{true, false, true, false, true, false} << Queries::allLinks << 10
            << "N N N N CC N CC N CC N";
        QTest::newRow("Pending links")
            << "Option3" << QList<Partner>{{"P", "found"},  {"CC", "found"}, {"P", "missing"},
                                           {"CM", "found"}, {"P", "found"},  {"N", "found"}}
            << 1 << QList<int>{1, 3, 5} << QList<bool>{true, false, true} << Queries::pendingLinks << 1
            << "CC CC P CM CC N";
        QTest::newRow("Notified links")
            << "Option4" << QList<Partner>{{"CM", "missing"}, {"P", "found"}, {"CM", "found"}} << 0
            << QList<int>{1, 3} << QList<bool>{false, true} << Queries::notifiedLinks << 1 << "CM P CC";
        QTest::newRow("last partner fails")
            << "Option2" << QList<Partner>{{"N", "found"}, {"N", "/status/404"}, {"N", "/status/503"}} << 0
            << QList<int>{1, 2, 3} << QList<bool>{true, false, false} << Queries::allLinks << 3 << "CC P P";
    }
    void runModes()
    {
        QFETCH(QString, mode);
        QFETCH(QList<Partner>, partners);
        QFETCH(int, start);
        QFETCH(QList<int>, fetched);
        QFETCH(QList<bool>, ticks);
        QFETCH(QString, query);
        QFETCH(int, remaining);
        QFETCH(QString, doneAfter);
        AppFixture app;
        const QStringList pages = addPartners(app, partners);
        CheckingWindow w(app);
        unattended(w, w->findChild<QRadioButton *>(mode));
        w->partners->moveTo(start);
        w.gotoUrl();
        QVERIFY(w.waitForRunEnd());
        CheckingWindow::settle(300);

        QStringList rows;
        for (int index : fetched)
            rows << pages.at(index - 1);
        QCOMPARE(w.reportRows(), rows);
        QCOMPARE(w.reportTicks(), ticks);
        QCOMPARE(w.dialogs.messages(), QStringList{endMessage});
        QVERIFY(w.modals.answered.isEmpty());
        QCOMPARE(w->partners->query(), query);
        QCOMPARE(w->partners->count(), remaining);
        QCOMPARE(w->partners->position(), remaining - 1);
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: %1/%1").arg(remaining));
        QStringList done;
        for (const QVariantMap &row : app.rows("select done from links order by rowid"))
            done << row.value("done").toString();
        QCOMPARE(done.join(' '), doneAfter);
        QCOMPARE(app.readFile("quillox.log").count("STATUS: No Mail sent!"), fetched.size());
        // Each page of the run was asked for once, taken ahead or not; no other page was.
        for (int i = 0; i < partners.size(); ++i)
            QCOMPARE(m_server.requestCount(pathOf(i + 1, partners.at(i))), fetched.contains(i + 1) ? 1 : 0);
    }

    // "This link" fetches one partner; its stop needs no dialog. A stopped page has
    // no verdict: nothing is marked, listed or logged for it.
    void thisLinkStopsWithoutDialog()
    {
        AppFixture app;
        addPartners(app, {{"N", "/slow?ms=200&parts=30"}, {"N", "found"}});
        CheckingWindow w(app);
        unattended(w, w->Option1);
        w.onStatus(QStringLiteral("Recieving response from host computer"), [&w] { w->cmdStop->click(); });
        w.gotoUrl();
        QVERIFY(w.waitForFetch());
        CheckingWindow::settle(300);
        QCOMPARE(runState().stopRequest, qint16(1));
        QVERIFY(w.modals.answered.isEmpty());
        QCOMPARE(w.statuses.last(), QString());
        QVERIFY(!w.statuses.contains(QStringLiteral("URL not found!")));
        QVERIFY(!w->cmdStop->isEnabled());
        QCOMPARE(w->partners->position(), 0);
        QVERIFY(w.dialogs.messages().isEmpty());
        QCOMPARE(app.rows("select done from links").value(0).value("done").toString(), QStringLiteral("N"));
        QVERIFY(w.reportRows().isEmpty());
        QVERIFY(app.readFile("quillox.log").isEmpty());
        QCOMPARE(runState().pendingTimeout, qint16(0));
    }

    // The stop dialog during a download: every answer cancels the request, which leaves
    // the stopped partner without a verdict; only "All URL's?" ends the run, and its
    // "Link checking stopped...." stays.
    void stopDuringADownload_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<qint16>("stopRequest");
        QTest::addColumn<bool>("runGoesOn");
        QTest::newRow("This URL?") << 0 << qint16(1) << true;
        QTest::newRow("All URL's?") << 1 << qint16(2) << false;
        QTest::newRow("Cancel") << 2 << qint16(0) << true;
    }
    void stopDuringADownload()
    {
        QFETCH(int, button);
        QFETCH(qint16, stopRequest);
        QFETCH(bool, runGoesOn);
        AppFixture app;
        const QStringList pages
            = addPartners(app, {{"N", "/slow?ms=200&parts=30"}, {"N", "found"}, {"N", "found"}});
        CheckingWindow w(app);
        unattended(w, w->Option2);
        qint16 answered = -1;
        w.modals.add("frmStop", [button, &answered](QWidget *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("Command1(%1)").arg(button))->click();
            answered = runState().stopRequest;
        });
        w.onStatus(QStringLiteral("Recieving response from host computer"), [&w] { w->cmdStop->click(); });
        w.gotoUrl();
        if (runGoesOn) {
            QVERIFY(w.waitForRunEnd());
        } else {
            QVERIFY(QTest::qWaitFor([&w] { return !w->fetchInProgress() && w.modals.allAnswered(); }, 30000));
            CheckingWindow::settle(500);
        }
        QCOMPARE(answered, stopRequest);
        QCOMPARE(w.modals.answered, QStringList{"frmStop"});
        QCOMPARE(w.statuses.contains(QStringLiteral("Link checking stopped....")), !runGoesOn);
        if (!runGoesOn)
            QCOMPARE(w.statuses.last(), QStringLiteral("Link checking stopped...."));
        QVERIFY(!w.statuses.contains(QStringLiteral("0 ; Request cancelled")));
        QCOMPARE(w.reportRows(), runGoesOn ? pages.mid(1) : QStringList());
        const QList<bool> ticks = runGoesOn ? QList<bool>{true, true} : QList<bool>{};
        QCOMPARE(w.reportTicks(), ticks);
        QCOMPARE(app.rows("select done from links").value(0).value("done").toString(), QStringLiteral("N"));
        QCOMPARE(app.rows("select done from links").value(1).value("done").toString(),
                 runGoesOn ? QStringLiteral("CC") : QStringLiteral("N"));
        const QByteArray log = app.readFile("quillox.log");
        QVERIFY(!log.contains(pages.at(0).toUtf8() + "\r\n"));
        QVERIFY(!log.contains("Quillox time out"));
        QCOMPARE(log.count("STATUS: No Mail sent!"), runGoesOn ? 2 : 0);
        QCOMPARE(w.dialogs.messages().contains(endMessage), runGoesOn);
    }

    // "All URL's?" while the page is taken in chunks: the chunks do not reach the box,
    // no check and no further fetch follow.
    void stopTheRunDuringTheChunkLoop()
    {
        AppFixture app;
        const QStringList pages
            = addPartners(app, {{"N", "found"}, {"N", "/big?size=400000"}, {"N", "found"}});
        CheckingWindow w(app);
        unattended(w, w->Option2, false);
        w.modals.add("frmStop", ModalAnswerer::click("Command1(1)"));
        // The stop comes in the first pass of the second page's chunks: the first
        // emptied status line after that page's "Disconnected....". It comes from the
        // status line's signal itself, since the chunk loop lets events run at most once
        // a millisecond and a click queued for later could find the page already taken.
        int pagesReceived = 0;
        bool stopped = false;
        QObject::connect(&w.window(), &frmMain::statusTextChanged, &w.window(), [&](const QString &text) {
            if (text == QLatin1String("Disconnected....")) {
                ++pagesReceived;
            } else if (text.isEmpty() && pagesReceived == 2 && !stopped) {
                stopped = true;
                w->cmdStop->click();
            }
        });
        w.gotoUrl();
        QVERIFY(QTest::qWaitFor([&w] { return w.modals.allAnswered() && !w->fetchInProgress(); }, 30000));
        CheckingWindow::settle(500);
        QVERIFY(stopped);
        QCOMPARE(runState().stopRequest, qint16(2));
        // The box stays as the fetch start left it: no chunk of the stopped page in it.
        QCOMPARE(w->text1->exactText(), QString());
        QVERIFY(!w->cmdCheck->isEnabled());
        QCOMPARE(w.reportRows(), pages.mid(0, 1));
        QVERIFY(w.statuses.contains(QStringLiteral("Link checking stopped....")));
        const QList<QVariantMap> rows = app.rows("select done, datechecked from links order by rowid");
        QCOMPARE(rows.value(1).value("done").toString(), QStringLiteral("N"));
        QVERIFY(rows.value(2).value("datechecked").isNull());
        QVERIFY(w.dialogs.messages().isEmpty());
    }

    // A run that takes pages ahead from several hosts at once shows, checks, marks and
    // logs every partner in partner order, exactly as a run that fetches one page after
    // another: the same status texts in the same order for every fetch, the same
    // report, marks and log bytes. It asks for each page once, and never opens more than
    // two connections to one host at once (robots.txt look-ups included).
    void runOverSeveralHostsAsOneByOne()
    {
        constexpr int count = 24;
        AppFixture aheadApp;
        const QStringList pages = addPartnersOnHosts(aheadApp, count, QStringLiteral("ahead"));
        int most = -1;
        const RunRecord ahead = allLinksRun(aheadApp, true, &most);
        QCOMPARE(most, 2);
        for (const QString &page : pages)
            QCOMPARE(m_server.requestCount(QUrl(page).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority)),
                     1);

        AppFixture oneByOneApp;
        addPartnersOnHosts(oneByOneApp, count, QStringLiteral("ahead"));
        const RunRecord oneByOne = allLinksRun(oneByOneApp, false);
        QCOMPARE(ahead.messages, QStringList{endMessage});
        QCOMPARE(oneByOne.messages.count(endMessage), 1);
        QCOMPARE(ahead.reportRows, pages);
        QCOMPARE(ahead.reportRows, oneByOne.reportRows);
        QCOMPARE(ahead.ticks, oneByOne.ticks);
        QCOMPARE(ahead.partners, oneByOne.partners);
        QCOMPARE(ahead.statuses, oneByOne.statuses);
        QCOMPARE(ahead.log.count("STATUS: Checked and Cleared"), count / 2);
        QCOMPARE(ahead.log, oneByOne.log);
        // One history row per partner, in partner order, with the words of its page.
        QCOMPARE(ahead.history.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(ahead.history.at(i).value("partner").toInt(), i + 1);
            QCOMPARE(ahead.history.at(i).value("page").toString(), pages.at(i));
        }
        QCOMPARE(ahead.history, oneByOne.history);
    }

    // "All URL's?" while pages are on their way ahead: every download ahead is dropped
    // at once (its connection closed), and nothing is marked, listed or logged for any
    // partner.
    void stopDropsTheDownloadsAhead()
    {
        AppFixture app;
        QStringList pages{m_server.hostUrl(0, QStringLiteral("/slow?ms=200&parts=30&stop=0"))};
        for (int i = 1; i < 8; ++i)
            pages << m_server.hostUrl(i % partnerHosts, QStringLiteral("/page?ms=20000&stop=%1").arg(i));
        for (const QString &page : pages)
            app.addPartner(
                {{"page", page}, {"email", "p@partner.example"}, {"code", partnerCode}, {"done", "N"}});
        CheckingWindow w(app);
        unattended(w, w->Option2);
        w.modals.add("frmStop", ModalAnswerer::click("Command1(1)"));
        w.onStatus(QStringLiteral("Recieving response from host computer"), [&] {
            // Every page of the run is asked for by now.
            QTRY_COMPARE(m_server.requestCount(QStringLiteral("/page?ms=20000&stop=7")), 1);
            w->cmdStop->click();
        });
        w.gotoUrl();
        QVERIFY(QTest::qWaitFor([&w] { return w.modals.allAnswered() && !w->fetchInProgress(); }, 30000));
        QTRY_COMPARE_WITH_TIMEOUT(openOnPartnerHosts(), 0, 10000);
        CheckingWindow::settle(300);
        QVERIFY(w.statuses.contains(QStringLiteral("Link checking stopped....")));
        for (const QVariantMap &row : app.rows("select done, datechecked from links")) {
            QCOMPARE(row.value("done").toString(), QStringLiteral("N"));
            QVERIFY(row.value("datechecked").isNull());
        }
        QVERIFY(w.reportRows().isEmpty());
        QVERIFY(app.readFile("quillox.log").isEmpty());
        QVERIFY(w.dialogs.messages().isEmpty());
    }
};

QTEST_MAIN(TestRuns)
#include "test_runs.moc"
