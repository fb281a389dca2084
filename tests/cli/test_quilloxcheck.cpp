/*
 * Runs the built command-line checker as a child process on prepared application folders and
 * compares its exit status, both output streams, the partner marks in the database and the log
 * with expected values. The helpers at the top start programs, collect what they printed and turn
 * reports into short text lines, using the system's Python as an independent reader of JSON, XML,
 * mail and terminal output. A test typically fills a folder with partners, writes the settings
 * file, runs the program and then reads the folder back. The tests share one private keyring and
 * one set of loopback web hosts, so a test that changes the keyring has to put it back. One test
 * calls the check in its own process instead, and two also drive the main window.
 */
#include "base/appfolder.h"
#include "base/runstate.h"
#include "settings/appsettings.h"
#include "settings/unattendedsettings.h"
#include "mail/mail1.h"
#include "check/checkrun.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "partnerhosts.h"
#include "privatekeyring.h"
#include "smtptestserver.h"
#include "windowlesscheck.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// The 78 asterisks that close a log entry; entriesWhole splits the log at this line.
const QString separator(78, QLatin1Char('*'));
// Service name of the stored mail password. The account stored beside it is the canonical path of
// the application folder, so each folder has a password of its own.
const QString keyringService = QStringLiteral("Quillox POP password");
// The program gives this one text both for a locked keyring and for a session bus it cannot reach,
// and keyringOutOfReach compares the whole of stderr with it.
const QString lockedKeyring
    = QStringLiteral("quillox-check: the keyring holding the mail password is locked or unreachable\n");

// What is left of a program after its end. A status of -1 stands for a crash or a kill, which no
// normal exit status (0 to 255) can be mistaken for.
struct Finished
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Puts --folder in front of the other arguments, so the last one given stays last on the command
// line. The "no value" case of cannotStart needs that: behind a closing --junit, the word --folder
// could be taken for the file name.
QStringList withFolder(const AppFixture &app, QStringList arguments)
{
    return QStringList{QStringLiteral("--folder"), app.folder()} + arguments;
}

// Waits for the end and gathers the output not read yet. A caller that has already read part of
// it, as stopSignal does, must join the two pieces itself.
Finished finish(QProcess &program)
{
    Finished done;
    // After 60 seconds the program is killed and reaped, and the status becomes -1. The wait also
    // returns false for a process whose end Qt has already handled, for example while a window's
    // event loop ran; kill() then does nothing and the real exit code is still read below.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
    }
    done.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    done.out = program.readAllStandardOutput();
    done.err = program.readAllStandardError();
    return done;
}

// Returns once the process has started, so that processId() is valid for a caller that wants to
// send a signal.
void startProgram(QProcess &program, const QStringList &arguments)
{
    program.start(QStringLiteral(QUILLOX_CHECK_PROGRAM), arguments);
    program.waitForStarted();
}

Finished runProgram(const QStringList &arguments, const QProcessEnvironment &env = {})
{
    QProcess program;
    // An empty environment means "as this process has it". Handing it to QProcess would instead
    // strip the inherited variables from the child, the address of the session bus among them.
    if (!env.isEmpty())
        program.setProcessEnvironment(env);
    startProgram(program, arguments);
    return finish(program);
}

// What the system's Python prints running script with arguments, input on its input.
QByteArray python(const QString &script, const QStringList &arguments = {}, const QByteArray &input = {})
{
    QProcess python;
    python.start(QStringLiteral(QUILLOX_SYSTEM_PYTHON),
                 QStringList{QStringLiteral("-c"), script} + arguments);
    python.write(input);
    // Scripts that read their input to its end would wait forever if the channel stayed open;
    // QProcess closes it after the pending bytes are written.
    python.closeWriteChannel();
    python.waitForFinished(60000);
    // Errors are appended to the output, so a Python traceback shows up in the text a test
    // compares, instead of a bare empty result.
    return python.readAllStandardOutput() + python.readAllStandardError();
}

// Empty lines are dropped, so the line break at the end of the output does not count as one more
// line.
QStringList linesOf(const QByteArray &text)
{
    return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
}

// Lines of Python's reading of the JSON lines: what each partner's object says (its
// keys in order the first time), then the summary.
QStringList readJsonWithPython(const QByteArray &lines)
{
    return linesOf(
        python(QStringLiteral(
                   "import json, sys\n"
                   "keys = None\n"
                   "for line in sys.stdin:\n"
                   "    o = json.loads(line)\n"
                   "    if 'summary' in o:\n"
                   "        s = o['summary']\n"
                   "        print('summary', s['partners'], s['checked'], s['found'], s['missing'],\n"
                   "              s['failed'], s['mail_sent'], s['stopped'], s['seconds'] >= 0)\n"
                   "        continue\n"
                   "    if keys is None:\n"
                   "        keys = list(o.keys())\n"
                   "        print(' '.join(keys))\n"
                   "    print(o['email'], o['outcome'], o['http_status'], o['mail'], '+'.join(o['flags']),\n"
                   "          o['final_url'] == o['page'] or o['final_url'], type(o['ms']).__name__)\n"),
               {}, lines));
}

