#include "store/linkdatabase.h"
#include "settings/appsettings.h"
#include "mail/newmessage.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "scripteddialogs.h"
#include "smtptestserver.h"
#include "startedwindow.h"
#include "windowtest.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <memory>

// links.mdb is shared: another program may hold a write transaction on it. Quillox
// waits for it a few seconds and then writes; a mark that still cannot be written
// shows the store's reason instead of "Database updated....", and loses nothing.
namespace {

// A second process that holds a write transaction on the file for some seconds, with
// a change of its own that it commits at the end.
class LockHolder
{
public:
    bool start(const QString &database, double seconds)
    {
        const QString script
            = QStringLiteral("import sqlite3, sys, time\n"
                             "c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)\n"
                             "c.execute('begin immediate')\n"
                             "c.execute(\"update links set name = 'held' where rowid = 3\")\n"
                             "print('held', flush=True)\n"
                             "time.sleep(float(sys.argv[2]))\n"
                             "c.execute('commit')\n");
        m_process.start(QStringLiteral(QUILLOX_SYSTEM_PYTHON),
                        {QStringLiteral("-c"), script, database, QString::number(seconds)});
        return m_process.waitForReadyRead(10000) && m_process.readLine().trimmed() == "held";
    }
    bool waitForEnd() { return m_process.waitForFinished(60000) && m_process.exitCode() == 0; }
    ~LockHolder()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

QString doneOf(const AppFixture &app, int row)
{
    return app.rows("select done from links where rowid = ?", {row}).value(0).value("done").toString();
}

}

class TestContention : public WindowTest
{
    Q_OBJECT

private slots:

    void markWaitsForAnotherWriter_data()
    {
        QTest::addColumn<double>("holdSeconds");
        QTest::addColumn<bool>("marked");
        QTest::newRow("held 2 s: waits, then writes") << 2.0 << true;
        QTest::newRow("held 8 s: gives up after the timeout") << 8.0 << false;
    }
    void markWaitsForAnotherWriter()
    {
        QFETCH(double, holdSeconds);
        QFETCH(bool, marked);
        AppFixture app;
        app.addPartners(3);
        app.exec("update links set done = 'N'");
        app.writeDefaultSettings();
        ScriptedDialogs dialogs;
        auto window = startMainWindow();
        QVERIFY(window);

        LockHolder holder;
        QVERIFY(holder.start(app.databasePath(), holdSeconds));
        QElapsedTimer waited;
        waited.start();
        QCOMPARE(window->markPartner(QStringLiteral("CC"), QStringLiteral(" ; ")), marked);
        QVERIFY2(waited.elapsed() >= 1500, qPrintable(QString::number(waited.elapsed())));
        if (marked) {
            QTRY_COMPARE(window->rtf->text(), QStringLiteral("Database updated...."));
        } else {
            QTRY_VERIFY2(window->rtf->text().contains("locked"), qPrintable(window->rtf->text()));
        }
        QVERIFY(holder.waitForEnd());
        // The other program's change and ours are both kept, or only the other one.
        QCOMPARE(doneOf(app, 1), marked ? QStringLiteral("CC") : QStringLiteral("N"));
        QCOMPARE(app.rows("select name from links where rowid = 3").value(0).value("name").toString(),
                 QStringLiteral("held"));

        // Once the file is free the next mark works.
        QVERIFY(window->markPartner(QStringLiteral("P"), QStringLiteral(" ; ")));
        QTRY_COMPARE(window->rtf->text(), QStringLiteral("Database updated...."));
        QCOMPARE(doneOf(app, 1), QStringLiteral("P"));
        // No message box about the file, ever (a slow password store may tell of itself).
        QVERIFY(dialogs.messages().filter("database is locked").isEmpty());
    }

    // The notification goes out while the file stays held: both marks of the send
    // fail, and the status line ends with the store's reason.
    void notificationWhileTheFileIsHeld()
    {
        AppFixture app;
        app.addPartners(3);
        app.exec("update links set done = 'N'");
        SmtpTestServer server;
        QVERIFY(server.isRunning());
        AppSettings settings;
        settings.smtpHost = server.hostSetting();
        settings.senderEmail = QStringLiteral("webmaster@mysite.example");
        settings.connectionTimeout = 30;
        app.writeSettings(settings);
        ScriptedDialogs dialogs;
        auto window = startMainWindow();
        QVERIFY(window);

        LockHolder holder;
        QVERIFY(holder.start(app.databasePath(), 30));
        window->mnusend->trigger();
        NewMessage *composer = NewMessage::current();
        QVERIFY(composer);
        composer->findChild<QPushButton *>("Send")->click();
        QVERIFY(server.waitForMessages(1, 30000));
        QVERIFY(QTest::qWaitFor([] { return NewMessage::current() == nullptr; }, 30000));
        QTRY_VERIFY2(window->rtf->text().contains("locked"), qPrintable(window->rtf->text()));
        QCOMPARE(doneOf(app, 1), QStringLiteral("N"));
    }
};

QTEST_MAIN(TestContention)
#include "test_contention.moc"
