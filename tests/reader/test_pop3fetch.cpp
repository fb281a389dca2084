/*
 * Runs MailFetch against a POP3 server inside the test and checks each outcome from several sides:
 * what the signals report, what lies in the mail folder and which commands the server logged. A
 * Mailbox holds one temporary mail folder and the record of fetched identifiers, so several runs
 * on the same Mailbox act as successive sessions of one user. A test sets up the server and its
 * messages first, then asks the Mailbox for a request, adjusts it and runs it. The server's
 * command log keeps growing over the sessions, so later counts include the earlier ones. Stop and
 * the kill need the session caught halfway, which a server that stalls in the second message
 * provides.
 */
#include "reader/fetchedmessages.h"
#include "reader/maildir.h"
#include "reader/mailfetch.h"
#include "reader/popaccount.h"
#include "pop3testserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// "Get mail" against the tests' own POP3 server on 127.0.0.1: TLS, the password, the
// identifiers that keep a message from being fetched twice, deletions, the size limit,
// Stop and a kill.
class TestPop3Fetch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void accountFromSetting_data();
    void accountFromSetting();
    void tlsModes_data();
    void tlsModes();
    void passwordNeverLeavesTls_data();
    void passwordNeverLeavesTls();
    void getMailTwiceFetchesEachMessageOnce();
    void leaveCopyOrDelete_data();
    void leaveCopyOrDelete();
    void deleteFromServerOnRequest();
    void largeMessageStaysOnServer();
    void stopEndsTheSessionAndDeletesNothing();
    void killLeavesNoHalfMessage();
};

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(QUILLOX_READER_MESSAGES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray withCrLf(const QByteArray &bytes)
{
    QByteArray out = bytes;
    // Going to bare LF first keeps existing CRLF pairs from becoming CR CR LF: "a\r\nb\n" turns
    // into "a\nb\n" and then "a\r\nb\r\n".
    out.replace("\r\n", "\n");
    out.replace("\n", "\r\n");
    return out;
}

// Mailbox::connect() fills these fields by position from a braced list, so their order must match
// that list.
struct Result
{
    // Stays false when the fetch does not start or does not end in time, so a run without an
    // outcome counts as failed.
    bool ok = false;
    QString message;
    int fetched = 0;
    int tooLarge = 0;
    QStringList delivered;
};

class Mailbox
{
public:
    Mailbox()
        : fetched(folder() + QStringLiteral("/.uidl"))
    { }

    QString folder() const { return m_dir.path() + QStringLiteral("/mail"); }
    QStringList messages() const { return Maildir(folder()).messages(); }
    // Opened without the Text flag, so line ends come back as stored and can be compared with
    // withCrLf(). An entry that cannot be opened reads as empty.
    QByteArray read(const QString &entry) const
    {
        QFile file(Maildir(folder()).path(entry));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Files of messages not yet delivered. A tmp folder that does not exist also gives an empty
    // list.
    QStringList temporaries() const { return QDir(folder() + QStringLiteral("/tmp")).entryList(QDir::Files); }

    // Leaves fetchNew and leaveCopyOnServer at their defaults, which fetch new mail and keep it on
    // the server; tests that need something else change the returned request.
    MailFetch::Request request(const Pop3TestServer &server,
                               const QString &password = QStringLiteral("secret"))
    {
        // Set before the account is made. The account carries its own caFile, which the test of an
        // untrusted certificate empties afterwards.
        setPopTrustedCertificates(server.caFile());
        MailFetch::Request out;
        QString reason;
        popAccountFor(server.hostSetting(), QStringLiteral("webmaster"), password, &out.account, &reason);
        out.mailFolder = folder();
        return out;
    }

    // Each call makes a new MailFetch on the same record of identifiers, so a second call behaves
    // like pressing Get mail again.
    Result run(const MailFetch::Request &request)
    {
        MailFetch fetch(&fetched);
        Result result;
        bool done = false;
        connect(fetch, result, done);
        if (!fetch.start(request))
            return result;
        // qWaitFor keeps the event loop turning, without which the fetch could not report back.
        // After 60 s the message says so and ok remains false.
        if (!QTest::qWaitFor([&] { return done; }, 60000))
            result.message = QStringLiteral("Get mail did not end.");
        return result;
    }

    // Separate from run() because run() blocks until the end, while the Stop test has to act in
    // the middle of a session.
    static void connect(MailFetch &fetch, Result &result, bool &done)
    {
        QObject::connect(&fetch, &MailFetch::delivered, &fetch,
                         [&result](const QString &entry) { result.delivered << entry; });
        QObject::connect(&fetch, &MailFetch::finished, &fetch,
                         [&result, &done](bool ok, const QString &message, int count, int tooLarge) {
                             // The assignment replaces the whole struct, so the entries collected
                             // so far are passed back in; otherwise the list of delivered messages
                             // would be emptied here.
                             result = {ok, message, count, tooLarge, result.delivered};
                             done = true;
                         });
    }

private:
    QTemporaryDir m_dir;

public:
    FetchedMessages fetched;
};

// The order fixes the message numbers the tests look for: uid-plain is 1, uid-reply 2 and uid-dsn
// 3. Two servers filled this way present the same mailbox, which the kill test uses for its second
// session.
void addThree(Pop3TestServer &server)
{
    server.addMessage(QStringLiteral("uid-plain"), fixture("plain.eml"));
    server.addMessage(QStringLiteral("uid-reply"), fixture("reply-partner.eml"));
    server.addMessage(QStringLiteral("uid-dsn"), fixture("dsn-ours.eml"));
}

// A server that sends half of the second message and then nothing.
std::unique_ptr<Pop3TestServer> stallingAtSecond()
{
    Pop3TestServer::Options options;
    options.stallRetr = 2;
    auto server = std::make_unique<Pop3TestServer>(options);
    addThree(*server);
    return server;
}

// The RETR commands of all sessions with this server so far, in the order they came.
QStringList retrieved(const Pop3TestServer &server)
{
    return server.commands().filter(QStringLiteral("RETR"));
}

}

// Qt Test calls this after every test function and every data row, also after a failed check, so
// the certificate set by request() does not carry over into the next one.
void TestPop3Fetch::cleanup()
{
    setPopTrustedCertificates(QString());
}

void TestPop3Fetch::accountFromSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("implicitTls");
    QTest::newRow("host alone: 110 and STLS")
        << "pop.example.com" << true << "pop3://pop.example.com:110/" << false;
    QTest::newRow("995: TLS from the start")
        << "pop.example.com:995" << true << "pop3s://pop.example.com:995/" << true;
    QTest::newRow("other port: STLS")
        << "pop.example.com:1110" << true << "pop3://pop.example.com:1110/" << false;
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("v6 address") << "[::1]:995" << true << "pop3s://[::1]:995/" << true;
    QTest::newRow("blanks around") << "  pop.example.com  " << true << "pop3://pop.example.com:110/" << false;
    QTest::newRow("empty") << "" << false << "" << false;
    // 70000 is above 65535, the highest port number. In the refused rows the last two columns are
    // not read, because the test returns before comparing them.
    QTest::newRow("port out of range") << "pop.example.com:70000" << false << "" << false;
    QTest::newRow("path in the host") << "pop.example.com/inbox" << false << "" << false;
    QTest::newRow("URL syntax") << "pop3://pop.example.com" << false << "" << false;
}

