/*
 * Runs the same partners twice, through the main window and through the checker without windows,
 * and compares the log bytes, marks and mail messages the two leave, for whole runs also the check
 * history. One test feeds page texts in directly, the other fetches pages from a local HTTP
 * server. Each half fills its own database and starts its own stepping clock, but both share one
 * mail server, so message 0 has to be the window's and message 1 the other side's. Fixed
 * expectations at the end keep two halves that are equal but wrong from passing.
 */
#include "base/clock.h"
#include "base/runstate.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/openlinkdatabase.h"
#include "ui/exacttextedit.h"
#include "settings/appsettings.h"
#include "check/checkrun.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "localhttpserver.h"
#include "smtptestserver.h"
#include "windowlesscheck.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

namespace {

// One partner and the page text its code is looked for in. The texts are read as Latin-1, so they
// have to stay ASCII or Latin-1.
struct Check
{
    const char *email;
    const char *code;
    const char *page;
    bool automatic; // "Auto send email"; otherwise "Don't send email"
};

// Found, mailed, declined, found with blanks around the code, and a recipient the
// server refuses.
const QList<Check> checks{
    {"one@partner.example", "<a href=\"x\">Us</a>", "<p><A HREF=\"x\">us</A></p>", true},
    {"two@partner.example", "<a href=\"x\">Us</a>", "<p>gone</p>", true},
    {"three@partner.example", "<a href=\"x\">Us</a>", "<p>gone</p>", false},
    {"four@partner.example", "  <b>ok</b> ", "<B>OK</B>", false},
    {"refused@partner.example", "<a href=\"x\">Us</a>", "<p>gone</p>", true},
};

// Adds the partners in the order of the list, because the tests use one index for both the
// partner's row and its check. They start as P with an old date, so a mark that a check leaves
// alone can be told from a new one.
void addPartners(const AppFixture &app)
{
    for (int i = 0; i < checks.size(); ++i)
        app.addPartner({{"page", QStringLiteral("http://127.0.0.1/p%1.html").arg(i + 1)},
                        {"email", QLatin1String(checks.at(i).email)},
                        {"code", QLatin1String(checks.at(i).code)},
                        {"done", "P"},
                        {"datechecked", "01-02-2000 ; 08:00:00"}});
}

// A clock one second further at every reading: the same stamps on both sides show
// that both read it at the same steps.
Clock steppingClock()
{
    // The time lives inside the lambda and is moved before it is returned, so the first reading
    // gives 10:00:01 and the second 10:00:02. A reading more or less on one side shifts its later
    // stamps and fails the comparison. Each half needs a clock of its own from here, or the second
    // would go on where the first stopped.
    return [t = QDateTime(QDate(2001, 3, 14), QTime(10, 0, 0))]() mutable {
        t = t.addSecs(1);
        return t;
    };
}

// What a half leaves behind, copied out so that it outlives the half's AppFixture.
struct Outcome
{
    QByteArray log;
    QList<QVariantMap> rows;
};

// Has to be called while the fixture still exists. The rowid order lets two outcomes be compared
// position by position.
Outcome outcomeOf(const AppFixture &app)
{
    return {app.readFile(QStringLiteral("quillox.log")),
            app.rows(QStringLiteral("select page, done, datechecked from links order by rowid"))};
}

// Leaves the row ids out of the result and uses them for the order alone; flags is among the
// columns because the window run waits for it to be filled.
QList<QVariantMap> historyOf(const AppFixture &app)
{
    return app.rows(QStringLiteral(
        "select partner, page, checked_at, outcome, http_status, flags from checks order by rowid"));
}

// A run's partners on the test server: found, missing (mailed or refused by the mail
// server), a page that is not there, a busy server and a port where nothing listens.
void addRunPartners(const AppFixture &app, const LocalHttpServer &server, int refusedPort)
{
    const QString code = QStringLiteral("<a href=\"http://127.0.0.1/\">Quillox Partner</a>");
    const QList<QPair<QString, QString>> partners{
        {server.url(QStringLiteral("/page?run=1")), QStringLiteral("one@partner.example")},
        {server.url(QStringLiteral("/big?size=300&run=2")), QStringLiteral("two@partner.example")},
        {server.url(QStringLiteral("/status/404")), QStringLiteral("three@partner.example")},
        {server.url(QStringLiteral("/big?size=400&run=4")), QStringLiteral("refused@partner.example")},
        {server.url(QStringLiteral("/status/503")), QStringLiteral("five@partner.example")},
        {QStringLiteral("http://127.0.0.1:%1/gone").arg(refusedPort), QStringLiteral("six@partner.example")},
        {server.url(QStringLiteral("/page?run=7")), QStringLiteral("seven@partner.example")},
    };
    for (const auto &[page, email] : partners)
        app.addPartner({{"page", page}, {"email", email}, {"code", code}, {"done", "N"}});
}

}

