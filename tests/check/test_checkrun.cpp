#include "base/runstate.h"
#include "settings/appsettings.h"
#include "check/checkrun.h"
#include "appfixture.h"
#include "hangingport.h"
#include "partnerhosts.h"
#include "quilloxtest.h"
#include "windowlesscheck.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using Verdict = PartnerOutcome::Verdict;

struct Partner
{
    int host;
    QString path; // on the partner hosts; empty: a port where nothing listens
    QString done = QStringLiteral("N");
};

QString verdictWord(Verdict verdict)
{
    return verdict == Verdict::Found  ? QStringLiteral("found")
        : verdict == Verdict::Missing ? QStringLiteral("missing")
                                      : QStringLiteral("failed");
}

}

// The run of a checker without windows over a selection of partners on several loopback
// hosts: what it tells, in partner order, and what it records.
class TestCheckRun : public QuilloxTest
{
    Q_OBJECT

    PartnerHosts m_hosts;
    AppSettings m_settings;

    void addPartners(const AppFixture &app, const QList<Partner> &partners)
    {
        for (int i = 0; i < partners.size(); ++i) {
            const Partner &p = partners.at(i);
            const QString page = p.path.isEmpty()
                ? QStringLiteral("http://%1:1/gone").arg(m_hosts.hostName(p.host))
                : m_hosts.url(p.host, p.path);
            app.addPartner({{"page", page},
                            {"email", QStringLiteral("p%1@partner.example").arg(i + 1)},
                            {"code", PartnerHosts::code()},
                            {"done", p.done}});
        }
    }

    // Runs to the end; the outcomes told.
    QList<PartnerOutcome> run(const AppFixture &app, CheckRunOptions options, AppSettings settings)
    {
        return runWithoutWindow(app.databasePath(), settings, options);
    }

