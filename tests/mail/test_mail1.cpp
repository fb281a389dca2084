/*
 * Drives Mail1 through connect, transfer and disconnect against a local SMTP test server, then
 * examines the envelope, the raw data and the parsed message that arrived. The end of a step is
 * told by the signal Done or AsyncError, and the helper send() moves on from step to step with
 * them. A host that is malformed or cannot be looked up is different: there connectToHost() itself
 * has to return false. The clock and the trusted certificates are shared by all tests, so init()
 * resets them. Attachments are checked without a server, on the output of renderMessage().
 */
#include "base/clock.h"
#include "settings/appsettings.h"
#include "mail/mail1.h"
#include "mail/notificationsender.h"
#include "privatemounts.h"
#include "smtpcheck.h"
#include "smtptestserver.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

// The mail component against a real SMTP server on 127.0.0.1.
class TestMail1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void headersAndEnvelope();
    void unsafeAndNonAsciiText();
    void tlsAndAuthentication_data();
    void tlsAndAuthentication();
    void laterFailuresAreAsyncErrors_data();
    void laterFailuresAreAsyncErrors();
    void invalidHostFailsAtConnect_data();
    void invalidHostFailsAtConnect();
    void unansweredLookupKeepsEventsGoing();
    void messageCompletesWhenComponentIsDestroyed_data();
    void messageCompletesWhenComponentIsDestroyed();
    void attachmentsGoUnderOneBoundary();
};

namespace {

// Runs connect, transfer and disconnect as the composer does and returns the events:
// "Done" for each step, "AsyncError <code>" for a failure (followed by the disconnect).
QStringList send(Mail1 &mail, QString *errorText = nullptr)
{
    // stage tells which step the next Done belongs to: 0 connect, 1 transfer, 2 disconnect. A run
    // without errors yields three Done; a recipient refused during the transfer yields Done,
    // AsyncError 550, Done.
    QStringList events;
    int stage = 0;
    bool finished = false;
    // The connections hang on this local object and end with it. Otherwise the lambdas would stay
    // connected to a Mail1 that is sent twice and write to locals of a call that has returned.
    QObject context;
    QObject::connect(&mail, &Mail1::Done, &context, [&] {
        events << QStringLiteral("Done");
        if (stage == 0) {
            stage = 1;
            mail.transferMessage();
        } else if (stage == 1) {
            stage = 2;
            mail.disconnectFromHost();
        } else {
            finished = true;
        }
    });
    QObject::connect(&mail, &Mail1::AsyncError, &context, [&](int code, const QString &text) {
        events << QStringLiteral("AsyncError %1").arg(code);
        if (errorText)
            *errorText = text;
        // An error skips what is left, and the Done that follows is taken as the end of the
        // disconnect.
        stage = 2;
        mail.disconnectFromHost();
    });
    // After false no signal follows, so waiting would run into the time-out; the code is returned
    // in a form that differs from any event.
    if (!mail.connectToHost())
        return {QStringLiteral("failed %1").arg(mail.lastError().code)};
    if (!QTest::qWaitFor([&] { return finished; }, 60000))
        events << QStringLiteral("timed out");
    return events;
}

// Most setters replace a value, but the header line is appended, so a second call on the same
// object adds another X-Mailer. The message has four recipients, two of them from the list split
// at the semicolon.
void fillMessage(Mail1 &mail, const QString &host)
{
    mail.setHost(host);
    mail.setRecipient(QStringLiteral("partner@example.com; second@example.org"));
    mail.setCopyRecipients(QStringLiteral("copy@example.net"));
    mail.setBlindCopyRecipients(QStringLiteral("hidden@example.net"));
    mail.setSubject(QStringLiteral("Quillox checking...."));
    mail.setSender(QStringLiteral("Web Master"), QStringLiteral("webmaster@mysite.example"));
    mail.setQuotedSender(QStringLiteral("Web Master"), QStringLiteral("webmaster@mysite.example"));
    mail.setMessageIdentifier(QStringLiteral("199912036000_Quillox"));
    mail.appendHeaderLine(QStringLiteral("X-Mailer: Vellomire"));
    mail.setBodyText(QStringLiteral("Hello,\n\nthe link is gone.\n"));
}

const QStringList sent{QStringLiteral("Done"), QStringLiteral("Done"), QStringLiteral("Done")};

}