void TestPop3Fetch::accountFromSetting()
{
    QFETCH(QString, setting);
    QFETCH(bool, usable);
    PopAccount account;
    QString reason;
    QCOMPARE(popAccountFor(setting, QStringLiteral("user"), QStringLiteral("pw"), &account, &reason), usable);
    if (!usable) {
        // A refusal has to come with a reason to show the user.
        QVERIFY(!reason.isEmpty());
        return;
    }
    QTEST(QString::fromUtf8(account.url), "url");
    QTEST(account.implicitTls, "implicitTls");
}

void TestPop3Fetch::tlsModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("apop");
    QTest::addColumn<QString>("login");
    QTest::newRow("TLS from the first byte") << int(Pop3TestServer::Tls::Pop3s) << false << "PASS";
    QTest::newRow("STLS") << int(Pop3TestServer::Tls::Stls) << false << "PASS";
    // libcurl takes APOP whenever the greeting offers it: it must work, inside TLS.
    QTest::newRow("STLS, APOP offered") << int(Pop3TestServer::Tls::Stls) << true << "APOP";
}

void TestPop3Fetch::tlsModes()
{
    QFETCH(int, mode);
    QFETCH(bool, apop);
    Pop3TestServer::Options options;
    options.tls = Pop3TestServer::Tls(mode);
    options.apop = apop;
    Pop3TestServer server(options);
    QVERIFY(server.isRunning());
    addThree(server);
    Mailbox mailbox;
    MailFetch::Request request = mailbox.request(server);
    if (options.tls == Pop3TestServer::Tls::Pop3s) {
        // The server's port is not 995: the test asks for TLS from the start itself.
        request.account.implicitTls = true;
        // Scheme and flag change together, matching what popAccountFor() gives for port 995. The
        // port stays the server's own.
        request.account.url = "pop3s://127.0.0.1:" + QByteArray::number(request.account.port) + '/';
    }
    const Result result = mailbox.run(request);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(result.fetched, 3);
    QCOMPARE(mailbox.messages().size(), 3);
    QVERIFY(server.sawPassword());
    QVERIFY(!server.sawPasswordOutsideTls());
    QFETCH(QString, login);
    const QStringList logins
        = server.commands().filter(QRegularExpression(QStringLiteral("^(PASS|APOP|AUTH)")));
    // Exactly one login: a second try by another method after the first would make this 2.
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins.first().startsWith(login));
    // The message as sent, byte-stuffing undone.
    QCOMPARE(mailbox.read(result.delivered.at(0)), withCrLf(fixture("plain.eml")));
    QVERIFY(mailbox.temporaries().isEmpty());
}