// The main window and a checker without windows run the same checks in one process
// under the test clock: their log entries, marks and messages are the same bytes.
class TestCheckParity : public WindowTest
{
    Q_OBJECT

private slots:
    void windowAndWindowlessCheckAlike()
    {
        // The server refuses recipients by the start of their address, which singles out the
        // refused@ partner of both tests.
        SmtpTestServer::Options options;
        options.rejectPrefix = QStringLiteral("refused@");
        SmtpTestServer server(options);
        QVERIFY(server.isRunning());

        // Declared outside the block, which ends the window and its fixture before the second half
        // starts.
        Outcome window;
        {
            AppFixture app;
            addPartners(app);
            appSettings() = loggingEverything(server.hostSetting());
            CheckingWindow w(app);
            w->Check3->setChecked(true);
            // Set after the window is built, so that readings of the clock during its construction
            // do not move the first stamp. The other half also sets its clock just before the
            // loop.
            setClock(steppingClock());
            for (int i = 0; i < checks.size(); ++i) {
                QVERIFY(w->partners->moveTo(i));
                // The page text goes straight into the window's text box, so nothing is fetched in
                // this test.
                w->text1->setExactText(QLatin1String(checks.at(i).page));
                (checks.at(i).automatic ? w->Option5 : w->Option6)->setChecked(true);
                // As every fetch start does while "Don't send email" is selected.
                if (w->Option6->isChecked())
                    runState().mailDeclined = 1;
                w->mnuCheck->trigger();
            }
            // The system clock returns before the outcome is read, so nothing after the checks
            // uses the test's time.
            setClock({});
            QCOMPARE(w.dialogs.messages().size(), 1); // the refused recipient
            window = outcomeOf(app);
        }
        QCOMPARE(server.messages().size(), 1);

        Outcome windowless;
        {
            AppFixture app;
            addPartners(app);
            const AppSettings settings = loggingEverything(server.hostSetting());
            // The header and footer come from this half's own database, since the RunState here is
            // filled by hand. They are part of the message that is compared byte for byte below.
            const QVariantMap mailTemplate
                = app.rows(QStringLiteral("select header, footer from mail")).value(0);
            // One RunState serves the five checks, so anything a check left pending would show in
            // the next partner's entry.
            RunState run;
            run.loggingEnabled = 1;
            run.mailHeader = mailTemplate.value("header").toString();
            run.mailFooter = mailTemplate.value("footer").toString();
            Cursor partners;
            partners.setDatabase(app.databasePath());
            partners.setQuery(QString::fromLatin1(Queries::allLinks));
            QVERIFY(partners.reread());
            setClock(steppingClock());
            for (int i = 0; i < checks.size(); ++i) {
                QVERIFY(partners.moveTo(i));
                // Exactly one of the two flags is set, as one of the two option buttons is in the
                // window. mailDeclined has to be set anew for each partner because finishing a
                // check clears it.
                run.autoSendEmail = checks.at(i).automatic ? 1 : 0;
                run.mailDeclined = checks.at(i).automatic ? 0 : 1;
                checkWithoutWindow(partners, QLatin1String(checks.at(i).page), run, settings);
            }
            setClock({});
            windowless = outcomeOf(app);
        }

        QCOMPARE(windowless.log, window.log);
        QCOMPARE(windowless.rows, window.rows);
        // The server has counted since the first half, so two messages in all mean one from each
        // side.
        QVERIFY(server.waitForMessages(2));
        QCOMPARE(server.messages().at(1).data, server.messages().at(0).data);

        // What both wrote is what the checks call for.
        QStringList done;
        for (const QVariantMap &row : window.rows)
            done << row.value("done").toString();
        // P is the mark from the start: the declined partner and the refused one keep it. CC
        // stands for a code found and CM for a partner who was mailed.
        QCOMPARE(done, (QStringList{"CC", "CM", "P", "CC", "P"}));
        QCOMPARE(window.log.count("STATUS: Mail sent to: two@partner.example on: "), 1);
        // Found partners get this line too, so it stands in the four entries other than the mailed
        // one.
        QCOMPARE(window.log.count("STATUS: No Mail sent!"), 4);
        // A line of 78 asterisks closes each entry, so counting these lines counts the entries.
        QCOMPARE(window.log.count(QByteArray(78, '*') + "\r\n"), checks.size());
    }