void TestMail1::init()
{
    // Both values are held outside any Mail1 object, so what one test sets would still hold in the
    // next.
    setClock({});
    Mail1::setTrustedCertificates(QString());
}

void TestMail1::headersAndEnvelope()
{
    SmtpTestServer server;
    QVERIFY(server.isRunning());
    Mail1 mail;
    fillMessage(mail, server.hostSetting());
    mail.appendHeaderLine(QStringLiteral("X-Mailer: Vellomire")); // a second Send appends another
    QCOMPARE(send(mail), sent);

    QVERIFY(server.waitForMessages(1));
    const SmtpTestServer::Received got = server.messages().constFirst();
    QCOMPARE(got.from, QStringLiteral("webmaster@mysite.example"));
    // The envelope names the blind copy recipient too, as delivery needs it; the checks further
    // down make sure that the address appears nowhere in the data.
    QCOMPARE(
        got.recipients,
        (QStringList{"partner@example.com", "second@example.org", "copy@example.net", "hidden@example.net"}));
    // Once the CR LF pairs are taken out no LF may be left, so a bare one anywhere in the data
    // fails.
    QVERIFY(!got.data.contains("\n") || !QByteArray(got.data).replace("\r\n", "").contains('\n'));

    const QJsonObject m = SmtpCheck::parse(got.file);
    QVERIFY(!m.isEmpty());
    QCOMPARE(SmtpCheck::header(m, "From"), QStringLiteral("Web Master <webmaster@mysite.example>"));
    QCOMPARE(SmtpCheck::header(m, "Reply-To"), QStringLiteral("Web Master <webmaster@mysite.example>"));
    // The semicolon of the input becomes a comma, the separator that mail headers use.
    QCOMPARE(SmtpCheck::header(m, "To"), QStringLiteral("partner@example.com, second@example.org"));
    QCOMPARE(SmtpCheck::header(m, "Cc"), QStringLiteral("copy@example.net"));
    QCOMPARE(SmtpCheck::headerCount(m, "Bcc"), 0);
    QVERIFY(!got.data.contains("hidden@example.net"));
    QCOMPARE(SmtpCheck::header(m, "Subject"), QStringLiteral("Quillox checking...."));
    // Built from the identifier, an @ and the domain of the sender's address.
    QCOMPARE(SmtpCheck::header(m, "Message-Id"), QStringLiteral("<199912036000_Quillox@mysite.example>"));
    QCOMPARE(SmtpCheck::headerCount(m, "X-Mailer"), 2);
    QVERIFY(got.data.contains("\r\nX-Mailer: Vellomire\r\n"));
    QCOMPARE(SmtpCheck::header(m, "MIME-Version"), QStringLiteral("1.0"));
    QVERIFY(!SmtpCheck::header(m, "Date").isEmpty());
    QCOMPARE(m.value("content_type").toString(), QStringLiteral("text/plain"));
    QCOMPARE(SmtpCheck::content(m), QByteArray("Hello,\r\n\r\nthe link is gone.\r\n"));
    QVERIFY(m.value("defects").toArray().isEmpty());
}