// The text of a single-part message as Python's e-mail parser decodes it.
QByteArray bodyOf(const QByteArray &message)
{
    // Decoding undoes the transfer encoding, and the binary streams keep CR LF as it was sent,
    // which the comparison of the body depends on.
    return python(QStringLiteral("import email, sys\n"
                                 "message = email.message_from_bytes(sys.stdin.buffer.read())\n"
                                 "sys.stdout.buffer.write(message.get_payload(decode=True))\n"),
                  {}, message);
}

// The JUnit report as Python's XML parser reads it: the totals, then each test case.
QStringList readJunitWithPython(const QString &path)
{
    // ElementTree treats an element without children as false, so the script compares the failure
    // element with None; a plain truth test would report a failed case as passed.
    return linesOf(
        python(QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                              "root = ET.parse(sys.argv[1]).getroot()\n"
                              "print(root.tag, root.get('tests'), root.get('failures'))\n"
                              "for case in root.iter('testcase'):\n"
                              "    failure = case.find('failure')\n"
                              "    print(failure.get('type') if failure is not None else 'passed')\n"),
               {path}));
}

// The check log with its dates and times put aside: runs at different times compare.
QString withoutStamps(QString log)
{
    // Just the digits are replaced and the characters between date and time stay, so the
    // comparison still tells "MM-DD-YYYY ; hh:mm:ss" of a failed page from "MM-DD-YYYY; hh:mm:ss"
    // of a mailed partner.
    static const QRegularExpression date(QStringLiteral("\\d\\d-\\d\\d-\\d\\d\\d\\d"));
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    return log.replace(date, QStringLiteral("MM-DD-YYYY")).replace(time, QStringLiteral("hh:mm:ss"));
}

// Every entry of the log whole: lines in CR LF, each entry closed by the separator.
bool entriesWhole(const QByteArray &log, int *entries)
{
    // With the separator known to be at the end, the split yields one empty part after the last
    // entry: two entries give three parts. The loop leaves that part out and the count is the
    // number of parts less one. An empty log fails here, and on failure the caller's count is left
    // as it was.
    if (!log.endsWith((separator + QStringLiteral("\r\n")).toLatin1()))
        return false;
    const QStringList parts = QString::fromLatin1(log).split(separator + QStringLiteral("\r\n"));
    // An entry has five lines, each ended by CR LF, and so splits into six. The page address
    // stands in the first and the fourth line; comparing the two exposes lines of different
    // entries mixed by two writers.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QStringList lines = parts.at(i).split(QStringLiteral("\r\n"));
        // page, check date, verdict, page, mail status, and the empty rest
        if (lines.size() != 6 || !lines.at(1).startsWith(QLatin1String("Check date: "))
            || !lines.at(2).startsWith(QLatin1String("STATUS: ")) || lines.at(0) != lines.at(3))
            return false;
    }
    *entries = int(parts.size() - 1);
    return true;
}

// SQLite answers with a single row "ok" when it finds nothing wrong. If no row comes back,
// value(0) supplies empty defaults, so the comparison fails without reading past the end of a
// list.
QString integrity(const AppFixture &app)
{
    return sqliteRows(app.databasePath(), QStringLiteral("pragma integrity_check"))
        .value(0)
        .values()
        .value(0)
        .toString();
}

// Sorted by rowid so that a test can take row i for the partner it added as number i.
QList<QVariantMap> marks(const AppFixture &app)
{
    return app.rows(QStringLiteral("select page, done, datechecked from links order by rowid"));
}

}

// quillox-check as a scheduler runs it: the built program on a real application folder,
// partner sites on several loopback hosts, aiosmtpd, a private keyring and signals.
class TestQuilloxCheck : public WindowTest
{
    Q_OBJECT

public:
    // The keyring belongs to main and must outlive this object, which keeps a reference to it.
    explicit TestQuilloxCheck(PrivateKeyring &keyring)
        : m_keyring(keyring)
    { }

private:
    PrivateKeyring &m_keyring;
    // Started once in initTestCase with three hosts and used by the tests together; transferLimits
    // starts its own because it reads the server's counters.
    PartnerHosts m_hosts;
    int m_sets = 0; // every test's pages have paths of their own

    // Tests that expect no mail to be delivered pass port 1 of the loopback address, where no mail
    // server is started.
    AppSettings settingsWith(const QString &smtpHost) const
    {
        AppSettings settings = loggingEverything(smtpHost);
        settings.connectionTimeout = 10;
        return settings;
    }

