#include "base/clock.h"
#include "base/runstate.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/openlinkdatabase.h"
#include "ui/exacttextedit.h"
#include "settings/appsettings.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "smtptestserver.h"
#include "windowlesscheck.h"
#include "windowtest.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

namespace {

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
    return [t = QDateTime(QDate(2001, 3, 14), QTime(10, 0, 0))]() mutable {
        t = t.addSecs(1);
        return t;
    };
}

struct Outcome
{
    QByteArray log;
    QList<QVariantMap> rows;
};

Outcome outcomeOf(const AppFixture &app)
{
    return {app.readFile(QStringLiteral("quillox.log")),
            app.rows(QStringLiteral("select page, done, datechecked from links order by rowid"))};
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
        SmtpTestServer::Options options;
        options.rejectPrefix = QStringLiteral("refused@");
        SmtpTestServer server(options);
        QVERIFY(server.isRunning());

        Outcome window;
        {
            AppFixture app;
            addPartners(app);
            appSettings() = loggingEverything(server.hostSetting());
            CheckingWindow w(app);
            w->Check3->setChecked(true);
            setClock(steppingClock());
            for (int i = 0; i < checks.size(); ++i) {
                QVERIFY(w->partners->moveTo(i));
                w->text1->setExactText(QLatin1String(checks.at(i).page));
                (checks.at(i).automatic ? w->Option5 : w->Option6)->setChecked(true);
                // As every fetch start does while "Don't send email" is selected.
                if (w->Option6->isChecked())
                    runState().mailDeclined = 1;
                w->mnuCheck->trigger();
            }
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
            const QVariantMap mailTemplate
                = app.rows(QStringLiteral("select header, footer from mail")).value(0);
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
                run.autoSendEmail = checks.at(i).automatic ? 1 : 0;
                run.mailDeclined = checks.at(i).automatic ? 0 : 1;
                checkWithoutWindow(partners, QLatin1String(checks.at(i).page), run, settings);
            }
            setClock({});
            windowless = outcomeOf(app);
        }

        QCOMPARE(windowless.log, window.log);
        QCOMPARE(windowless.rows, window.rows);
        QVERIFY(server.waitForMessages(2));
        QCOMPARE(server.messages().at(1).data, server.messages().at(0).data);

        // What both wrote is what the checks call for.
        QStringList done;
        for (const QVariantMap &row : window.rows)
            done << row.value("done").toString();
        QCOMPARE(done, (QStringList{"CC", "CM", "P", "CC", "P"}));
        QCOMPARE(window.log.count("STATUS: Mail sent to: two@partner.example on: "), 1);
        QCOMPARE(window.log.count("STATUS: No Mail sent!"), 4);
        QCOMPARE(window.log.count(QByteArray(78, '*') + "\r\n"), checks.size());
    }
};

QTEST_MAIN(TestCheckParity)
#include "test_checkparity.moc"