void TestMail1::unsafeAndNonAsciiText()
{
    SmtpTestServer server;
    QVERIFY(server.isRunning());
    Mail1 mail;
    fillMessage(mail, server.hostSetting());
    // A line break in a header value would start a new header or, in a recipient, a new SMTP
    // command. The recipient, subject, sender name, header line and file name below carry one, and
    // what follows the break must not show up as a header of its own.
    mail.setRecipient(QStringLiteral("partner@example.com\r\nBcc: evil@example.com"));
    mail.setSubject(QStringLiteral("Grüße\r\nBcc: evil@example.com"));
    mail.setSender(QStringLiteral("Zoë \"the\" <Webmaster>\nX-Evil: 1"),
                   QStringLiteral("webmaster@mysite.example"));
    mail.setBodyText(QStringLiteral("Größe: 5 €\n.\nend\n"));
    mail.appendHeaderLine(QStringLiteral("X-Note: one\r\nX-Evil: 2"));
    // A file name may hold a line break and any letter.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Grüße\nX-Evil: 3.zip"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("zip bytes") == 9);
    file.close();
    mail.setContentType(QStringLiteral("multipart"));
    mail.setContentSubtype(QStringLiteral("mixed"));
    mail.setBoundary(QStringLiteral("42_boundary"));
    mail.addPart();
    // From enterPart() to leavePart() the setters act on the new part instead of the message as a
    // whole.
    mail.enterPart();
    mail.setContentType(QStringLiteral("application"));
    mail.setContentSubtype(QStringLiteral("x-zip-compressed"));
    mail.setContentParameters({{QStringLiteral("name"), path}});
    mail.setTransferEncoding(QStringLiteral("base64"));
    mail.setDisposition(QStringLiteral("attachment"),
                        {{QStringLiteral("filename"), QFileInfo(path).fileName()}});
    mail.setFileToAttach(path);
    QVERIFY(mail.attachFile());
    mail.leavePart();
    // Position 0 puts the next part before the attachment, so the parsed message has the text
    // first and the zip second.
    mail.setPartPosition(0);
    mail.addPart();
    mail.enterPart();
    // In SMTP a line with nothing but a dot ends the message data, so this text would be cut off
    // after its first line if the dot were sent as it is.
    mail.setBodyText(QStringLiteral("Größe: 5 €\n.\nend\n"));
    mail.leavePart();
    QCOMPARE(send(mail), sent);

    QVERIFY(server.waitForMessages(1));
    const SmtpTestServer::Received got = server.messages().constFirst();
    for (const QString &rcpt : got.recipients)
        QVERIFY(!rcpt.contains('\r') && !rcpt.contains('\n'));
    const QJsonObject m = SmtpCheck::parse(got.file);
    QCOMPARE(SmtpCheck::headerCount(m, "Bcc"), 0);
    QCOMPARE(SmtpCheck::headerCount(m, "X-Evil"), 0);
    // CR and LF each become a space, which is why two stand before "Bcc"; the file name further
    // down had a lone LF and gets one.
    QCOMPARE(SmtpCheck::header(m, "Subject", true), QStringLiteral("Grüße  Bcc: evil@example.com"));
    QVERIFY(SmtpCheck::header(m, "From", true).contains(QStringLiteral("Zoë")));
    QVERIFY(SmtpCheck::header(m, "From", true).endsWith(QStringLiteral("<webmaster@mysite.example>")));
    const QJsonArray parts = m.value("parts").toArray();
    QCOMPARE(parts.size(), 2);
    const QJsonObject body = parts.at(0).toObject();
    QCOMPARE(body.value("charset").toString(), QStringLiteral("utf-8"));
    // The lone dot survives the SMTP dialogue too.
    QCOMPARE(QString::fromUtf8(SmtpCheck::content(body)), QStringLiteral("Größe: 5 €\r\n.\r\nend\r\n"));
    const QJsonObject zip = parts.at(1).toObject();
    QCOMPARE(SmtpCheck::headerCount(zip, "X-Evil"), 0);
    QCOMPARE(zip.value("filename").toString(), QStringLiteral("Grüße X-Evil: 3.zip"));
    QCOMPARE(SmtpCheck::content(zip), QByteArray("zip bytes"));
    // Splitting at LF leaves the CR on the piece. SMTP limits a line to 1000 bytes together with
    // its CR LF.
    for (const QByteArray &line : got.data.split('\n'))
        QVERIFY2(line.size() <= 1000 && !line.contains('\x80'), line.constData());
}