    // Partners of the pages named ("found", "missing", "404", "refused", "slow"), round
    // the hosts, with addresses of this call's own.
    QStringList addPartners(const AppFixture &app, const QStringList &kinds,
                            const QString &done = QStringLiteral("N"))
    {
        // Raised before use, so the first call makes the ids 1.1, 1.2 and so on, and the next call
        // 2.1. The hosts go round by position: six partners land on hosts 0, 1, 2, 0, 1, 2.
        ++m_sets;
        QStringList pages;
        for (int i = 0; i < kinds.size(); ++i) {
            const QString id = QStringLiteral("%1.%2").arg(m_sets).arg(i + 1);
            const QString &kind = kinds.at(i);
            const int host = i % 3;
            QString page;
            // A refused page points at port 1, where nothing is expected to listen, and carries no
            // id, so two of them on one host would share an address. A slow page is a found page
            // whose answer is held back for 150 ms; other kinds are used as the first part of the
            // path.
            if (kind == QLatin1String("refused"))
                page = QStringLiteral("http://%1:1/gone").arg(m_hosts.hostName(host));
            else if (kind == QLatin1String("404"))
                page = m_hosts.url(host, QStringLiteral("/status/404/") + id);
            else if (kind == QLatin1String("slow"))
                page = m_hosts.url(host, QStringLiteral("/found/") + id + QStringLiteral("?wait=150"));
            else
                page = m_hosts.url(host, QStringLiteral("/%1/%2").arg(kind, id));
            pages << page;
            app.addPartner({{"page", page},
                            {"email", QStringLiteral("p%1@partner.example").arg(i + 1)},
                            {"name", QStringLiteral("Partner %1").arg(i + 1)},
                            {"code", PartnerHosts::code()},
                            {"done", done}});
        }
        return pages;
    }

    // The same partners checked by the main window: "All links" from the first, with
    // Auto-Check Links, Enable Logging and "Don't send email".
    void runWindow(const AppFixture &app, const AppSettings &settings)
    {
        // The settings are global to this process and have to be in place before the window is
        // built and its run started.
        appSettings() = settings;
        CheckingWindow w(app);
        w.startUnattendedRun(false);
        // A failed check here leaves just this helper: the failure is recorded, but the calling
        // test goes on to its next line.
        QVERIFY(w.waitForRunEnd());
    }

private slots:
    void initTestCase()
    {
        // Qt Test calls this slot first and skips the tests if it fails, so the others can rely on
        // the keyring and the three hosts.
        QVERIFY2(m_keyring.isRunning(), qPrintable(m_keyring.error()));
        QVERIFY2(m_hosts.start(3), qPrintable(m_hosts.error()));
    }

    // Found, missing, 404 and refused pages on three hosts: the marks and the log bytes
    // are the main window's, the JSON lines and the JUnit report say the same, and the
    // exit status says that some partners need a look.
    void runOverLoopbackHostsAsTheWindowDoes()
    {
        const QStringList kinds{"found", "missing", "404", "refused", "found", "missing"};
        AppFixture app;
        const QStringList pages = addPartners(app, kinds);
        const AppSettings settings = settingsWith(QStringLiteral("127.0.0.1:1"));
        app.writeSettings(settings);
        const QString junit = app.path(QStringLiteral("report.xml"));
        const Finished done = runProgram(
            withFolder(app, {"--all", "--json", "--junit", junit, "--jobs", "4", "--per-host", "1"}));
        // Status 1 means that the run was completed and some partner was not found in order; 0 is
        // for runs where each code was found, 2 for runs that could not start.
        QCOMPARE(done.status, 1);
        // The pattern covers the whole of stderr. A run of more than 5 seconds would put a status
        // line in front of the summary and fail to match.
        static const QRegularExpression summary(QStringLiteral(
            "^quillox-check: 6 partners checked in \\d+\\.\\d s: 2 found, 2 missing, 2 failed\n$"));
        QVERIFY2(summary.match(QString::fromUtf8(done.err)).hasMatch(), done.err.constData());

        const QStringList json = readJsonWithPython(done.out);
        // The refused page has no HTTP status; its JSON null reads as None. The summary means 6
        // partners, 6 checked, 2 found, 2 missing, 2 failed, 0 mails sent, not stopped, and a
        // duration that is not negative.
        QCOMPARE(
            json,
            (QStringList{"page email outcome http_status final_url ms flags mail",
                         "p1@partner.example found 200 none  True int",
                         "p2@partner.example missing 200 none  True int",
                         "p3@partner.example failed 404 none  True int",
                         "p4@partner.example failed None none  True int",
                         "p5@partner.example found 200 none  True int",
                         "p6@partner.example missing 200 none  True int", "summary 6 6 2 2 2 0 False True"}));
        // The report counts missing codes and failed pages alike as failures: 2 + 2 = 4 of 6.
        QCOMPARE(
            readJunitWithPython(junit),
            (QStringList{"testsuites 6 4", "passed", "missing", "failed", "failed", "passed", "missing"}));

        // The main window over the same partners, with the same settings.
        AppFixture windowApp;
        // The partners are built here from the returned pages, because addPartners would give them
        // paths of a new set and the two logs could not be equal.
        for (int i = 0; i < pages.size(); ++i)
            windowApp.addPartner({{"page", pages.at(i)},
                                  {"email", QStringLiteral("p%1@partner.example").arg(i + 1)},
                                  {"name", QStringLiteral("Partner %1").arg(i + 1)},
                                  {"code", PartnerHosts::code()},
                                  {"done", "N"}});
        runWindow(windowApp, settings);
        // Read as Latin-1, each byte becomes one character, so a difference in any byte shows up.
        QCOMPARE(withoutStamps(QString::fromLatin1(app.readFile("quillox.log"))),
                 withoutStamps(QString::fromLatin1(windowApp.readFile("quillox.log"))));
        QList<QVariantMap> cli = marks(app), window = marks(windowApp);
        // The two runs happened at different times, so the stamps in both lists are neutralised in
        // place before the rows are compared.
        for (QList<QVariantMap> *rows : {&cli, &window})
            for (QVariantMap &row : *rows)
                row["datechecked"] = withoutStamps(row.value("datechecked").toString());
        QCOMPARE(cli, window);
        // Index 2 is the partner whose page answers 404: a failed page is marked "P" and still
        // gets a check date.
        QCOMPARE(cli.at(2).value("done").toString(), QStringLiteral("P"));
        QCOMPARE(cli.at(2).value("datechecked").toString(), QStringLiteral("MM-DD-YYYY ; hh:mm:ss"));
    }

