/*
 * Drives the Mail Reader by its own buttons and lists and checks the outcome in the window, the
 * database, the mail folder and the server. Each test calls start(), which sets up server,
 * partners, settings and main window and opens the reader, and most then call getMail() before
 * looking at rows. Rows are found by sender with rowFrom() and made current with select(). Dialogs
 * are answered from queues in m_dialogs, which also records what was asked. init() and cleanup()
 * give each test a fresh set of all this.
 */
#include "base/appfolder.h"
#include "store/cursor.h"
#include "editor/frmlinks.h"
#include "reader/mailreader.h"
#include "reader/popaccount.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "localhttpserver.h"
#include "pop3testserver.h"
#include "scripteddialogs.h"
#include "topwindows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

// The Mail Reader window through the real main window, against the tests' POP3 server:
// replies and bounces tied to their partners, Show partner, the message shown with its
// parts, Delete here and on the server, and a mailbox that offers no TLS.
class TestMailReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void repliesAndBouncesTiedToPartners();
    void showPartnerWaitsForTheRun();
    void messageTextAndParts();
    void deleteHereOrOnTheServer();
    void listRebuiltFromTheFolder();
    void noTlsNoPassword();

private:
    // The helpers stand outside the private slots, or QTest would run them as tests.
    void start(Pop3TestServer::Tls tls = Pop3TestServer::Tls::Stls);
    void getMail();
    int rowFrom(const QString &fromPart) const;
    void select(int row);

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Pop3TestServer> m_server;
    std::unique_ptr<frmMain> m_window;
    // The reader can be deleted while a test runs, as after close(); the QPointer then turns null,
    // so cleanup() can delete it either way.
    QPointer<MailReader> m_reader;
    // The four ids are rowids in the links table and stay -1 until start() has added the partners.
    qint64 m_gone = -1;  // the partner whose notification bounced (a DSN)
    qint64 m_twin = -1;  // another partner with that address
    qint64 m_moved = -1; // the partner of qmail's failure notice
    qint64 m_carla = -1; // the partner who replied
};

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(QUILLOX_READER_MESSAGES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the first row with this page, so callers need distinct pages. An unknown page gives 0,
// because value(0) of an empty list is an empty map.
qint64 rowidOf(const AppFixture &app, const QString &page)
{
    return app.rows(QStringLiteral("select rowid from links where page = ?"), {page})
        .value(0)
        .value(QStringLiteral("rowid"))
        .toLongLong();
}

}

void TestMailReader::init()
{
    m_app = std::make_unique<AppFixture>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // The hook is static and replaced by an empty function, so that a call through it leaves the
    // test process running.
    frmMain::endProcess = [] {};
}

void TestMailReader::cleanup()
{
    // Windows go before what they work with: editor and reader first, then other top-level
    // windows, the main window, and at last the server, the dialogs and the application folder.
    frmlinks::discard();
    delete m_reader;
    deleteTopLevelWindowsBut(m_window.get());
    m_window.reset();
    m_server.reset();
    m_dialogs.reset();
    m_app.reset();
    // This setting outlives the test's objects, so it is emptied here; start() sets it again from
    // the next server.
    setPopTrustedCertificates(QString());
}