// "told" is a part of the message the user must see. passwordSent is also true for a login by
// APOP, which the server counts as having seen the password although only a digest is sent.
void TestPop3Fetch::passwordNeverLeavesTls_data()
{
    QTest::addColumn<bool>("offerTls");
    QTest::addColumn<bool>("trustServer");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("passwordSent");
    QTest::addColumn<bool>("apop");
    QTest::newRow("no TLS offered") << false << true << "secret"
                                    << "offers no encrypted connection" << false << false;
    // Even the APOP digest must not go out over an unencrypted connection.
    QTest::newRow("no TLS, APOP offered") << false << true << "secret"
                                          << "offers no encrypted connection" << false << true;
    QTest::newRow("certificate not trusted") << true << false << "secret"
                                             << "could not be verified" << false << false;
    QTest::newRow("wrong password") << true << true << "wrong"
                                    << "refused the user name or the password" << true << false;
    QTest::newRow("wrong password by APOP") << true << true << "wrong"
                                            << "given by APOP" << true << true;
}

void TestPop3Fetch::passwordNeverLeavesTls()
{
    QFETCH(bool, offerTls);
    QFETCH(bool, trustServer);
    QFETCH(QString, password);
    QFETCH(bool, passwordSent);
    QFETCH(bool, apop);
    Pop3TestServer::Options options;
    options.tls = offerTls ? Pop3TestServer::Tls::Stls : Pop3TestServer::Tls::None;
    options.apop = apop;
    Pop3TestServer server(options);
    QVERIFY(server.isRunning());
    addThree(server);
    Mailbox mailbox;
    MailFetch::Request request = mailbox.request(server, password);
    if (!trustServer)
        request.account.caFile.clear(); // the system's authorities do not know the test's
    const Result result = mailbox.run(request);
    QVERIFY(!result.ok);
    QFETCH(QString, told);
    QVERIFY2(result.message.contains(told), qPrintable(result.message));
    // The message must say that the password was not sent exactly when that is so.
    QCOMPARE(result.message.contains(QLatin1String("password was not sent")), !passwordSent);
    QCOMPARE(server.sawPassword(), passwordSent);
    QVERIFY(!server.sawPasswordOutsideTls());
    // With APOP the user name travels in the APOP command itself, so no USER line is expected even
    // though a login took place.
    QCOMPARE(server.commands().contains(QStringLiteral("USER webmaster")), passwordSent && !apop);
    QVERIFY(retrieved(server).isEmpty());
    QVERIFY(mailbox.messages().isEmpty());
}