void TestMail1::tlsAndAuthentication_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("requiredUser");
    QTest::addColumn<bool>("authOverPlain");
    QTest::addColumn<bool>("trustCa");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("authLog");

    QTest::newRow("plain, no AUTH") << false << "" << false << false << "secret" << true << "";
    // No login is required here, so the credentials set in the test stay unused; the message still
    // has to arrive over TLS because the server offered it.
    QTest::newRow("STARTTLS offered") << true << "" << false << true << "secret" << true << "";
    QTest::newRow("AUTH inside TLS") << true << "pop.user" << false << true << "secret" << true
                                     << "PLAIN tls=1";
    // One attempt is logged and refused; a retry would show as a second entry after a bar.
    QTest::newRow("wrong password") << true << "pop.user" << false << true << "wrong" << false
                                    << "PLAIN tls=1";
    // The server offers AUTH without TLS: the credentials are still never sent.
    QTest::newRow("AUTH without TLS refused")
        << false << "pop.user" << true << false << "secret" << false << "";
    // Without the CA file the server's certificate cannot be verified. Delivery has to fail then
    // and not fall back to an unencrypted connection.
    QTest::newRow("certificate not trusted") << true << "" << false << false << "secret" << false << "";
}

void TestMail1::tlsAndAuthentication()
{
    QFETCH(bool, tls);
    QFETCH(QString, requiredUser);
    QFETCH(bool, authOverPlain);
    QFETCH(bool, trustCa);
    QFETCH(QString, password);
    QFETCH(bool, delivered);

    SmtpTestServer::Options options;
    options.tls = tls;
    options.userName = requiredUser;
    // The server's password is fixed, while the client uses the one from the row, so the two
    // differ in the row with the wrong password.
    options.password = QStringLiteral("secret");
    options.authOverPlain = authOverPlain;
    SmtpTestServer server(options);
    QVERIFY(server.isRunning());
    if (trustCa)
        Mail1::setTrustedCertificates(server.caFile());

    Mail1 mail;
    fillMessage(mail, server.hostSetting());
    mail.setCredentials(QStringLiteral("pop.user"), password);
    QString text;
    const QStringList events = send(mail, &text);
    if (delivered) {
        QCOMPARE(events, sent);
        QVERIFY(server.waitForMessages(1));
        QCOMPARE(server.messages().constFirst().tls, tls);
        QCOMPARE(server.messages().constFirst().login, requiredUser);
    } else {
        // Refused at the connect or at the transfer; the disconnect still ends it.
        QVERIFY2(events.size() >= 2 && events.at(events.size() - 2).startsWith("AsyncError"),
                 qPrintable(events.join(',')));
        QCOMPARE(events.constLast(), QStringLiteral("Done"));
        // Leaves time for a message that might still come in, since there is no event for its
        // absence.
        QTest::qWait(200);
        QVERIFY(server.messages().isEmpty());
    }
    QTEST(server.authAttempts().join(QLatin1Char('|')), "authLog");
}

void TestMail1::laterFailuresAreAsyncErrors_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("event");
    // These failures come after connectToHost() has returned true, so they are reported by signal.
    // 550 is an SMTP reply code of the server.
    QTest::newRow("connection refused") << "refused"
                                        << "AsyncError 7";
    QTest::newRow("recipient refused") << "rejected"
                                       << "AsyncError 550";
    QTest::newRow("no recipient") << "empty"
                                  << "AsyncError 0";
}

void TestMail1::laterFailuresAreAsyncErrors()
{
    QFETCH(QString, situation);
    SmtpTestServer::Options options;
    options.rejectPrefix = QStringLiteral("nobody");
    SmtpTestServer server(options);
    QVERIFY(server.isRunning());
    Mail1 mail;
    fillMessage(mail, server.hostSetting());
    // With copies left in, the message would still have other recipients, and the cases below
    // could not depend on the To list alone.
    mail.setCopyRecipients({});
    mail.setBlindCopyRecipients({});
    if (situation == "refused") {
        // Listening and closing again gives a port number on which nothing answers, so the
        // connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        mail.setHost(QStringLiteral("127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
    } else if (situation == "rejected") {
        mail.setRecipient(QStringLiteral("nobody@example.com"));
    } else {
        mail.setRecipient(QString());
    }
    QString text;
    const QStringList events = send(mail, &text);
    QVERIFY2(events.size() >= 2, qPrintable(events.join(',')));
    QTEST(events.at(events.size() - 2), "event");
    QCOMPARE(events.constLast(), QStringLiteral("Done"));
    QVERIFY(!text.isEmpty());
    QTest::qWait(200);
    QVERIFY(server.messages().isEmpty());
    // After the failed send the component can send again.
    fillMessage(mail, server.hostSetting());
    // The call of fillMessage() before this has put back the host and the recipients that the
    // failing case changed.
    QCOMPARE(send(mail), sent);
    QVERIFY(server.waitForMessages(1));
}