    static QStringList doneOf(const AppFixture &app)
    {
        QStringList done;
        for (const QVariantMap &row : app.rows(QStringLiteral("select done from links order by rowid")))
            done << row.value("done").toString();
        return done;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_hosts.start(3), qPrintable(m_hosts.error()));
        m_settings = loggingEverything(QStringLiteral("127.0.0.1:1"));
        m_settings.connectionTimeout = 10;
    }

    void selections_data()
    {
        QTest::addColumn<int>("selection");
        QTest::addColumn<QList<Partner>>("partners");
        QTest::addColumn<QStringList>("verdicts"); // of the partners told, in order
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QStringList>("doneAfter");
        const QList<Partner> mixed{
            {0, "/found/1"},    {1, "/missing/2"},  {2, "/status/404/3"}, {1, {}},
            {0, "/busy/429/5"}, {2, "/busy/503/6"}, {2, "/status/500/7"}, {1, "/found/8"}};
        QTest::newRow("all links") << int(RunSelection::All) << mixed
                                   << QStringList{"found", "missing", "failed", "failed",
                                                  "found", "found",   "failed", "found"}
                                   << QList<int>{200, 200, 404, 0, 200, 200, 500, 200}
                                   << QStringList{"CC", "N", "P", "P", "CC", "CC", "P", "CC"};
        QTest::newRow("pending links")
            << int(RunSelection::Pending)
            << QList<Partner>{{0, "/found/11", "P"}, {1, "/found/12", "CM"}, {2, "/missing/13", "P"}}
            << QStringList{"found", "missing"} << QList<int>{200, 200} << QStringList{"CC", "CM", "P"};
        QTest::newRow("notified links")
            << int(RunSelection::Notified)
            << QList<Partner>{{0, "/missing/21", "CM"}, {1, "/found/22", "P"}, {2, "/status/404/23", "CM"}}
            << QStringList{"missing", "failed"} << QList<int>{200, 404} << QStringList{"CM", "P", "P"};
        QTest::newRow("nobody pending")
            << int(RunSelection::Pending) << QList<Partner>{{0, "/found/31", "CC"}} << QStringList{}
            << QList<int>{} << QStringList{"CC"};
    }

    void selections()
    {
        QFETCH(int, selection);
        QFETCH(QList<Partner>, partners);
        QFETCH(QStringList, verdicts);
        QFETCH(QList<int>, statuses);
        QFETCH(QStringList, doneAfter);
        AppFixture app;
        addPartners(app, partners);
        CheckRunOptions options;
        options.selection = RunSelection(selection);
        const QList<PartnerOutcome> told = run(app, options, m_settings);

        QStringList gotVerdicts;
        QList<int> gotStatuses;
        QList<int> indexes;
        for (const PartnerOutcome &o : told) {
            gotVerdicts << verdictWord(o.verdict);
            gotStatuses << o.fetch.httpStatus;
            indexes << o.index;
            QCOMPARE(o.mail, PartnerOutcome::Mail::None);
            QVERIFY(o.logWritten);
            QCOMPARE(o.failure.isEmpty(), o.verdict != Verdict::Failed);
        }
        QCOMPARE(gotVerdicts, verdicts);
        QCOMPARE(gotStatuses, statuses);
        for (int i = 0; i < indexes.size(); ++i)
            QCOMPARE(indexes.at(i), i);
        QCOMPARE(doneOf(app), doneAfter);
        QCOMPARE(app.readFile(QStringLiteral("quillox.log")).count(QByteArray(78, '*')), told.size());
        QCOMPARE(app.rows(QStringLiteral("select rowid from checks")).size(), told.size());
    }

    // A busy server is asked once more after its Retry-After, and only once.
    void busyServerIsAskedTwiceAtMost()
    {
        AppFixture app;
        addPartners(app, {{0, "/busy/503/41"}});
        QCOMPARE(run(app, {}, m_settings).value(0).verdict, Verdict::Found);
        QCOMPARE(m_hosts.requests(QStringLiteral("/busy/503/41")), 2);
    }

    // A host that takes no connection times out after the connection timeout, as in
    // the main window, and the run goes on.
    void connectionTimeout()
    {
        HangingPort hanging;
        QVERIFY(hanging.port() > 0);
        AppFixture app;
        app.addPartner({{"page", QStringLiteral("http://127.0.0.1:%1/").arg(hanging.port())},
                        {"code", PartnerHosts::code()}});
        addPartners(app, {{0, "/found/51"}});
        AppSettings settings = m_settings;
        settings.connectionTimeout = 1;
        const QList<PartnerOutcome> told = run(app, {}, settings);
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(0).failure, QStringLiteral("no answer within 1 s (the connection timeout)"));
        QCOMPARE(told.at(1).verdict, Verdict::Found);
        QCOMPARE(doneOf(app), (QStringList{"P", "CC"}));
    }

    void stopLeavesTheRestAlone_data()
    {
        QTest::addColumn<QList<Partner>>("quick"); // on a host of their own
        QTest::addColumn<QStringList>("doneQuick");
        // A found code is told once its analysis is done, while the next page is on
        // its way; a missing one in the middle of its check, between two pages.
        QTest::newRow("while a page comes")
            << QList<Partner>{{0, "/found/60"}, {0, "/found/61"}} << QStringList{"CC", "CC"};
        QTest::newRow("between two pages")
            << QList<Partner>{{0, "/missing/62"}, {0, "/found/63"}} << QStringList{"N"};
    }

    // A stop ends the run once the partner in progress is recorded: every partner
    // recorded is told, the partners not reached are as they were, and nothing is told
    // of them, while the pages downloaded ahead are dropped at once (their connections
    // closed).
    void stopLeavesTheRestAlone()
    {
        QFETCH(QList<Partner>, quick);
        QFETCH(QStringList, doneQuick);
        const int stopAt = int(doneQuick.size());
        AppFixture app;
        // The pages of the partners after the quick ones take longer than the test.
        QList<Partner> partners = quick;
        const QString first = quick.at(0).path.section(u'/', -1);
        for (int i = 0; i < 10; ++i)
            partners << Partner{1 + i % 2, QStringLiteral("/found/%1.%2?wait=20000").arg(first).arg(i)};
        addPartners(app, partners);
        RunState state;
        AppSettings settings = m_settings;
        CheckRun check(app.databasePath(), state, settings, {});
        int told = 0;
        connect(&check, &CheckRun::partnerChecked, this, [&] {
            if (++told == stopAt)
                check.stop();
        });
        QSignalSpy finished(&check, &CheckRun::finished);
        QVERIFY(check.start());
        QVERIFY(finished.wait(30000));
        QVERIFY(check.isStopped());
        for (int host : {1, 2})
            QTRY_COMPARE(m_hosts.openConnections(host), 0);
        QCOMPARE(told, stopAt);
        const QStringList done = doneOf(app);
        QCOMPARE(done.mid(0, stopAt), doneQuick);
        QCOMPARE(done.mid(stopAt), QStringList(partners.size() - stopAt, QStringLiteral("N")));
        QCOMPARE(app.readFile(QStringLiteral("quillox.log")).count(QByteArray(78, '*')), stopAt);
        QCOMPARE(app.rows(QStringLiteral("select rowid from checks")).size(), stopAt);
    }
};

QTEST_MAIN(TestCheckRun)
#include "test_checkrun.moc"