    // "Auto send email": the notification of the automatic path, and the partner "CM".
    void sendMailNotifiesMissingCodes()
    {
        SmtpTestServer mail;
        QVERIFY(mail.isRunning());
        AppFixture app;
        addPartners(app, {"found", "missing"});
        AppSettings settings = settingsWith(mail.hostSetting());
        settings.popUserName = QStringLiteral("webmaster");
        app.writeSettings(settings);
        // Stored before the program starts, under the canonical folder path; a path with a
        // symbolic link in it would be a different account.
        QVERIFY(
            m_keyring.store(keyringService, QDir(app.folder()).canonicalPath(), QStringLiteral("secret")));
        const Finished done
            = runProgram(withFolder(app, {"--all", "--send-mail", "--include-code", "--quiet"}));
        QCOMPARE(done.status, 1);
        // With --quiet the summary is held back too, so the exit status alone tells of the partner
        // whose code is missing.
        QVERIFY2(done.err.isEmpty(), done.err.constData());
        QVERIFY(done.out.isEmpty());

        QVERIFY(mail.waitForMessages(1));
        const SmtpTestServer::Received message = mail.messages().at(0);
        // The first partner's code was found, so the second is the one to be notified.
        QCOMPARE(message.recipients, QStringList{"p2@partner.example"});
        QCOMPARE(message.from, QStringLiteral("webmaster@mysite.example"));
        QVERIFY(message.data.contains("\r\nX-Mailer: Vellomire\r\n"));
        QVERIFY(message.data.contains("Subject: Quillox checking...."));
        // The expected text is built from the folder's own template row with the function for
        // automatic notifications, so this test covers the choice of template and the delivery,
        // not the wording. Setting includeSearchCode to 1 matches --include-code on the command
        // line.
        const QVariantMap templateRow = app.rows(QStringLiteral("select header, footer from mail")).value(0);
        RunState run;
        run.mailHeader = templateRow.value("header").toString();
        run.mailFooter = templateRow.value("footer").toString();
        run.includeSearchCode = 1;
        const NotificationFields expected
            = automaticNotification(QStringLiteral("p2@partner.example"), PartnerHosts::code(), run);
        // The composer's body holds LF line breaks, as a text box does; it goes out in CR
        // LF, and the message closes with a line break of its own.
        const QByteArray crlfBody = expected.body.toUtf8().replace("\n", "\r\n");
        QCOMPARE(bodyOf(message.data), crlfBody + "\r\n");

        const QList<QVariantMap> rows = marks(app);
        QCOMPARE(rows.at(1).value("done").toString(), QStringLiteral("CM"));
        QCOMPARE(withoutStamps(rows.at(1).value("datechecked").toString()),
                 QStringLiteral("MM-DD-YYYY; hh:mm:ss"));
        QVERIFY(app.readFile("quillox.log").contains("STATUS: Mail sent to: p2@partner.example on: "));
    }