void TestPop3Fetch::getMailTwiceFetchesEachMessageOnce()
{
    Pop3TestServer server;
    QVERIFY(server.isRunning());
    addThree(server);
    Mailbox mailbox;
    Result result = mailbox.run(mailbox.request(server));
    QVERIFY2(result.ok, qPrintable(result.message));
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(retrieved(server), (QStringList{"RETR 1", "RETR 2", "RETR 3"}));
    // UIDL is only ever sent without an argument.
    QVERIFY(server.commands().filter(QStringLiteral("UIDL ")).isEmpty());

    result = mailbox.run(mailbox.request(server));
    QVERIFY(result.ok);
    QCOMPARE(result.fetched, 0);
    // Still 3 over both sessions, so the second one sent no RETR.
    QCOMPARE(retrieved(server).size(), 3);

    // A new message is the only one fetched, also by a reader started afresh.
    server.addMessage(QStringLiteral("uid-html"), fixture("html-only.eml"));
    // A second object on the same file shows that the identifiers reached the disk and are not
    // just held in memory. The run below still uses the mailbox's own object.
    FetchedMessages reloaded(mailbox.folder() + QStringLiteral("/.uidl"));
    reloaded.load();
    QVERIFY(reloaded.contains("uid-plain"));
    result = mailbox.run(mailbox.request(server));
    QVERIFY(result.ok);
    QCOMPARE(result.fetched, 1);
    QCOMPARE(retrieved(server).last(), QStringLiteral("RETR 4"));
    QCOMPARE(mailbox.messages().size(), 4);
    QCOMPARE(server.uidls().size(), 4); // left on the server by default
    QVERIFY(server.commands().filter(QStringLiteral("DELE")).isEmpty());
}

void TestPop3Fetch::leaveCopyOrDelete_data()
{
    QTest::addColumn<bool>("leaveCopy");
    QTest::newRow("leave a copy") << true;
    QTest::newRow("delete once fetched") << false;
}

void TestPop3Fetch::leaveCopyOrDelete()
{
    QFETCH(bool, leaveCopy);
    Pop3TestServer server;
    QVERIFY(server.isRunning());
    addThree(server);
    Mailbox mailbox;
    MailFetch::Request request = mailbox.request(server);
    request.leaveCopyOnServer = leaveCopy;
    const Result result = mailbox.run(request);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(mailbox.messages().size(), 3);
    QCOMPARE(server.uidls().size(), leaveCopy ? 3 : 0);
    if (!leaveCopy) {
        // Each DELE follows the RETR of its message: nothing is deleted before it is kept.
        const QStringList commands = server.commands();
        for (int n = 1; n <= 3; ++n) {
            const qsizetype retr = commands.indexOf(QStringLiteral("RETR %1").arg(n));
            // indexOf() gives -1 for a missing command. Without this check a missing RETR would
            // let any DELE pass; with it, a missing DELE fails below, as -1 is not greater than
            // retr.
            QVERIFY(retr >= 0);
            QVERIFY(commands.indexOf(QStringLiteral("DELE %1").arg(n)) > retr);
        }
    }
}

// Three sessions: the first fetches everything and leaves it on the server, the second only
// carries out the requested deletion, and the third notices that the message is gone.
void TestPop3Fetch::deleteFromServerOnRequest()
{
    Pop3TestServer server;
    QVERIFY(server.isRunning());
    addThree(server);
    Mailbox mailbox;
    QVERIFY(mailbox.run(mailbox.request(server)).ok);
    mailbox.fetched.load();
    QVERIFY(mailbox.fetched.requestServerDelete("uid-reply"));
    MailFetch::Request request = mailbox.request(server);
    // With no new mail asked for, the session still has to carry out the pending deletion.
    request.fetchNew = false;
    const Result result = mailbox.run(request);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(server.uidls(), (QStringList{"uid-plain", "uid-dsn"}));
    QCOMPARE(server.commands().filter(QStringLiteral("DELE")), QStringList{"DELE 2"});
    // Kept until a later session finds it gone (the QUIT that deleted it could have
    // failed), then forgotten.
    mailbox.fetched.load();
    QVERIFY(mailbox.fetched.contains("uid-reply"));
    QVERIFY(mailbox.run(mailbox.request(server)).ok);
    mailbox.fetched.load();
    QVERIFY(!mailbox.fetched.contains("uid-reply"));
    QVERIFY(mailbox.fetched.contains("uid-plain"));
}