// The order matters: the server must run before its address can go into quillox.ini, and partners
// and settings must be in place before startup().
void TestMailReader::start(Pop3TestServer::Tls tls)
{
    Pop3TestServer::Options options;
    options.tls = tls;
    m_server = std::make_unique<Pop3TestServer>(options);
    QVERIFY(m_server->isRunning());
    // The file name doubles as the message's id on the server, which the tests look up in uidls().
    // The counts of 9 and 8 further down depend on this list.
    for (const char *name :
         {"plain.eml", "reply-partner.eml", "dsn-ours.eml", "dsn-not-ours.eml", "bounce-qmail.eml",
          "multipart-attachments.eml", "html-only.eml", "non-ascii-headers.eml", "malformed.eml"})
        m_server->addMessage(QString::fromLatin1(name), fixture(name));
    setPopTrustedCertificates(m_server->caFile());

    const auto partner = [this](const QString &page, const QString &email) {
        m_app->addPartner({{QStringLiteral("page"), page},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("name"), QStringLiteral("Partner")}});
        return rowidOf(*m_app, page);
    };
    // This partner is in none of the expected marks; the editor test counts on a first row without
    // a mail event.
    partner(QStringLiteral("http://127.0.0.1/first.html"), QStringLiteral("first@example.com"));
    m_gone = partner(QStringLiteral("http://127.0.0.1/gone.html"),
                     QStringLiteral("gone.partner@old-host.example"));
    // The same address as m_gone in another case: one bounce must be tied to both partners.
    m_twin = partner(QStringLiteral("http://127.0.0.1/twin.html"),
                     QStringLiteral("GONE.PARTNER@old-host.example"));
    m_moved = partner(QStringLiteral("http://127.0.0.1/moved.html"),
                      QStringLiteral("moved.partner@partner.example"));
    m_carla
        = partner(QStringLiteral("http://127.0.0.1/carla.html"), QStringLiteral("carla@partner.example.com"));

    // The password stands in line 3 as an old version wrote it: the start needs no
    // password store.
    m_app->writeFile(
        QStringLiteral("quillox.ini"),
        m_server->hostSetting().toUtf8()
            + "\r\nwebmaster\r\nsecret\r\n127.0.0.1:1\r\nwebmaster@quillox.test\r\nWeb Master\r\n"
              " 60 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n");
    // Set before the window is made, so that startup() already finds the test's address.
    frmMain::connectAddress
        = QStringLiteral("http://127.0.0.1:%1/online.txt").arg(LocalHttpServer::refusedPort());
    m_window = std::make_unique<frmMain>();
    QVERIFY(m_window->startup());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->mnuReadMail->trigger();
    m_reader = MailReader::instance();
    QVERIFY(m_reader);
    QVERIFY(QTest::qWaitForWindowExposed(m_reader));
    // Drops what was recorded during startup, so that a test sees only the dialogs it caused
    // itself.
    m_dialogs->clear();
}

void TestMailReader::getMail()
{
    QVERIFY(m_reader->cmdGetMail->isEnabled());
    QTest::mouseClick(m_reader->cmdGetMail, Qt::LeftButton);
    // The click only starts the session. qWaitFor keeps the event loop going until the fetch has
    // ended, for at most 60 seconds.
    QVERIFY(QTest::qWaitFor([this] { return !m_reader->isFetching(); }, 60000));
}

