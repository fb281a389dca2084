/*
 * Runs a whole application session in a child process and searches what it leaves behind for two
 * passwords. One test function plays both parts: the parent starts its own executable with an
 * environment variable set, and the child finds that variable and calls session(). The session
 * goes through the dialogs, the log and the mail in a fixed order, as the mail server is set up
 * with the password that the Options dialog stores last. The child searches the files, the mail
 * and the message boxes, the parent the printed output.
 */
#include "base/runstate.h"
#include "store/linkdatabase.h"
#include "ui/selectalllineedit.h"
#include "settings/appsettings.h"
#include "settings/connectionoptionsform.h"
#include "settings/frmoptions.h"
#include "log/checklog.h"
#include "mail/mail1.h"
#include "mail/newmessage.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "scripteddialogs.h"
#include "smtptestserver.h"
#include "startedwindow.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

// The POP password goes to the password store and, inside TLS, to the mail server;
// nowhere else. A whole session that sets it twice, saves the settings, writes the
// check log and sends a notification leaves it in no file, no message box and no
// line the program printed.
namespace {

const QString firstPassword = QStringLiteral("Tr0ub4dor&3-first");
const QString secondPassword = QStringLiteral("c0rrect-h0rse-second");
constexpr const char *sessionVariable = "QUILLOX_SECRET_SESSION";

// Looks for the plain text and for the Base64 form of each password. The Base64 form is that of a
// password encoded alone, as SMTP's AUTH LOGIN sends it.
bool holdsASecret(const QByteArray &bytes)
{
    for (const QString &secret : {firstPassword, secondPassword}) {
        if (bytes.contains(secret.toUtf8()) || bytes.contains(secret.toLatin1().toBase64()))
            return true;
    }
    return false;
}

}

class TestSecrets : public WindowTest
{
    Q_OBJECT

private slots:

    // Runs the session in a process of its own, with every debug category on, and
    // looks through all it printed.
    void passwordStaysSecret()
    {
        // Has to come first: the child runs this same function and would otherwise start a child
        // of its own, without end.
        if (qEnvironmentVariableIsSet(sessionVariable)) {
            session();
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(sessionVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("passwordStaysSecret")});
        QVERIFY(child.waitForFinished(180000));
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        // The exit code of a Qt test counts failures and is 0 for a skipped function too; the PASS
        // line shows that the session ran to its end.
        QVERIFY2(child.exitCode() == 0 && out.contains("PASS   : TestSecrets::passwordStaysSecret()"),
                 (out + err).constData());
        QVERIFY(!holdsASecret(out));
        QVERIFY(!holdsASecret(err));
    }

private:
    // Runs in the child. A failed check leaves session() early and reaches the parent as an exit
    // code other than 0 with no PASS line.
    void session()
    {
        AppFixture app;
        addPartner(app);
        SmtpTestServer::Options options;
        options.tls = true;
        options.userName = QStringLiteral("pop.user");
        options.password = secondPassword;
        SmtpTestServer server(options);
        QVERIFY(server.isRunning());
        // This setting belongs to no object and outlives the session's locals, so the last line
        // puts it back.
        Mail1::setTrustedCertificates(server.caFile());
        ScriptedDialogs dialogs;

        // First run: the Connection Options dialog takes the first password.
        QTimer firstRun;
        // The first password has to be stored by the time startMainWindow() returns, so a timer
        // started before that call looks for the dialog while the call is still running.
        firstRun.setInterval(10);
        connect(&firstRun, &QTimer::timeout, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *form = qobject_cast<ConnectionOptionsForm *>(widget);
                if (!form || !form->isVisible())
                    continue;
                // Stopped before the click, whose handling could let a further tick find the form
                // still visible.
                firstRun.stop();
                form->PopUserName->setText(QStringLiteral("pop.user"));
                form->PopPassword->setText(firstPassword);
                form->SmtpHost->setText(server.hostSetting());
                form->Email->setText(QStringLiteral("webmaster@mysite.example"));
                QTest::mouseClick(form->Ok, Qt::LeftButton);
            }
        });
        firstRun.start();
        auto window = startMainWindow();
        QVERIFY(window);
        QCOMPARE(appSettings().popPassword, firstPassword);

        // The Options dialog changes it to the second one.
        window->mnuoptions->trigger();
        frmOptions *options2 = frmOptions::current();
        QVERIFY(options2);
        options2->PopPassword->setText(secondPassword);
        options2->Text1->setText(QStringLiteral("30"));
        QTest::mouseClick(options2->cmdOK, Qt::LeftButton);
        // The stored password is compared only once the dialog is gone.
        QVERIFY(QTest::qWaitFor([] { return frmOptions::current() == nullptr; }));
        QCOMPARE(appSettings().popPassword, secondPassword);

        // A check's log entry with every option on.
        appSettings().logUnfoundLinks = appSettings().logFoundLinks = appSettings().logMailStatus = 1;
        appSettings().logDateStamp = appSettings().logTimeStamp = 1;
        RunState run;
        run.pendingFound = 1;
        QVERIFY(writeCheckLogAndClearEvents(run, appSettings(), window->text3->text(), window->text4->text(),
                                            [&window](const QString &text) { window->setStatus(text); }));

        // A notification over TLS with the password as the server's login.
        window->mnusend->trigger();
        NewMessage *composer = NewMessage::current();
        QVERIFY(composer);
        composer->findChild<QPushButton *>("Send")->click();
        // The message can be at the server before the composer has closed, so both are waited for.
        QVERIFY(server.waitForMessages(1, 30000));
        QVERIFY(QTest::qWaitFor([] { return NewMessage::current() == nullptr; }, 30000));
        QCOMPARE(server.messages().constFirst().login, QStringLiteral("pop.user"));

        // The file starts with the host and the user name, and its third line has to be empty.
        QVERIFY(app.readFile("quillox.ini").startsWith("pop.mail.example.invalid\r\npop.user\r\n\r\n"));
        QVERIFY(!holdsASecret(app.readFile("quillox.ini")));
        // An empty log would pass the search below without showing anything.
        QVERIFY(!app.readFile("quillox.log").isEmpty());
        QVERIFY(!holdsASecret(app.readFile("quillox.log")));
        QVERIFY(!holdsASecret(server.messages().constFirst().data));
        for (const ScriptedDialogs::Asked &asked : dialogs.asked)
            QVERIFY(!holdsASecret((asked.text + asked.extra).toUtf8()));
        QVERIFY(!holdsASecret(window->rtf->text().toUtf8()));
        window.reset();
        Mail1::setTrustedCertificates(QString());
    }

    static void addPartner(const AppFixture &app)
    {
        app.addPartner({{"page", "http://127.0.0.1/p.html"},
                        {"email", "partner@example.org"},
                        {"code", "<a href=\"http://our.example/\">us</a>"},
                        {"done", "N"}});
    }
};

QTEST_MAIN(TestSecrets)
#include "test_secrets.moc"