void TestPop3Fetch::largeMessageStaysOnServer()
{
    Pop3TestServer server;
    QVERIFY(server.isRunning());
    // The message counts as 40 * 1024 * 1024 = 41943040 bytes, and the record must later give the
    // same number. Being first, it also shows that skipping it does not hold up the small one
    // behind it.
    server.addMessage(QStringLiteral("uid-big"), fixture("plain.eml"), 40 * 1024 * 1024);
    server.addMessage(QStringLiteral("uid-small"), fixture("reply-partner.eml"));
    Mailbox mailbox;
    const Result result = mailbox.run(mailbox.request(server));
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(result.fetched, 1);
    QCOMPARE(result.tooLarge, 1);
    QCOMPARE(retrieved(server), QStringList{"RETR 2"});
    mailbox.fetched.load();
    QCOMPARE(mailbox.fetched.tooLarge().value("uid-big"), qint64(40 * 1024 * 1024));
    // Not fetched the next time either.
    QVERIFY(mailbox.run(mailbox.request(server)).ok);
    QCOMPARE(retrieved(server), QStringList{"RETR 2"});
}

void TestPop3Fetch::stopEndsTheSessionAndDeletesNothing()
{
    const std::unique_ptr<Pop3TestServer> stalling = stallingAtSecond();
    Pop3TestServer &server = *stalling;
    QVERIFY(server.isRunning());
    Mailbox mailbox;
    MailFetch::Request request = mailbox.request(server);
    // Deletion is asked for on purpose: the first message is complete when Stop comes, so a
    // wrongly finished session would remove it from the server.
    request.leaveCopyOnServer = false;
    MailFetch fetch(&mailbox.fetched);
    Result result;
    bool done = false;
    Mailbox::connect(fetch, result, done);
    QVERIFY(fetch.start(request));
    // Wait until half of the second message is out; stopping earlier could find nothing
    // half-fetched.
    QVERIFY(server.waitForCommand(QStringLiteral("STALL")));
    fetch.stop();
    QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
    QVERIFY(!result.ok);
    QCOMPARE(result.message, QStringLiteral("Stopped."));
    QCOMPARE(mailbox.messages().size(), 1);
    // Stop removes the half message, whereas a killed process leaves its file behind in tmp.
    QVERIFY(mailbox.temporaries().isEmpty());
    // No QUIT: the deletion of the first message did not take effect...
    QCOMPARE(server.uidls().size(), 3);
    QVERIFY(!server.commands().contains(QStringLiteral("QUIT")));
}

// The fetch runs in a process of its own, so that kill() ends it without any chance to tidy up.
void TestPop3Fetch::killLeavesNoHalfMessage()
{
    const std::unique_ptr<Pop3TestServer> stalling = stallingAtSecond();
    Pop3TestServer &server = *stalling;
    QVERIFY(server.isRunning());
    Mailbox mailbox;
    QProcess getMail;
    getMail.setProcessChannelMode(QProcess::ForwardedChannels);
    getMail.start(QStringLiteral(QUILLOX_GETMAIL_RUN),
                  {mailbox.folder(), server.hostSetting(), QStringLiteral("webmaster"),
                   QStringLiteral("secret"), server.caFile()});
    QVERIFY(getMail.waitForStarted());
    QVERIFY(server.waitForCommand(QStringLiteral("STALL")));
    getMail.kill();
    QVERIFY(getMail.waitForFinished());

    // Only whole messages are among the messages; the half one stayed in tmp.
    const QStringList kept = mailbox.messages();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(mailbox.read(kept.at(0)), withCrLf(fixture("plain.eml")));
    QCOMPARE(mailbox.temporaries().size(), 1);

    // The next Get mail takes the rest, and the first message is not fetched again.
    Pop3TestServer::Options again;
    Pop3TestServer second(again);
    QVERIFY(second.isRunning());
    addThree(second);
    // The mailbox's record object was made before the other process ran and is not reloaded here,
    // so skipping message 1 shows that the run reads the identifiers which that process saved
    // before it was killed.
    const Result result = mailbox.run(mailbox.request(second));
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(retrieved(second), (QStringList{"RETR 2", "RETR 3"}));
    QCOMPARE(mailbox.messages().size(), 3);
}

QTEST_GUILESS_MAIN(TestPop3Fetch)
#include "test_pop3fetch.moc"