    // The SMTP login takes the POP user name and the password in the secret store, as
    // the main window's does.
    void mailLoginUsesTheStoredPassword()
    {
        SmtpTestServer::Options options;
        options.tls = true;
        options.userName = QStringLiteral("webmaster");
        options.password = QStringLiteral("from the keyring");
        SmtpTestServer mail(options);
        QVERIFY(mail.isRunning());
        // The test server's certificate authority is made known inside this process and would not
        // reach a child, which is why this test calls runWithoutWindow instead of starting the
        // program.
        Mail1::setTrustedCertificates(mail.caFile());
        AppFixture app;
        addPartners(app, {"missing"});
        AppSettings settings = settingsWith(mail.hostSetting());
        settings.popUserName = QStringLiteral("webmaster");
        app.writeSettings(settings);
        QVERIFY(m_keyring.store(keyringService, QDir(app.folder()).canonicalPath(), options.password));

        AppSettings read;
        // The order matters: the settings are read first, and the password is then looked up for,
        // and added to, the same object. Both calls return the error text, empty on success.
        QCOMPARE(readSettingsUnattended(app.path(QStringLiteral("quillox.ini")), read), QString());
        QCOMPARE(readMailPasswordUnattended(read, 5000), QString());
        CheckRunOptions choices;
        choices.sendMail = true;
        QString error;
        const QList<PartnerOutcome> told = runWithoutWindow(app.databasePath(), read, choices, &error);
        // Reset before the first check that could leave the test, so that a failure does not carry
        // the extra certificates into later tests.
        Mail1::setTrustedCertificates({});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // If the list came back empty, value(0) would give a default outcome and the comparison
        // would fail instead of reading out of range.
        QCOMPARE(told.value(0).mail, PartnerOutcome::Mail::Sent);
        QCOMPARE(mail.messages().value(0).login, QStringLiteral("webmaster"));
        QVERIFY(mail.messages().value(0).tls);
    }