    // An "All links" run of the main window with Auto-Check Links, Enable Logging and
    // "Auto send email", and a run without windows over the same partners: the same
    // log bytes, marks, check history and messages.
    void windowRunAndWindowlessRunAlike()
    {
        LocalHttpServer pages;
        QVERIFY2(pages.start(), qPrintable(pages.error()));
        SmtpTestServer::Options options;
        options.rejectPrefix = QStringLiteral("refused@");
        SmtpTestServer mail(options);
        QVERIFY(mail.isRunning());
        AppSettings settings = loggingEverything(mail.hostSetting());
        settings.connectionTimeout = 10;
        // Picked once and used by both halves, like the two servers: the port is part of the
        // partner's address, and addresses are compared in the rows and the history.
        const int refusedPort = LocalHttpServer::refusedPort();

        Outcome window;
        QList<QVariantMap> windowHistory;
        {
            AppFixture app;
            addRunPartners(app, pages, refusedPort);
            appSettings() = settings;
            CheckingWindow w(app);
            setClock(steppingClock());
            w.startUnattendedRun(true);
            QVERIFY(w.waitForRunEnd());
            // The run's end may come before the last history row is complete, so this waits until
            // the seventh row has its flags. The size is tested first because at(6) must not be
            // called on a shorter list.
            QVERIFY(QTest::qWaitFor(
                [&] { return historyOf(app).size() == 7 && !historyOf(app).at(6).value("flags").isNull(); }));
            setClock({});
            window = outcomeOf(app);
            windowHistory = historyOf(app);
        }
        // The window's message has to have arrived before the second run sends its own, or the
        // order of the two would be open.
        QVERIFY(mail.waitForMessages(1));

        Outcome windowless;
        QList<QVariantMap> windowlessHistory;
        {
            AppFixture app;
            addRunPartners(app, pages, refusedPort);
            CheckRunOptions choices;
            choices.sendMail = true;
            setClock(steppingClock());
            QString error;
            const QList<PartnerOutcome> checked
                = runWithoutWindow(app.databasePath(), settings, choices, &error);
            setClock({});
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(checked.size(), 7);
            windowless = outcomeOf(app);
            windowlessHistory = historyOf(app);
        }

        QCOMPARE(windowless.log, window.log);
        QCOMPARE(windowless.rows, window.rows);
        QCOMPARE(windowlessHistory, windowHistory);
        // The history row carries its mark's own time ("03-14-2001 ; 10:00:05").
        const QString markedAt = window.rows.at(0).value("datechecked").toString();
        // section() cuts the date off the mark and leaves 10:00:05, which follows the T in the ISO
        // stamp. startsWith() leaves room for the zone's offset at the end.
        QVERIFY2(windowHistory.at(0)
                     .value("checked_at")
                     .toString()
                     .startsWith(QStringLiteral("2001-03-14T") + markedAt.section(QStringLiteral(" ; "), 1)),
                 qPrintable(windowHistory.at(0).value("checked_at").toString()));
        QVERIFY(mail.waitForMessages(2));
        QCOMPARE(mail.messages().at(1).data, mail.messages().at(0).data);

        QStringList done;
        for (const QVariantMap &row : window.rows)
            done << row.value("done").toString();
        // The partners start as N here. The fourth page lacks the code but the mail server refuses
        // the recipient, so N stays; the three pages that could not be had become P.
        QCOMPARE(done, (QStringList{"CC", "CM", "P", "N", "P", "P", "CC"}));
        // The three are the 404, the busy server that stays at 503 and the port where nothing
        // listens; the log has the same line for them.
        QCOMPARE(window.log.count("STATUS: Quillox time out. Host not responded or Link not found."), 3);
    }
};

QTEST_MAIN(TestCheckParity)
#include "test_checkparity.moc"