// Column 1 holds the sender. The first row that contains the part wins, so the part must be
// distinctive; -1 means no such row, which the delete test uses to show that a message is gone.
int TestMailReader::rowFrom(const QString &fromPart) const
{
    for (int row = 0; row < m_reader->lstMessages->topLevelItemCount(); ++row) {
        if (m_reader->lstMessages->topLevelItem(row)->text(1).contains(fromPart, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

void TestMailReader::select(int row)
{
    QVERIFY(row >= 0);
    m_reader->lstMessages->setCurrentItem(m_reader->lstMessages->topLevelItem(row));
}

void TestMailReader::repliesAndBouncesTiedToPartners()
{
    start();
    getMail();
    QCOMPARE(m_reader->lblStatus->text(), QStringLiteral("9 new messages."));
    QCOMPARE(m_reader->lstMessages->topLevelItemCount(), 9);
    QVERIFY(m_dialogs->messagesBesideTheStore().isEmpty());

    // "from" may be any part of the sender, "subject" only the start of the subject, and "mark" is
    // the whole text of column 0.
    struct Expected
    {
        const char *from;
        const char *subject;
        const char *mark;
        QList<qint64> partners;
    };
    // Both bounces come from a MAILER-DAEMON, so the part after the @ is needed to tell them
    // apart. Six of the nine messages are listed.
    const QList<Expected> expected{
        {"Carla", "Re: Your link to us", "Reply", {m_carla}},
        {"MAILER-DAEMON@mx", "Undelivered Mail", "Bounced", {m_gone, m_twin}},
        {"MAILER-DAEMON@mail.partner", "failure notice", "Bounced", {m_moved}},
        {"Anna", "Our links page", "", {}},
        {"J\u00f6rg M\u00fcller", "Gr\u00fc\u00dfe aus K\u00f6ln", "", {}},
        {"news@shop.example.com", "Spring offers", "", {}},
    };
    for (const Expected &message : expected) {
        const int row = rowFrom(QString::fromUtf8(message.from));
        QVERIFY2(row >= 0, message.from);
        const QTreeWidgetItem *item = m_reader->lstMessages->topLevelItem(row);
        QVERIFY2(item->text(2).startsWith(QString::fromUtf8(message.subject)), qPrintable(item->text(2)));
        QCOMPARE(item->text(0), QString::fromLatin1(message.mark));
        // entries() runs parallel to the rows of the list, so one index serves both.
        QCOMPARE(m_reader->entries().at(row).mark.partners, message.partners);
    }
    // The bounce of other mail to the same address is no partner's.
    int bounces = 0;
    // The expected two are dsn-ours.eml and bounce-qmail.eml; a third would mean that
    // dsn-not-ours.eml was taken for a partner's bounce.
    for (const MailboxEntry &entry : m_reader->entries())
        bounces += entry.mark.mark == MailMark::Bounce ? 1 : 0;
    QCOMPARE(bounces, 2);

    // Each partner tied once, recorded beside the links table.
    const QList<QVariantMap> events
        = m_app->rows(QStringLiteral("select partner, email, kind from mail_events order by partner, kind"));
    // Three bounces (m_gone, m_twin, m_moved) and one reply. Ordered by partner, the first event
    // is m_gone's and the last m_carla's, because start() adds them in that order.
    QCOMPARE(events.size(), 4);
    QCOMPARE(events.at(0).value(QStringLiteral("partner")).toLongLong(), m_gone);
    QCOMPARE(events.at(0).value(QStringLiteral("kind")).toString(), QStringLiteral("bounce"));
    QCOMPARE(events.at(3).value(QStringLiteral("partner")).toLongLong(), m_carla);
    QCOMPARE(events.at(3).value(QStringLiteral("kind")).toString(), QStringLiteral("reply"));
    // The event keeps the address as the reply wrote it, not as the links table has it.
    QCOMPARE(events.at(3).value(QStringLiteral("email")).toString(),
             QStringLiteral("CARLA@Partner.Example.com"));

    // Show partner moves the main window to the partner.
    select(rowFrom(QStringLiteral("Carla")));
    QVERIFY(m_reader->cmdShowPartner->isEnabled());
    QTest::mouseClick(m_reader->cmdShowPartner, Qt::LeftButton);
    QCOMPARE(m_window->partners->currentRowId(), m_carla);
    QCOMPARE(m_window->text4->text(), QStringLiteral("carla@partner.example.com"));
    select(rowFrom(QStringLiteral("Anna")));
    QVERIFY(!m_reader->cmdShowPartner->isEnabled());

    // The partner editor tells what came of the partner.
    frmlinks *editor = frmlinks::showEditor();
    QVERIFY(editor->datPrimaryRS->moveToRow(m_twin));
    QVERIFY(editor->lblMailEvent->text().startsWith(QLatin1String("Notification bounced: ")));
    QVERIFY(editor->datPrimaryRS->moveToRow(m_carla));
    QVERIFY(editor->lblMailEvent->text().startsWith(QLatin1String("Partner replied: ")));
    // Moving on to a partner without an event must empty the label, not leave the previous
    // partner's text.
    QVERIFY(editor->datPrimaryRS->moveFirst());
    QVERIFY(editor->lblMailEvent->text().isEmpty());

    // Nothing is fetched twice.
    getMail();
    QCOMPARE(m_reader->lblStatus->text(), QStringLiteral("No new messages."));
    // The server still holds all nine messages, since a copy is left there, so the second session
    // must know them by their ids. The count covers both sessions.
    QCOMPARE(m_server->commands().filter(QStringLiteral("RETR")).size(), 9);
    QCOMPARE(m_app->rows(QStringLiteral("select * from mail_events")).size(), 4);
    QVERIFY(!m_server->sawPasswordOutsideTls());
}

void TestMailReader::showPartnerWaitsForTheRun()
{
    start();
    getMail();
    LocalHttpServer site;
    QVERIFY2(site.start(), qPrintable(site.error()));
    // The run has to be still going when the button is checked, so the first partner's page is
    // pointed at the test's own server; Stop then ends the run.
    m_app->exec(QStringLiteral("update links set page = ? where rowid = 1"),
                {site.url(QStringLiteral("/hang"))});
    m_window->Command10->click();
    m_window->mnuGotoUrl->trigger();
    QVERIFY(m_window->runInProgress());
    select(rowFrom(QStringLiteral("Carla")));
    QVERIFY(!m_reader->cmdShowPartner->isEnabled());
    m_window->cmdStop->click();
    QVERIFY(QTest::qWaitFor([this] { return !m_window->runInProgress(); }, 30000));
    // Carla is still the current item, and setting it again would be no change. The detour by way
    // of Anna makes it a new selection, after which the button must be enabled.
    select(rowFrom(QStringLiteral("Anna")));
    select(rowFrom(QStringLiteral("Carla")));
    QVERIFY(m_reader->cmdShowPartner->isEnabled());
}

void TestMailReader::messageTextAndParts()
{
    start();
    getMail();
    select(rowFrom(QStringLiteral("Bo Partner")));
    QVERIFY(m_reader->txtHeader->toPlainText().contains(QLatin1String("Subject: Banner and code")));
    QCOMPARE(m_reader->txtMessage->toPlainText(),
             QStringLiteral("Our banner is attached, with the code we put up."));
    QCOMPARE(m_reader->lstParts->topLevelItemCount(), 5);
    QCOMPARE(m_reader->lstParts->topLevelItem(2)->text(1), QStringLiteral("image/png"));
    // Reading a message marks it read in the folder.
    QVERIFY(Maildir::isSeen(m_reader->entries().at(rowFrom(QStringLiteral("Bo Partner"))).entry));

    // Saving is off until a part is selected.
    QVERIFY(!m_reader->cmdSavePart->isEnabled());
    m_reader->lstParts->setCurrentItem(m_reader->lstParts->topLevelItem(2));
    QTemporaryDir target;
    const QString saved = target.filePath(QStringLiteral("banner.png"));
    // The queued name is the answer to the next file dialog.
    m_dialogs->fileNames.enqueue(saved);
    QTest::mouseClick(m_reader->cmdSavePart, Qt::LeftButton);
    QCOMPARE(m_dialogs->asked.last().kind, QStringLiteral("save"));
    // The part calls itself "../../banner.png"; the dialog is offered the bare file name.
    QVERIFY(m_dialogs->asked.last().extra.endsWith(QLatin1String("|banner.png")));
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("\x89PNG"));
    // Nothing is opened by the program.
    QVERIFY(
        std::none_of(m_dialogs->asked.cbegin(), m_dialogs->asked.cend(), [](const ScriptedDialogs::Asked &a) {
            return a.kind == QLatin1String("url") || a.kind == QLatin1String("start");
        }));

    // A cancelled save writes nothing; the next part is offered under its safe name.
    m_reader->lstParts->setCurrentItem(m_reader->lstParts->topLevelItem(4));
    QTest::mouseClick(m_reader->cmdSavePart, Qt::LeftButton);
    // No file name is queued this time, which counts as a cancel. Part 4 has no usable name, so it
    // is offered as index + 1.
    QVERIFY(m_dialogs->asked.last().extra.endsWith(QLatin1String("|part-5")));
    QCOMPARE(QDir(target.path()).entryList(QDir::Files).size(), 1);

    // This message has no sender to search for with rowFrom(), so it is found by its flag. If none
    // is flagged the row stays -1, which select() rejects.
    int malformed = -1;
    for (int row = 0; row < m_reader->entries().size(); ++row)
        malformed = m_reader->entries().at(row).header.malformed ? row : malformed;
    select(malformed);
    QVERIFY(m_reader->txtMessage->toPlainText().contains(QLatin1String("This is no mail at all")));
    QCOMPARE(m_reader->lstParts->topLevelItemCount(), 0);
}

void TestMailReader::deleteHereOrOnTheServer()
{
    start();
    getMail();
    // Yes: here and on the server.
    select(rowFrom(QStringLiteral("Anna")));
    // The path is taken after select(), because reading marks the message as seen and a maildir
    // keeps that flag in the file name.
    const QString annaFile
        = appFile(QStringLiteral("mail/")) + m_reader->entries().at(rowFrom(QStringLiteral("Anna"))).entry;
    m_dialogs->answers.enqueue(QMessageBox::Yes);
    QTest::mouseClick(m_reader->cmdDelete, Qt::LeftButton);
    // Deleting on the server takes a session of its own, so the result is there only once
    // isFetching() is false.
    QVERIFY(QTest::qWaitFor([this] { return !m_reader->isFetching(); }, 30000));
    QVERIFY(!QFile::exists(annaFile));
    QVERIFY(!m_server->uidls().contains(QStringLiteral("plain.eml")));
    QCOMPARE(rowFrom(QStringLiteral("Anna")), -1);

    // No: here only; the next Get mail does not bring it back.
    select(rowFrom(QStringLiteral("Carla")));
    m_dialogs->answers.enqueue(QMessageBox::No);
    QTest::mouseClick(m_reader->cmdDelete, Qt::LeftButton);
    QCOMPARE(rowFrom(QStringLiteral("Carla")), -1);
    QVERIFY(m_server->uidls().contains(QStringLiteral("reply-partner.eml")));
    // The message is still on the server but must not return: its id has to stay known after the
    // local file is gone.
    getMail();
    QCOMPARE(rowFrom(QStringLiteral("Carla")), -1);

    // Cancel: nothing.
    select(rowFrom(QStringLiteral("Bo Partner")));
    m_dialogs->answers.enqueue(QMessageBox::Cancel);
    QTest::mouseClick(m_reader->cmdDelete, Qt::LeftButton);
    QVERIFY(rowFrom(QStringLiteral("Bo Partner")) >= 0);
    // Nine less the one deleted with Yes; neither No nor Cancel took anything off the server.
    QCOMPARE(m_server->uidls().size(), 8);
}

void TestMailReader::listRebuiltFromTheFolder()
{
    start();
    QVERIFY(m_reader->chkLeaveCopy->isChecked());
    // With no copy left, the session empties the server, so the nine rows seen after reopening can
    // only come from the local folder.
    m_reader->chkLeaveCopy->setChecked(false);
    getMail();
    QCOMPARE(m_server->uidls().size(), 0);
    m_reader->close();
    // The closed window is deleted through the event loop. Without this wait, instance() might
    // still hand back the old reader.
    QVERIFY(QTest::qWaitFor([this] { return !m_reader; }));
    m_window->mnuReadMail->trigger();
    m_reader = MailReader::instance();
    QVERIFY(m_reader);
    QCOMPARE(m_reader->lstMessages->topLevelItemCount(), 9);
    // The choice made in the first window must be kept for the next one.
    QVERIFY(!m_reader->chkLeaveCopy->isChecked());
    // The tie to the partner must survive the reopening as well, not just the message.
    QCOMPARE(m_reader->lstMessages->topLevelItem(rowFrom(QStringLiteral("Carla")))->text(0),
             QStringLiteral("Reply"));
}

void TestMailReader::noTlsNoPassword()
{
    start(Pop3TestServer::Tls::None);
    getMail();
    const QStringList shown = m_dialogs->messagesBesideTheStore();
    // Exactly one message tells of the failure, and sawPassword() below rules out that the
    // password was sent in any form.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QLatin1String("password was not sent")), qPrintable(shown.first()));
    QVERIFY(!m_server->sawPassword());
    QCOMPARE(m_reader->lstMessages->topLevelItemCount(), 0);
}

// Unlike the content tests, these show real widgets and need a full QApplication.
QTEST_MAIN(TestMailReader)
#include "test_mailreader.moc"