    // At night nobody unlocks the keyring: with --send-mail and the password out of
    // reach the run ends before any check; without it no password is needed.
    void keyringOutOfReach()
    {
        AppFixture app;
        addPartners(app, {"found"});
        AppSettings settings = settingsWith(QStringLiteral("127.0.0.1:1"));
        settings.popUserName = QStringLiteral("webmaster");
        app.writeSettings(settings);
        QVERIFY(m_keyring.lockDefaultCollection());
        const Finished locked = runProgram(withFolder(app, {"--all", "--send-mail"}));
        const Finished unmailed = runProgram(withFolder(app, {"--pending", "--quiet"}));
        // Unlocked again before anything about the two runs is compared, since a failed comparison
        // returns at once and would leave the keyring locked for the tests that follow.
        QVERIFY(m_keyring.unlockDefaultCollection());
        QCOMPARE(locked.status, 2);
        QCOMPARE(QString::fromUtf8(locked.err), lockedKeyring);
        // Read after both runs, so the --pending run too must have left this partner at "N" and,
        // by the next check, written no log.
        QCOMPARE(marks(app).at(0).value("done").toString(), QStringLiteral("N"));
        QVERIFY(!QFile::exists(app.path(QStringLiteral("quillox.log"))));
        QCOMPARE(unmailed.status, 0);

        // Starts from a full copy of the environment and changes just the bus address, to a socket
        // path inside the folder where nothing listens.
        QProcessEnvironment noBus = QProcessEnvironment::systemEnvironment();
        noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + app.path(QStringLiteral("no-bus")));
        const Finished unreachable = runProgram(withFolder(app, {"--all", "--send-mail"}), noBus);
        QCOMPARE(unreachable.status, 2);
        QCOMPARE(QString::fromUtf8(unreachable.err), lockedKeyring);
        QCOMPARE(marks(app).at(0).value("done").toString(), QStringLiteral("N"));
    }

    void stopSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    // A signal in the middle ends the run after the partner in progress: the database
    // whole, every log entry whole, the partners not reached as they were.
    void stopSignal()
    {
        QFETCH(int, signal);
        // More partners than the downloads ahead reach before the signal.
        constexpr int partners = 24;
        AppFixture app;
        addPartners(app, QStringList(partners, QStringLiteral("slow")));
        app.writeSettings(settingsWith(QStringLiteral("127.0.0.1:1")));
        // The process is handled step by step here because runProgram would not return before its
        // end, and the signal has to arrive in the middle.
        QProcess program;
        startProgram(program, withFolder(app, {"--all", "--json"}));
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Blocks for at most 50 ms a turn and collects what has arrived; two line breaks
                // mean that two partners have been reported and the run is well under way.
                program.waitForReadyRead(50);
                out += program.readAllStandardOutput();
                return out.count('\n') >= 2;
            },
            30000));
        ::kill(pid_t(program.processId()), signal);
        const Finished done = finish(program);
        // finish returns just what had not been read yet, so the two pieces together make the
        // complete JSON output.
        out += done.out;
        // The shell convention for an end by signal: 143 for SIGTERM (15) and 130 for SIGINT (2).
        QCOMPARE(done.status, 128 + signal);

        QCOMPARE(integrity(app), QStringLiteral("ok"));
        const QStringList json = readJsonWithPython(out);
        const int told = int(json.size()) - 2; // the keys line and the summary
        // At least the two partners seen before the signal must be there, and fewer than 24, or
        // the run was not cut short at all.
        QVERIFY2(told >= 2 && told < partners, qPrintable(json.join(u'\n')));
        // With 5 partners told the line starts "summary 24 5 5 0 0 0 True": 24 chosen, 5 checked,
        // 5 found, none missing, failed or mailed, and stopped.
        QVERIFY(
            json.last().startsWith(QStringLiteral("summary %1 %2 %2 0 0 0 True").arg(partners).arg(told)));
        int entries = 0;
        QVERIFY(entriesWhole(app.readFile("quillox.log"), &entries));
        QCOMPARE(entries, told);
        const QList<QVariantMap> rows = marks(app);
        // The partners told must be the first rows without a gap, marked "CC" and dated; the rest
        // keep "N" and a null date. Work downloaded ahead but not reported must therefore leave no
        // trace.
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).value("done").toString(),
                     i < told ? QStringLiteral("CC") : QStringLiteral("N"));
            QCOMPARE(rows.at(i).value("datechecked").isNull(), i >= told);
        }
    }

    // The window and quillox-check on one folder at once: both runs end, the database is
    // whole and every log entry is whole.
    void windowAndProgramAtOnce()
    {
        AppFixture app;
        addPartners(app, QStringList(8, QStringLiteral("slow")));
        const AppSettings settings = settingsWith(QStringLiteral("127.0.0.1:1"));
        app.writeSettings(settings);
        QProcess program;
        // Started without waiting for its end, so the window's run in this process overlaps it on
        // the same database and log.
        startProgram(program, withFolder(app, {"--all", "--quiet"}));
        runWindow(app, settings);
        const Finished done = finish(program);
        QCOMPARE(done.status, 0);
        QVERIFY2(done.err.isEmpty(), done.err.constData());
        QCOMPARE(integrity(app), QStringLiteral("ok"));
        int entries = 0;
        QVERIFY(entriesWhole(app.readFile("quillox.log"), &entries));
        // Eight partners checked by two runs give 16 log entries; the checks table below must hold
        // 16 rows as well, so neither run's records may get lost.
        QCOMPARE(entries, 16);
        for (const QVariantMap &row : marks(app))
            QCOMPARE(row.value("done").toString(), QStringLiteral("CC"));
        QCOMPARE(app.rows(QStringLiteral("select rowid from checks")).size(), 16);
    }

    // On a terminal the progress line is redrawn in place, and the summary follows it.
    void progressOnATerminal()
    {
        AppFixture app;
        addPartners(app, {"found", "missing", "found"});
        app.writeSettings(settingsWith(QStringLiteral("127.0.0.1:1")));
        const QStringList program
            = QStringList{QStringLiteral(QUILLOX_CHECK_PROGRAM)} + withFolder(app, {"--all"});
        // QProcess offers pipes, so Python opens a pseudo-terminal and gives its far end to the
        // program as stderr. The parent closes its own copy of that end; otherwise the read would
        // never finish after the child is gone. On Linux that end arrives as an OSError, elsewhere
        // as an empty chunk, and the script accepts both.
        const QByteArray terminal
            = python(QStringLiteral("import os, pty, subprocess, sys\n"
                                    "master, slave = pty.openpty()\n"
                                    "child = subprocess.Popen(sys.argv[1:], stderr=slave,\n"
                                    "                         stdout=subprocess.DEVNULL)\n"
                                    "os.close(slave)\n"
                                    "while True:\n"
                                    "    try:\n"
                                    "        chunk = os.read(master, 4096)\n"
                                    "    except OSError:\n"
                                    "        break\n"
                                    "    if not chunk:\n"
                                    "        break\n"
                                    "    sys.stdout.buffer.write(chunk)\n"
                                    "print('exit', child.wait())\n"),
                     program);
        QVERIFY2(terminal.endsWith("exit 1\n"), terminal.constData());
        // The carriage return goes back to the start of the line and the escape sequence erases
        // the rest of it, so a shorter line leaves no remains of a longer one.
        QVERIFY2(terminal.contains("\r\033[Kquillox-check: 3/3 partners, "), terminal.constData());
        QVERIFY2(terminal.contains("\r\033[Kquillox-check: 3 partners checked in "), terminal.constData());
    }

    // Anywhere but on a terminal (a timer's journal, a pipe) a plain status line comes
    // every 5 seconds instead, and nothing is redrawn.
    void statusLineOffATerminal()
    {
        AppFixture app;
        // The first partner is told at about 2 s, the second at about 6 s.
        for (int host : {0, 1})
            app.addPartner(
                {{"page",
                  m_hosts.url(host,
                              QStringLiteral("/found/status%1?wait=%2").arg(host).arg(2000 + 4000 * host))},
                 {"code", PartnerHosts::code()}});
        app.writeSettings(settingsWith(QStringLiteral("127.0.0.1:1")));
        const Finished done = runProgram(withFolder(app, {"--all"}));
        QCOMPARE(done.status, 0);
        // The hosts hold their answers for 2000 and 6000 ms. The status line due at 5 seconds
        // falls between them, hence 1/2, and the run is over before another would be due at 10
        // seconds, so the pattern allows exactly one.
        static const QRegularExpression lines(QStringLiteral(
            "^quillox-check: 1/2 partners, \\d+\\.\\d pages/s, \\d+:\\d\\d left\n"
            "quillox-check: 2 partners checked in \\d+\\.\\d s: 2 found, 0 missing, 0 failed\n$"));
        QVERIFY2(lines.match(QString::fromUtf8(done.err)).hasMatch(), done.err.constData());
    }

    // Pages are downloaded side by side up to the limits, and never beyond them: the
    // most connections the server saw open to one host at once (a site's robots.txt
    // among them), and the most pages it answered at once.
    void transferLimits_data()
    {
        QTest::addColumn<int>("jobs");
        QTest::addColumn<int>("perHost");
        QTest::addColumn<int>("most");
        // With two hosts this is the smaller of jobs and twice perHost: 8 and 2 give 4, 8 and 1
        // give 2, 1 and 2 give 1.
        QTest::addColumn<int>("pagesAtOnce");
        QTest::newRow("two to a host") << 8 << 2 << 2 << 4;
        QTest::newRow("one to a host") << 8 << 1 << 1 << 2;
        QTest::newRow("one in flight") << 1 << 2 << 2 << 1;
    }

    void transferLimits()
    {
        QFETCH(int, jobs);
        QFETCH(int, perHost);
        QFETCH(int, most);
        QFETCH(int, pagesAtOnce);
        // A server of this test's own, so that its highest counts are not mixed with connections
        // from other tests.
        PartnerHosts slowHosts;
        QVERIFY2(slowHosts.start(2, 100), qPrintable(slowHosts.error()));
        AppFixture app;
        // Twelve pages alternate between the hosts, six to each, more than any of the limits tried
        // here.
        for (int i = 0; i < 12; ++i)
            app.addPartner({{"page", slowHosts.url(i % 2, QStringLiteral("/found/%1").arg(i))},
                            {"code", PartnerHosts::code()}});
        app.writeSettings(settingsWith(QStringLiteral("127.0.0.1:1")));
        const Finished done = runProgram(withFolder(
            app,
            {"--all", "--quiet", "--jobs", QString::number(jobs), "--per-host", QString::number(perHost)}));
        QCOMPARE(done.status, 0);
        // Open connections are held to an upper bound, while the pages answered at once must equal
        // the expected number: the program has to use its limit as well as keep it.
        for (int host = 0; host < 2; ++host)
            QVERIFY(slowHosts.maxConnections(host) <= most);
        QCOMPARE(slowHosts.mostPagesAtOnce(), pagesAtOnce);
    }

    // Export, then import into an empty database: the same rows. A bad file adds
    // nothing, and says where it went wrong.
    void exportAndImport()
    {
        AppFixture from;
        // The mark "CC" differs from the usual "N", so the comparison shows that the column itself
        // travels through the file.
        addPartners(from, {"found", "missing"}, QStringLiteral("CC"));
        // Hard values for CSV: a page and an address beginning with characters that spreadsheets
        // read as a formula, and a code with a line break inside the field. They must come back
        // unchanged.
        from.addPartner(
            {{"page", "=cmd|' /C calc'!A0"}, {"email", "-@partner.example"}, {"code", "<b>\r\nbold</b>"}});
        const QString file = from.path(QStringLiteral("partners.csv"));
        const Finished exported = runProgram(withFolder(from, {"export", "--csv", file}));
        QCOMPARE(exported.status, 0);
        QCOMPARE(QString::fromUtf8(exported.err),
                 QStringLiteral("quillox-check: 3 partners exported to %1\n").arg(file));

        AppFixture into;
        const Finished imported = runProgram(withFolder(into, {"import", "--csv", file}));
        QCOMPARE(imported.status, 0);
        QCOMPARE(QString::fromUtf8(imported.err),
                 QStringLiteral("quillox-check: 3 partners imported from %1\n").arg(file));
        // Includes the mark and the check date, and orders by rowid so that the order of the
        // partners has to survive too.
        const QString all
            = QStringLiteral("select page, email, name, code, done, datechecked from links order by rowid");
        QCOMPARE(into.rows(all), from.rows(all));

        into.writeFile(QStringLiteral("bad.csv"),
                       "page,email\r\nhttp://a.example/,a@x.example\r\nhttp://b.example/\r\n");
        const Finished bad
            = runProgram(withFolder(into, {"import", "--csv", into.path(QStringLiteral("bad.csv"))}));
        QCOMPARE(bad.status, 2);
        QCOMPARE(
            QString::fromUtf8(bad.err),
            QStringLiteral("quillox-check: %1: nothing was imported: line 3: the record has 1 fields, the "
                           "header names 2\n")
                .arg(into.path(QStringLiteral("bad.csv"))));
        QCOMPARE(into.rows(all).size(), 3);
    }

    void cannotStart_data()
    {
        QTest::addColumn<QStringList>("arguments"); // --folder follows
        QTest::addColumn<QString>("setup");         // what the folder lacks or holds
        QTest::addColumn<QString>("message");       // after "quillox-check: "; %1 the folder
        QTest::newRow("no set") << QStringList{"--json"} << ""
                                << "say which partners to check: --all, --pending or --notified (see "
                                   "quillox-check --help)";
        QTest::newRow("two sets") << QStringList{"--all", "--pending"} << ""
                                  << "check one set of partners: --all, --pending or --notified (see "
                                     "quillox-check --help)";
        QTest::newRow("unknown option") << QStringList{"--all", "--fast"} << ""
                                        << "unknown option --fast (see quillox-check --help)";
        QTest::newRow("no value") << QStringList{"--all", "--junit"} << ""
                                  << "--junit needs FILE (see quillox-check --help)";
        // Zero lies just below the lowest number allowed, and the message quotes the value as it
        // was typed.
        QTest::newRow("no jobs")
            << QStringList{"--all", "--jobs", "0"} << ""
            << "--jobs takes a number from 1 to 256, not \"0\" (see quillox-check --help)";
        QTest::newRow("unknown command")
            << QStringList{"check"} << ""
            << "unknown command \"check\": export and import are the commands (see "
               "quillox-check --help)";
        QTest::newRow("no database")
            << QStringList{"--all"} << "no database"
            << "%1/links.mdb: there is no partner database (install Quillox into the "
               "folder first, or name it with --folder)";
        QTest::newRow("not a database")
            << QStringList{"--all"} << "not a database"
            << "The partner database \"%1/links.mdb\" cannot be opened: file is not "
               "a database.";
        QTest::newRow("read-only database")
            << QStringList{"--all"} << "read-only database"
            << "%1/links.mdb: the partner database cannot be written (a read-only file or folder)";
        QTest::newRow("no settings")
            << QStringList{"--all"} << "no settings"
            << "%1/quillox.ini: there is no settings file (start Quillox once to make it)";
        QTest::newRow("short settings") << QStringList{"--all"} << "short settings"
                                        << "%1/quillox.ini: the settings file ends before its twelfth value";
        QTest::newRow("settings out of range")
            << QStringList{"--notified"} << "settings out of range"
            << "%1/quillox.ini: a number of the settings file lies outside -32768..32767";
    }

    void cannotStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, setup);
        QFETCH(QString, message);
        // File permissions do not hold root back, so the program would start normally and the case
        // would prove nothing.
        if (setup == QLatin1String("read-only database") && ::geteuid() == 0)
            QSKIP("a read-only file takes writes from root");
        AppFixture app(setup != QLatin1String("no database"));
        if (setup == QLatin1String("not a database"))
            app.writeFile(QStringLiteral("links.mdb"), QByteArray(4096, 'x'));
        else if (app.databasePath().size() && setup != QLatin1String("no database"))
            addPartners(app, {"found"});
        // The first file has four of the twelve values. The second has all twelve, so that the one
        // thing wrong with it is the seventh, 99999, above the limit of 32767. For "no settings"
        // no file is written at this point.
        if (setup == QLatin1String("short settings"))
            app.writeFile(QStringLiteral("quillox.ini"), "pop\r\nuser\r\n\r\nsmtp\r\n");
        else if (setup == QLatin1String("settings out of range"))
            app.writeFile(QStringLiteral("quillox.ini"),
                          "a\r\nb\r\n\r\nc\r\nd\r\ne\r\n 99999 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n");
        else if (setup != QLatin1String("no settings"))
            app.writeSettings(settingsWith(QStringLiteral("127.0.0.1:1")));
        // Done last, because the partner had to be written into the database before writing was
        // taken away.
        if (setup == QLatin1String("read-only database"))
            QVERIFY(QFile::setPermissions(app.databasePath(), QFile::ReadOwner | QFile::ReadGroup));
        const Finished done = runProgram(withFolder(app, arguments));
        QCOMPARE(done.status, 2);
        // Messages without a place for the folder are left alone, as QString::arg warns when there
        // is no marker to replace.
        const QString expected = message.contains(QLatin1String("%1")) ? message.arg(app.folder()) : message;
        QCOMPARE(QString::fromUtf8(done.err), QStringLiteral("quillox-check: ") + expected + u'\n');
        QVERIFY(done.out.isEmpty());
        // A run that cannot start must leave no log behind, and nothing on stdout even when --json
        // was asked for.
        QVERIFY(!QFile::exists(app.path(QStringLiteral("quillox.log"))));
        // The mark is read just in the cases where a real database with a partner exists; "no
        // database" and "not a database" have no rows to look at.
        if (setup.isEmpty() || setup.contains(QLatin1String("settings"))
            || setup.startsWith(QLatin1String("read-only")))
            QCOMPARE(marks(app).at(0).value("done").toString(), QStringLiteral("N"));
    }
};

int main(int argc, char *argv[])
{
    // Built before the application and the test object, and so destroyed after them: the test
    // keeps a reference to it until the end.
    PrivateKeyring keyring;
    QApplication app(argc, argv);
    TestQuilloxCheck test(keyring);
    // Returns the number of failed tests, which becomes the exit status, so 0 means success to a
    // test runner.
    return QTest::qExec(&test, argc, argv);
}

#include "test_quilloxcheck.moc"