void TestMail1::invalidHostFailsAtConnect_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("empty") << "";
    QTest::newRow("port not a number") << "127.0.0.1:smtp";
    QTest::newRow("port too large") << "127.0.0.1:70000";
    QTest::newRow("port zero") << "127.0.0.1:0";
    QTest::newRow("command in the name") << "127.0.0.1\r\nQUIT";
    QTest::newRow("url") << "smtp://127.0.0.1";
}

void TestMail1::invalidHostFailsAtConnect()
{
    QFETCH(QString, host);
    Mail1 mail;
    mail.setHost(host);
    QSignalSpy done(&mail, &Mail1::Done);
    QSignalSpy failed(&mail, &Mail1::AsyncError);
    // The failure is told once, by the return value and lastError(); the spies show that no signal
    // comes later as well.
    QVERIFY(!mail.connectToHost());
    QCOMPARE(mail.lastError().code, Mail1::hostNotFound);
    QVERIFY(!mail.inTransit());
    QTest::qWait(50);
    QCOMPARE(done.size() + failed.size(), 0);
}

// A resolver that never answers: the look-up takes its time-out, events go on
// meanwhile, and the host is still not found inside connectToHost(). The test runs in a
// loopback-only network namespace whose resolver is a socket here that drops what it
// gets, so no query leaves the machine.
void TestMail1::unansweredLookupKeepsEventsGoing()
{
    // A true result ends this run of the test. Below this line the code binds port 53 and puts its
    // own file over /etc/resolv.conf, which must not happen in the ordinary environment.
    if (PrivateMounts::runOutside("unansweredLookupKeepsEventsGoing", PrivateMounts::Network::LoopbackOnly))
        return;
    QUdpSocket resolver;
    QVERIFY2(resolver.bind(QHostAddress(QStringLiteral("127.0.0.53")), 53),
             qPrintable(resolver.errorString()));
    QTemporaryDir dir;
    QFile conf(dir.filePath(QStringLiteral("resolv.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // One attempt of one second keeps the look-up short, yet long enough for the ticks counted
    // below.
    conf.write("nameserver 127.0.0.53\noptions timeout:1 attempts:1\n");
    conf.close();
    QString error;
    QVERIFY2(PrivateMounts::bindFile(conf.fileName(), QStringLiteral("/etc/resolv.conf"), &error),
             qPrintable(error));

    Mail1 mail;
    fillMessage(mail, QStringLiteral("smtp.partner.example"));
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start(20);
    QVERIFY(!mail.connectToHost());
    QCOMPARE(mail.lastError().code, Mail1::hostNotFound);
    QVERIFY(!mail.inTransit());
    QVERIFY(resolver.hasPendingDatagrams()); // the look-up did wait for the resolver
    // At 20 ms a tick, ten ticks mean about 200 ms of running event loop inside connectToHost(); a
    // look-up of one second would allow about 50.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));

    // A notification whose window is closed during the look-up ends with it, and its
    // sender goes.
    auto *sender = new NotificationSender({});
    const QPointer<NotificationSender> left(sender);
    // 100 ms falls into the look-up of one second. The sender is the context object, so the call
    // is dropped if the sender is already gone.
    QTimer::singleShot(100, sender, [sender] { sender->finishAlone(); });
    AppSettings settings;
    settings.smtpHost = QStringLiteral("smtp.partner.example");
    settings.senderEmail = QStringLiteral("webmaster@mysite.example");
    QVERIFY(!sender->send({QStringLiteral("partner@example.com"),
                           QStringLiteral("Quillox checking...."),
                           {},
                           {},
                           QStringLiteral("Hello")},
                          settings));
    // The sender must still exist when send() returns, as outcome() is read here; it goes later,
    // in the event loop that QTRY_VERIFY runs.
    QCOMPARE(sender->outcome().errorCode, Mail1::hostNotFound);
    QTRY_VERIFY(left.isNull());
}

void TestMail1::messageCompletesWhenComponentIsDestroyed_data()
{
    QTest::addColumn<int>("doneEvents");
    // The first row destroys the component without waiting for a Done; the second waits for the
    // first Done, whose handler starts the transfer.
    QTest::newRow("while connecting") << 0;
    QTest::newRow("while transferring") << 1;
}

void TestMail1::messageCompletesWhenComponentIsDestroyed()
{
    QFETCH(int, doneEvents);
    SmtpTestServer server;
    QVERIFY(server.isRunning());
    auto mail = std::make_unique<Mail1>();
    fillMessage(*mail, server.hostSetting());
    int seen = 0;
    bool reportedAfterDestruction = false;
    Mail1 *raw = mail.get();
    connect(raw, &Mail1::Done, this, [&] {
        // reset() sets the pointer to null before it deletes the object, so a Done sent from the
        // destructor would be noticed here as well.
        if (!mail)
            reportedAfterDestruction = true;
        else if (++seen == 1)
            mail->transferMessage();
    });
    QVERIFY(mail->connectToHost());
    if (doneEvents > 0)
        QVERIFY(QTest::qWaitFor([&] { return seen >= doneEvents; }, 20000));
    mail.reset();
    QVERIFY(server.waitForMessages(1));
    QTest::qWait(200);
    QVERIFY(!reportedAfterDestruction);
    // Two from To, one Cc and one Bcc: the envelope is complete although the component was
    // destroyed.
    QCOMPARE(server.messages().constFirst().recipients.size(), 4);
}

// attach() as the composer's "&Attachments:" uses it: the first file makes the message
// multipart under one boundary, each file is one part of its own, and a file that
// cannot be read leaves its part empty and says so.
void TestMail1::attachmentsGoUnderOneBoundary()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("links.zip"));
    const QString notes = dir.filePath(QStringLiteral("NOTES.TXT"));
    {
        // The inner block closes the file, and so writes out its buffer, before attach() reads it.
        QFile file(zip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04zip");
    }
    {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("first line\r\n");
    }
    Mail1 mail;
    // No host is needed, as the message is rendered and not sent.
    fillMessage(mail, QString());
    QVERIFY(mail.attach(zip, QStringLiteral("base64")));
    const QByteArray afterFirst = mail.renderMessage();
    // The chosen encoding is overruled for a .txt file: the parsed part further down has to say
    // 7bit.
    QVERIFY(mail.attach(notes, QStringLiteral("x-uuencode")));
    // The unreadable file still gets its part, typed by its extension, so three parts are expected
    // below although this call returns false.
    QVERIFY(!mail.attach(dir.filePath(QStringLiteral("gone.gif")), QStringLiteral("base64")));
    QCOMPARE(mail.partCount(), 3);
    QCOMPARE(mail.contentType(), QStringLiteral("multipart"));

    const QString file = dir.filePath(QStringLiteral("message.eml"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(mail.renderMessage());
    }
    const QJsonObject m = SmtpCheck::parse(file);
    QCOMPARE(m.value("content_type").toString(), QStringLiteral("multipart/mixed"));
    const QString boundary = m.value("boundary").toString();
    QVERIFY(boundary.endsWith(QStringLiteral("_boundary")));
    QVERIFY(afterFirst.contains(boundary.toLatin1())); // drawn at the first file only
    QCOMPARE(m.value("boundary_count").toInt(), 3);
    const QJsonArray parts = m.value("parts").toArray();
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0).toObject().value("content_type").toString(),
             QStringLiteral("application/x-zip-compressed"));
    QCOMPARE(SmtpCheck::content(parts.at(0).toObject()), QByteArray("PK\x03\x04zip"));
    QCOMPARE(parts.at(1).toObject().value("cte").toString(), QStringLiteral("7bit")); // a text file as it is
    QCOMPARE(SmtpCheck::content(parts.at(1).toObject()), QByteArray("first line\r\n"));
    QCOMPARE(parts.at(2).toObject().value("content_type").toString(), QStringLiteral("image/gif"));
    QVERIFY(SmtpCheck::content(parts.at(2).toObject()).isEmpty());
}

// No widgets are involved, so a QCoreApplication, which needs no display, is enough.
QTEST_GUILESS_MAIN(TestMail1)
#include "test_mail1.moc"
