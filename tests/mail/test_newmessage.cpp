/*
 * Drives the mail composer window through Qt Test against a scratch partner database and an SMTP
 * server running on the local machine. A test opens the composer through a fake host, works its
 * controls by object name, presses Send, and then checks three places: the message the server
 * received, the partner's row in the database, and the status texts and close calls the host
 * recorded. Sending is mostly asynchronous, so tests wait on a guarded pointer that turns null
 * once the composer is destroyed. Clock, run state and application settings are process-wide;
 * init() sets the ones the tests share, and single tests change others before or after opening a
 * composer.
 */
#include "base/clock.h"
#include "base/runstate.h"
#include "settings/appsettings.h"
#include "mail/composerhost.h"
#include "mail/newmessage.h"
#include "appfixture.h"
#include "scripteddialogs.h"
#include "smtpcheck.h"
#include "smtptestserver.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

// The fixed texts use CRLF as stored text does, while the edit box hands its text back with bare
// LF. Comparisons therefore go through lf() for the box and crlf() or asSent() for the wire.
const QString header = QStringLiteral("Hello,\r\n\r\nplease put our link back:");
const QString footer = QStringLiteral("Thanks,\r\nThe webmaster");
const QString code1 = QStringLiteral("<a href=\"http://our.example/\">Our site</a>");
// Expected at the end of the body when Send runs with mailMenuUsed at 0; with 1 a single line
// break takes its place. It has no final line break, which is why asSent() adds one.
const QString tagline = QStringLiteral(
    "\nThis link was checked by Quillox. Get your FREE copy at\n https://www.quillox.example/quillox/");
const QString hostNotFoundText = QStringLiteral("Remote Mail Host could not be found. Please make sure your "
                                                "settings are correct within the OPTIONS menu.");

// The main window as the composer sees it, over a real links.mdb: the partner cursor
// is a row number the test moves.
class TestHost final : public ComposerHost
{
public:
    // Keeps a reference, not a copy, so the fixture must outlive the host. cleanup() resets the
    // host before the fixture for that reason.
    explicit TestHost(const AppFixture &fixture)
        : m_fixture(fixture)
    { }

    // Rowid of the current partner, starting at 1. Tests set it to 2 while a composer is open to
    // show whether the composer follows the cursor or stays with the partner it was opened for.
    qint64 row = 1;
    // Status texts in the order they arrive. An empty list after a failed send shows that the
    // update steps were not reached.
    QStringList statuses;
    // Counts close notifications, so a test can tell one close from none or from two.
    int closed = 0;

    QString partnerEmail() const override { return field("email"); }
    QString partnerCode() const override { return field("code"); }
    qint64 partnerRow() const override { return row; }
    // Writes the file directly, and holds nothing of the host: a send outlives its window.
    PartnerMarker partnerMarker() override
    {
        // The database path is captured by value, so the returned function works after both host
        // and composer are gone. The row comes in as an argument instead of being read from the
        // cursor, which may have moved by the time the server accepts the message.
        return [database = m_fixture.databasePath()](qint64 which, const QString &done,
                                                     const QString &datechecked, QString *) {
            sqliteExec(database, QStringLiteral("update links set done = ?, datechecked = ? where rowid = ?"),
                       {done, datechecked, which});
            return true;
        };
    }
    void setStatus(const QString &text) override { statuses << text; }
    void composerClosed() override { ++closed; }

    // Reads one column straight from the database, so tests see what was really written. A `which`
    // of 0 means the current row; any other value picks that rowid whatever the cursor says. A
    // column name cannot be a bound parameter, so it is pasted into the SQL and must be a literal
    // from the test; the rowid is bound. A missing row gives an empty string, the same as an empty
    // field.
    QString field(const char *name, qint64 which = 0) const
    {
        const auto rows
            = m_fixture.rows(QStringLiteral("select %1 from links where rowid = ?").arg(QLatin1String(name)),
                             {which ? which : row});
        return rows.isEmpty() ? QString() : rows.first().value(QLatin1String(name)).toString();
    }

private:
    const AppFixture &m_fixture;
};

// Finds a child by object name and type. A wrong name or type ends the whole test program through
// qFatal, so callers may use the result without a null check.
template<typename T> T *control(QWidget *composer, const char *name)
{
    T *widget = composer->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

QString bodyOf(QWidget *composer)
{
    return control<QPlainTextEdit>(composer, "txtBody")->toPlainText();
}

// Turns CRLF into LF, to match what QPlainTextEdit::toPlainText() returns. A carriage return
// without a line feed after it stays as it is.
QString lf(const QString &text)
{
    QString out = text;
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Goes through lf() first so that existing CRLF pairs are not doubled: "a\r\nb\n" becomes "a\nb\n"
// and then "a\r\nb\r\n". Replacing LF directly would give "a\r\r\n".
QByteArray crlf(const QString &text)
{
    return lf(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8();
}

// A text part always ends with a line break.
QByteArray asSent(const QString &text)
{
    const QByteArray out = crlf(text);
    return out.endsWith("\r\n") ? out : out + "\r\n";
}

// Runs the event loop until the composer has been destroyed, for at most 30 seconds, and returns
// false on timeout. The pointer has to be a QPointer taken before Send, since a plain pointer
// would dangle once the composer is gone.
bool waitGone(const QPointer<NewMessage> &composer)
{
    return QTest::qWaitFor([&] { return composer.isNull(); }, 30000);
}

// Runs this test function again in a network namespace that has only loopback, so
// no name lookup can leave the machine. Returns false inside the namespace (run the
// test there), true outside once the inner run passed.
bool ranInIsolatedNetwork(const char *function, bool *skipped)
{
    *skipped = false;
    // The variable is set only for the inner process started below, so its presence means this
    // process already runs inside the namespace. Without this check the inner run would start
    // another one, and so on.
    if (qEnvironmentVariableIsSet("QUILLOX_ISOLATED_NETWORK"))
        return false;
    // A new network namespace starts with loopback down, and the local SMTP server needs it. With
    // sh -c the arguments after the script become $0 and $1, here the test program and the
    // function name, and exec makes the program's exit code that of the shell.
    const QString script = QStringLiteral("ip link set lo up || exit 97; exec \"$0\" \"$1\"");
    // Plain -n needs the privilege to create a network namespace; -rn first maps the user to root
    // in a new user namespace, which works for ordinary users where the system permits it. The
    // first variant whose probe succeeds is used.
    for (const QString &flags : {QStringLiteral("-n"), QStringLiteral("-rn")}) {
        QProcess probe;
        // Tries the namespace with nothing but the loopback command, so that a system that forbids
        // it leads to a skip and not to a failed test.
        probe.start(QStringLiteral("unshare"),
                    {flags, QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("ip link set lo up")});
        if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
            continue;
        QProcess inner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUILLOX_ISOLATED_NETWORK"), QStringLiteral("1"));
        inner.setProcessEnvironment(env);
        // Passes the inner run's output straight through, so its failure messages show up in the
        // outer test log.
        inner.setProcessChannelMode(QProcess::ForwardedChannels);
        // The function name becomes the Qt Test command line argument that selects one test, so it
        // must match the slot name exactly.
        inner.start(QStringLiteral("unshare"),
                    {flags, QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                     QCoreApplication::applicationFilePath(), QString::fromLatin1(function)});
        if (!inner.waitForFinished(120000))
            qWarning("the isolated run did not end");
        if (inner.exitCode() != 0)
            qWarning("the isolated run failed with %d", inner.exitCode());
        return inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 0;
    }
    *skipped = true;
    return true;
}

}

// Qt Test calls the private slots in order of declaration, with init() before and cleanup() after
// each test function and each of its data rows. A slot ending in _data supplies the rows for the
// slot of the same name and is not run as a test.
class TestNewMessage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fillAndInsertCode_data();
    void fillAndInsertCode();
    void layoutAndResize();
    void editMenuActsOnFocusedBox();
    void sendsSinglePartAndMarks_data();
    void sendsSinglePartAndMarks();
    void attachmentsInEveryEncoding();
    void repeatedSendAfterFailure();
    void hostNotFound();
    void refusedSendLeavesThePartnerAndTheComposer_data();
    void refusedSendLeavesThePartnerAndTheComposer();
    void menuShowsTheOpenComposerUnchanged();
    void automaticSendingSendsAtOnce_data();
    void automaticSendingSendsAtOnce();
    void cancelOfModalComposerClosesPrompt();
    void marksThePartnerItWasWrittenFor();
    void discardedComposerStillDelivers();

private:
    // Declared in order of dependence: the host refers to the fixture. Members are destroyed in
    // reverse order, which matches the order cleanup() uses.
    std::unique_ptr<AppFixture> m_fixture;
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<SmtpTestServer> m_server;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

// Builds a fresh database, host, server and dialog script for every row. The partner added first
// is read as row 1 and the second as row 2, and both start with done "N" and an empty datechecked,
// so any marking shows. The clock is frozen at 10:00:00 on 20 January 1999, which makes the
// Message-Id and the check date predictable.
void TestNewMessage::init()
{
    m_fixture = std::make_unique<AppFixture>();
    m_fixture->addPartner({{"page", "http://127.0.0.1/one.html"},
                           {"email", "one@partner.example"},
                           {"code", code1},
                           {"done", "N"},
                           {"datechecked", ""}});
    m_fixture->addPartner({{"page", "http://127.0.0.1/two.html"},
                           {"email", "two@partner.example"},
                           {"code", "<a href=\"http://our.example/2\">Two</a>"},
                           {"done", "N"},
                           {"datechecked", ""}});
    m_host = std::make_unique<TestHost>(*m_fixture);
    m_server = std::make_unique<SmtpTestServer>();
    // A failed QVERIFY in init() makes Qt Test skip the test function, so no test runs without a
    // working server.
    QVERIFY(m_server->isRunning());
    m_dialogs = std::make_unique<ScriptedDialogs>();
    runState().mailHeader = header;
    runState().mailFooter = footer;
    appSettings().senderName = QStringLiteral("Web Master");
    appSettings().senderEmail = QStringLiteral("webmaster@mysite.example");
    appSettings().smtpHost = m_server->hostSetting();
    setClock([] { return QDateTime(QDate(1999, 1, 20), QTime(10, 0, 0)); });
}

// Closes a composer that a test left open, whether on purpose or because a check failed halfway,
// so the next test starts with none.
void TestNewMessage::cleanup()
{
    if (NewMessage *open = NewMessage::current())
        delete open;
    // Lets pending events and deferred deletions run while the server, host and database still
    // exist.
    QTest::qWait(0);
    m_dialogs.reset();
    m_server.reset();
    m_host.reset();
    m_fixture.reset();
}

void TestNewMessage::fillAndInsertCode_data()
{
    QTest::addColumn<int>("includeSearchCode");
    QTest::addColumn<bool>("insertCode");
    QTest::addColumn<QString>("body");
    // The code sits between header and footer with its own blank lines: three line breaks after
    // the header and two after the code. Without code the three line breaks lead directly to the
    // footer.
    const QString withCode = header + "\r\n\r\n\r\n" + code1 + "\r\n\r\n" + footer;
    QTest::newRow("without code") << 0 << false << header + "\r\n\r\n\r\n" + footer;
    QTest::newRow("with code") << 1 << false << withCode;
    // The setting is off here, so the code can only come from the button. The expected text is the
    // same as with the setting on.
    QTest::newRow("Insert code puts it in anyway") << 0 << true << withCode;
}

void TestNewMessage::fillAndInsertCode()
{
    QFETCH(int, includeSearchCode);
    QFETCH(bool, insertCode);
    // Has to be set before opening, because the body is filled while the composer opens.
    runState().includeSearchCode = qint16(includeSearchCode);
    NewMessage *composer = NewMessage::openFromMenu(*m_host);
    QCOMPARE(control<QLineEdit>(composer, "txtTo")->text(), QStringLiteral("one@partner.example"));
    QCOMPARE(control<QLineEdit>(composer, "txtSubject")->text(), QStringLiteral("Quillox checking...."));
    QVERIFY(control<QLineEdit>(composer, "txtCC")->text().isEmpty());
    QVERIFY(control<QLineEdit>(composer, "txtBCC")->text().isEmpty());
    QCOMPARE(control<QComboBox>(composer, "cmbAttachments")->count(), 0);
    QVERIFY(control<QRadioButton>(composer, "optBase64")->isChecked());
    if (insertCode) {
        // Command2 builds the body anew and does not insert at the cursor: the typed text must be
        // gone and the complete standard text back in its place.
        control<QPlainTextEdit>(composer, "txtBody")->setPlainText(QStringLiteral("typed by the user"));
        control<QPushButton>(composer, "Command2")->click();
    }
    QFETCH(QString, body);
    QCOMPARE(bodyOf(composer), lf(body));
    // Opening and filling alone must not start a send or reach the server.
    QCOMPARE(composer->sendStage(), NewMessage::SendStage::Idle);
    QVERIFY(m_server->messages().isEmpty());
}

void TestNewMessage::layoutAndResize()
{
    NewMessage *composer = NewMessage::openFromMenu(*m_host);
    QCOMPARE(composer->windowTitle(), QStringLiteral("New Message"));
    QWidget *central = control<QWidget>(composer, "central");
    QCOMPARE(central->size(), QSize(494, 468));
    // Geometry is relative to the parent widget. The box starts at x 88 and is 406 wide, so it
    // ends at the 494 width of the central area.
    QCOMPARE(control<QWidget>(composer, "txtTo")->geometry(), QRect(88, 8, 406, 22));
    QCOMPARE(control<QWidget>(composer, "Send")->geometry(), QRect(7, 126, 63, 23));
    QCOMPARE(control<QWidget>(composer, "optUU")->geometry(), QRect(96, 32, 81, 17));
    QCOMPARE(control<QWidget>(composer, "txtBody")->geometry(), QRect(0, 203, 494, 265));
    // Either the font asked for is marked fixed pitch or the one the system really picked is;
    // which of the two holds depends on the fonts installed.
    QVERIFY(control<QPlainTextEdit>(composer, "txtBody")->font().fixedPitch()
            || QFontInfo(control<QPlainTextEdit>(composer, "txtBody")->font()).fixedPitch());
    QCOMPARE(control<QLineEdit>(composer, "txtTo")->font().pointSizeF(), 8.0);
    // Qt turns autoDefault on for push buttons inside a dialog, and Enter in a line edit would
    // then press one of them.
    for (QPushButton *button : composer->findChildren<QPushButton *>()) {
        QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->objectName()));
    }
    // No default button: Enter in a box does not send.
    QTest::keyClick(control<QLineEdit>(composer, "txtTo"), Qt::Key_Return);
    QTest::keyClick(control<QLineEdit>(composer, "txtTo"), Qt::Key_Enter);
    QCOMPARE(composer->sendStage(), NewMessage::SendStage::Idle);
    QCOMPARE(NewMessage::current(), composer);
    const QList<QAction *> menus = composer->findChild<QMenuBar *>()->actions();
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.first()->text(), QStringLiteral("&Edit"));
    QStringList entries;
    for (QAction *entry : menus.first()->menu()->actions()) {
        entries << entry->text();
        QVERIFY(entry->shortcut().isEmpty());
    }
    QCOMPARE(entries, (QStringList{"Cu&t", "Cop&y", "&Paste"}));

    // The central area is 468 high, so the rest of the window height is the menu bar. Adding it
    // back gives a central area of exactly 700 by 600 after the resize.
    const int menuHeight = composer->height() - 468;
    composer->resize(700, 600 + menuHeight);
    // Boxes stretch with the right edge: 700 - 88 = 612. The body takes the remaining height as
    // well, 600 - 203 = 397, while Send keeps its place and size.
    QCOMPARE(control<QWidget>(composer, "txtTo")->width(), 612);
    QCOMPARE(control<QWidget>(composer, "cmbAttachments")->width(), 612);
    QCOMPARE(control<QWidget>(composer, "txtBody")->geometry(), QRect(0, 203, 700, 397));
    // QRect::right() is x + width - 1, so a line reaching the edge of a 700 wide area reports 699.
    QCOMPARE(control<QWidget>(composer, "Line2")->geometry().right(), 699);
    QCOMPARE(control<QWidget>(composer, "Send")->geometry(), QRect(7, 126, 63, 23));
    composer->setWindowState(Qt::WindowMinimized);
    composer->resize(300, 300);
    // A minimized window must not lay its controls out again, so the width of 612 stays. Some
    // platforms do not report the minimized state, and the check is left out there.
    if (composer->isMinimized())
        QCOMPARE(control<QWidget>(composer, "txtTo")->width(), 612);
}

void TestNewMessage::editMenuActsOnFocusedBox()
{
    NewMessage *composer = NewMessage::openFromMenu(*m_host);
    // Focus within a window takes effect only while that window is active, and the Edit menu acts
    // on the focused box.
    QApplication::setActiveWindow(composer);
    QLineEdit *subject = control<QLineEdit>(composer, "txtSubject");
    QLineEdit *cc = control<QLineEdit>(composer, "txtCC");
    subject->setFocus();
    subject->selectAll();
    composer->findChild<QAction *>("mnuCopy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Quillox checking...."));
    cc->setFocus();
    composer->findChild<QAction *>("mnuPaste")->trigger();
    QCOMPARE(cc->text(), QStringLiteral("Quillox checking...."));
    cc->selectAll();
    composer->findChild<QAction *>("mnuCut")->trigger();
    QVERIFY(cc->text().isEmpty());
    // Cut in the CC box must leave the subject alone, which shows that the action follows the
    // focus and not the box used before.
    QCOMPARE(subject->text(), QStringLiteral("Quillox checking...."));
}

void TestNewMessage::sendsSinglePartAndMarks_data()
{
    QTest::addColumn<int>("mailMenuUsed");
    QTest::addColumn<QString>("extension");
    QTest::newRow("tagline") << 0 << tagline;
    QTest::newRow("after Send mail") << 1 << QStringLiteral("\n");
}

void TestNewMessage::sendsSinglePartAndMarks()
{
    QFETCH(int, mailMenuUsed);
    QFETCH(QString, extension);
    QPointer<NewMessage> composer = NewMessage::openFromMenu(*m_host);
    // Set after opening, because openFromMenu() itself sets it to 1. The value counts when Send is
    // pressed, so the tagline row puts it back to 0 here.
    runState().mailMenuUsed = qint16(mailMenuUsed);
    control<QLineEdit>(composer, "txtCC")->setText(QStringLiteral("copy@example.net"));
    control<QLineEdit>(composer, "txtBCC")->setText(QStringLiteral("hidden@example.net, also@example.net"));
    const QString before = bodyOf(composer);
    control<QPushButton>(composer, "Send")->click();

    // Send waits for the server; the partner is marked only once it has the message.
    QCOMPARE(bodyOf(composer), before + extension);
    // The click returns while the connection is still being made, so the state during a send can
    // be checked here without a wait: body already extended, busy cursor shown, partner untouched.
    QCOMPARE(composer->sendStage(), NewMessage::SendStage::Connecting);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(m_host->field("done"), QStringLiteral("N"));
    QVERIFY(m_host->statuses.isEmpty());

    // Moves the clock on by 7 seconds during the send, to separate values taken at Send from those
    // taken at delivery. The date written to the partner must show 10:00:07.
    setClock([] { return QDateTime(QDate(1999, 1, 20), QTime(10, 0, 7)); });
    QVERIFY(waitGone(composer));
    QCOMPARE(m_host->statuses, (QStringList{"Updating Database....", "Mail sent", "Database updated...."}));
    QCOMPARE(m_host->field("done"), QStringLiteral("CM"));
    QCOMPARE(m_host->field("datechecked"), QStringLiteral("01-20-1999; 10:00:07"));
    QCOMPARE(m_host->closed, 1);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(m_dialogs->messages().isEmpty());

    QVERIFY(m_server->waitForMessages(1));
    const SmtpTestServer::Received got = m_server->messages().constFirst();
    // The envelope carries To, Cc and both Bcc addresses, the latter split at the comma, while the
    // message headers must not show the Bcc ones.
    QCOMPARE(
        got.recipients,
        (QStringList{"one@partner.example", "copy@example.net", "hidden@example.net", "also@example.net"}));
    const QJsonObject m = SmtpCheck::parse(got.file);
    QCOMPARE(SmtpCheck::header(m, "To"), QStringLiteral("one@partner.example"));
    QCOMPARE(SmtpCheck::header(m, "Cc"), QStringLiteral("copy@example.net"));
    QCOMPARE(SmtpCheck::headerCount(m, "Bcc"), 0);
    QCOMPARE(SmtpCheck::header(m, "Subject"), QStringLiteral("Quillox checking...."));
    QCOMPARE(SmtpCheck::header(m, "From"), QStringLiteral("Web Master <webmaster@mysite.example>"));
    QCOMPARE(SmtpCheck::header(m, "Reply-To"), QStringLiteral("Web Master <webmaster@mysite.example>"));
    QCOMPARE(SmtpCheck::header(m, "X-Mailer"), QStringLiteral("Vellomire"));
    // The digits are 1999, 1, 20 and 36000, with no zero padding. 36000 is 10 * 3600, the seconds
    // from midnight to 10:00:00, so the id was made before the clock moved on.
    QCOMPARE(SmtpCheck::header(m, "Message-Id"), QStringLiteral("<199912036000_Quillox@mysite.example>"));
    // With no attachment the message is plain text and not a multipart with a single part.
    QVERIFY(m.value("parts").toArray().isEmpty());
    QCOMPARE(m.value("content_type").toString(), QStringLiteral("text/plain"));
    QCOMPARE(SmtpCheck::content(m), asSent(before + extension));
}

void TestNewMessage::attachmentsInEveryEncoding()
{
    // One attachment and what the message must make of it. `option` is only what the user
    // selected; `encoding` is what must be used, and the two differ for text files.
    struct File
    {
        const char *name;
        const char *option; // the encoding selected when it is attached
        QByteArray bytes;
        const char *type;
        const char *encoding;
        const char *disposition;
        bool nameIsPath; // the disposition names the full path
    };
    // 7 and 256 have no common factor, so every run of 256 bytes holds each byte value once. The
    // 300 equal bytes at the end exercise BinHex's run-length coding. Slices of different length
    // give the encoders different endings: 3300 bytes, 3200 after mid(100), 3293 after mid(7).
    QByteArray binary;
    for (int i = 0; i < 3000; ++i)
        binary.append(char((i * 7) % 256));
    binary.append(QByteArray(300, char(0x90)));
    // Upper-case extensions must be recognised like lower-case ones. Both .txt files ignore the
    // selected option: plain short lines go as 7bit, while the 8-bit character and the
    // 1200-character line lead to quoted-printable. The line with a single dot would end the SMTP
    // data early if it were not escaped, and the "=" is the escape character of quoted-printable.
    const QList<File> files{
        {"links.zip", "optBase64", binary, "application/x-zip-compressed", "base64", "attachment", false},
        {"Logo.GIF", "optBinhex40", binary.mid(100), "image/gif", "mac-binhex40", "inline", false},
        {"archive.tar.gz", "optUU", binary.mid(7), "application/octet-stream", "x-uuencode", "attachment",
         false},
        {"Photo.JPG", "optQuotedPrintable", binary.left(999), "image/jpg", "quoted-printable", "inline",
         false},
        {"NOTES.TXT", "optUU", "first line\r\nsecond line\r\n", "text/plain", "7bit", "inline", true},
        {"latin.txt", "optBase64", "caf\xe9\r\n" + QByteArray(1200, 'x') + "\r\n.\r\nend=\r\n", "text/plain",
         "quoted-printable", "inline", true},
    };
    runState().mailMenuUsed = 1;
    NewMessage *composer = NewMessage::openFromMenu(*m_host);
    // An empty name in the queue stands for a cancelled file dialog.
    m_dialogs->fileNames.enqueue(QString()); // cancelled: nothing changes
    control<QPushButton>(composer, "Command1")->click();
    QCOMPARE(control<QComboBox>(composer, "cmbAttachments")->count(), 0);
    QStringList paths;
    for (const File &file : files) {
        m_fixture->writeFile(QLatin1String(file.name), file.bytes);
        paths << m_fixture->path(QLatin1String(file.name));
        // The encoding is taken when the file is attached, so the option has to be chosen before
        // the button is pressed. Later choices must not change earlier attachments.
        control<QRadioButton>(composer, file.option)->setChecked(true);
        m_dialogs->fileNames.enqueue(paths.last());
        control<QPushButton>(composer, "Command1")->click();
    }
    QComboBox *list = control<QComboBox>(composer, "cmbAttachments");
    QCOMPARE(list->count(), files.size());
    QCOMPARE(list->currentIndex(), files.size() - 1);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(list->itemText(i), paths.at(i));
    QCOMPARE(m_dialogs->asked.first().text, QStringLiteral("Attach  files"));
    QCOMPARE(m_dialogs->asked.first().extra, QStringLiteral("All Files (*)|"));

    // Read before Send, since the composer and its text box are gone afterwards. mailMenuUsed is
    // 1, so Send adds only a line break.
    const QString body = bodyOf(composer) + QStringLiteral("\n");
    QPointer<NewMessage> sending = composer;
    control<QPushButton>(composer, "Send")->click();
    QVERIFY(waitGone(sending));
    QVERIFY(m_server->waitForMessages(1));
    const SmtpTestServer::Received got = m_server->messages().constFirst();
    const QJsonObject m = SmtpCheck::parse(got.file);
    QCOMPARE(m.value("content_type").toString(), QStringLiteral("multipart/mixed"));
    const QString boundary = m.value("boundary").toString();
    // The number in front varies, so only its form is checked.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,11}_boundary$")).match(boundary).hasMatch(),
             qPrintable(boundary));
    const QJsonArray parts = m.value("parts").toArray();
    // The body comes first, then the six files in the order they were attached: 7 parts, with file
    // i at index i + 1.
    QCOMPARE(parts.size(), files.size() + 1);
    // One boundary: the header names it, each part starts with it, one closes it.
    QCOMPARE(got.data.count(boundary.toLatin1()), parts.size() + 2);
    QCOMPARE(m.value("boundary_count").toInt(), parts.size());

    const QJsonObject first = parts.at(0).toObject();
    QCOMPARE(first.value("content_type").toString(), QStringLiteral("text/plain"));
    // The body already ends with a line break, so crlf() is enough and asSent() is not needed.
    QCOMPARE(SmtpCheck::content(first), crlf(body));
    for (int i = 0; i < files.size(); ++i) {
        const File &file = files.at(i);
        const QJsonObject part = parts.at(i + 1).toObject();
        QCOMPARE(part.value("content_type").toString(), QLatin1String(file.type));
        QCOMPARE(part.value("cte").toString(), QLatin1String(file.encoding));
        QVERIFY(part.value("disposition").toString().startsWith(QLatin1String(file.disposition) + ';'));
        QCOMPARE(part.value("filename").toString(), file.nameIsPath ? paths.at(i) : QLatin1String(file.name));
        QVERIFY2(part.value("defects").toArray().isEmpty(), file.name);
        bool ok = true;
        QByteArray decoded;
        // The parser leaves x-uuencode and BinHex parts encoded, so helpers decode their raw bytes
        // and report damage through `ok`. Other encodings arrive decoded, and `ok` stays true for
        // them.
        if (QLatin1String(file.encoding) == QLatin1String("x-uuencode"))
            decoded = SmtpCheck::uudecode(SmtpCheck::raw(part), &ok);
        else if (QLatin1String(file.encoding) == QLatin1String("mac-binhex40"))
            decoded = SmtpCheck::hexbin(SmtpCheck::raw(part), &ok);
        else
            decoded = SmtpCheck::content(part);
        QVERIFY2(ok, file.name);
        QVERIFY2(decoded == file.bytes, file.name);
    }
    const QJsonObject zip = parts.at(1).toObject();
    // The name in the content type is the full path even where the disposition carries just the
    // file name.
    QCOMPARE(zip.value("params").toObject().value("name").toString(), paths.at(0));
    // Index 5 is NOTES.TXT, the fifth file, because index 0 is the body.
    QCOMPARE(parts.at(5).toObject().value("params").toObject().value("charset").toString(),
             QStringLiteral("us-ascii"));
}

void TestNewMessage::repeatedSendAfterFailure()
{
    appSettings().smtpHost = QStringLiteral("127.0.0.1:0"); // refused before any traffic
    NewMessage *composer = NewMessage::openFromMenu(*m_host);
    m_fixture->writeFile(QStringLiteral("links.zip"), "PK\x03\x04zip");
    m_dialogs->fileNames.enqueue(m_fixture->path(QStringLiteral("links.zip")));
    control<QPushButton>(composer, "Command1")->click();
    const QString filled = bodyOf(composer);
    control<QPushButton>(composer, "Send")->click();
    // This failure is reported before click() returns, so no wait is needed.
    QCOMPARE(m_dialogs->messages(), QStringList{hostNotFoundText});
    QCOMPARE(m_dialogs->asked.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(NewMessage::current(), composer);
    QVERIFY(composer->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(m_host->field("done"), QStringLiteral("N"));
    QVERIFY(m_host->statuses.isEmpty());

    appSettings().smtpHost = m_server->hostSetting();
    QPointer<NewMessage> sending = composer;
    control<QPushButton>(composer, "Send")->click();
    QVERIFY(waitGone(sending));
    QVERIFY(m_server->waitForMessages(1));
    const QJsonObject m = SmtpCheck::parse(m_server->messages().constFirst().file);
    // What the first attempt put into the message stays there, and the second attempt adds to it:
    // two X-Mailer headers and two bodies, but the attachment just once.
    QCOMPARE(SmtpCheck::headerCount(m, "X-Mailer"), 2);
    const QJsonArray parts = m.value("parts").toArray();
    QCOMPARE(parts.size(), 3);
    // Each Send appends a line break to the box. The second attempt's body therefore ends in two
    // and comes first; the first attempt's body, with one, follows it.
    QCOMPARE(SmtpCheck::content(parts.at(0).toObject()), crlf(filled + "\n\n"));
    QCOMPARE(SmtpCheck::content(parts.at(1).toObject()), crlf(filled + "\n"));
    QCOMPARE(parts.at(2).toObject().value("content_type").toString(),
             QStringLiteral("application/x-zip-compressed"));
    QCOMPARE(m_host->field("done"), QStringLiteral("CM"));
}

void TestNewMessage::hostNotFound()
{
    bool skipped = false;
    // The inner process runs init() again with its own database and server and then goes on past
    // this block. QSKIP returns from the function it stands in, so the helper reports through
    // `skipped` and the skip happens here.
    if (ranInIsolatedNetwork("hostNotFound", &skipped)) {
        if (skipped)
            QSKIP("no loopback-only network namespace can be made here");
        return;
    }
    // Only here, where no query can leave the machine, is an unknown name looked up.
    appSettings().smtpHost = QStringLiteral("mail.unknown-partner-host.test:2525");
    NewMessage *composer = NewMessage::openFromMenu(*m_host);
    control<QPushButton>(composer, "Send")->click();
    QCOMPARE(m_dialogs->messages(), QStringList{hostNotFoundText});
    QCOMPARE(NewMessage::current(), composer);
    QCOMPARE(m_host->field("done"), QStringLiteral("N"));
    QVERIFY(!QApplication::overrideCursor());
    // Gives a late close or deletion time to show before the count is checked.
    QTest::qWait(100);
    QCOMPARE(m_host->closed, 0);
}

void TestNewMessage::refusedSendLeavesThePartnerAndTheComposer_data()
{
    QTest::addColumn<QString>("refusal");
    // Compared without regard to case, because only this part of the message depends on the kind
    // of refusal.
    QTest::addColumn<QString>("reason"); // a word of the component's message
    QTest::newRow("port refused") << "port"
                                  << "connect";
    QTest::newRow("recipient refused") << "recipient"
                                       << "550";
}

// Nothing reached the server: the partner keeps its status, the user is told so, and
// the composer stays open with what was typed, to be corrected and sent again.
void TestNewMessage::refusedSendLeavesThePartnerAndTheComposer()
{
    QFETCH(QString, refusal);
    SmtpTestServer::Options options;
    // Refuses recipients that start with "one@", which is the address of partner 1. The connection
    // succeeds, so this row fails later in the SMTP exchange than the port row does.
    options.rejectPrefix = QStringLiteral("one@");
    SmtpTestServer refusing(options);
    QVERIFY(refusing.isRunning());
    // Listening makes the system pick a free port. Its number must be read before close(), after
    // which nothing listens there and a connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    appSettings().smtpHost = refusal == "port" ? QStringLiteral("127.0.0.1:%1").arg(closed.serverPort())
                                               : refusing.hostSetting();
    closed.close();
    // Values that differ from those set in init() and from those a delivery writes, so that a
    // reset would show up as well as a wrong marking.
    m_fixture->exec(QStringLiteral("update links set done = 'P', datechecked = 'as it was' where rowid = 1"));
    QPointer<NewMessage> composer = NewMessage::openFromMenu(*m_host);
    control<QPlainTextEdit>(composer.data(), "txtBody")->setPlainText(QStringLiteral("typed by the user"));
    control<QPushButton>(composer.data(), "Send")->click();
    // These refusals come back over the network after click() has returned, so the dialog has to
    // be waited for.
    QVERIFY(QTest::qWaitFor([&] { return !m_dialogs->messages().isEmpty(); }, 30000));

    QFETCH(QString, reason);
    QCOMPARE(m_dialogs->messages().size(), 1);
    const QString told = m_dialogs->messages().first();
    QVERIFY2(told.contains(reason, Qt::CaseInsensitive), qPrintable(told));
    QVERIFY2(
        told.endsWith(QStringLiteral("The mail was not sent, and the partner's status was not changed.\n"
                                     "Check the mail server: \"SMTP Host:\" under Options, Mail Options.")),
        qPrintable(told));
    QCOMPARE(m_host->field("done"), QStringLiteral("P"));
    QCOMPARE(m_host->field("datechecked"), QStringLiteral("as it was"));
    QVERIFY(m_host->statuses.isEmpty());
    QVERIFY(refusing.messages().isEmpty());
    QCOMPARE(NewMessage::current(), composer.data());
    QVERIFY(composer->isVisible());
    QCOMPARE(composer->sendStage(), NewMessage::SendStage::Idle);
    QVERIFY(control<QPushButton>(composer.data(), "Send")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(m_host->closed, 0);

    // Corrected, it goes out and marks the partner.
    appSettings().smtpHost = m_server->hostSetting();
    control<QPushButton>(composer.data(), "Send")->click();
    QVERIFY(waitGone(composer));
    QVERIFY(m_server->waitForMessages(1));
    // Only the beginning is compared, because Send extends the text in the box.
    QVERIFY(SmtpCheck::content(SmtpCheck::parse(m_server->messages().constFirst().file))
                .startsWith("typed by the user"));
    QCOMPARE(m_host->field("done"), QStringLiteral("CM"));
    // One set of status texts for two attempts: the failed one added none.
    QCOMPARE(m_host->statuses, (QStringList{"Updating Database....", "Mail sent", "Database updated...."}));
}

void TestNewMessage::menuShowsTheOpenComposerUnchanged()
{
    NewMessage *composer = NewMessage::openFromMenu(*m_host);
    QCOMPARE(runState().mailMenuUsed, qint16(1));
    QVERIFY(composer->isVisible());
    QVERIFY(!composer->isModal());
    control<QPlainTextEdit>(composer, "txtBody")->setPlainText(QStringLiteral("edited"));
    // The cursor moves to another partner, yet opening again must return the same window with its
    // recipient and edits.
    m_host->row = 2;
    QCOMPARE(NewMessage::openFromMenu(*m_host), composer);
    QCOMPARE(control<QLineEdit>(composer, "txtTo")->text(), QStringLiteral("one@partner.example"));
    QCOMPARE(bodyOf(composer), QStringLiteral("edited"));
    // Esc is Cancel: the composer closes, and the next opening fills it afresh.
    QTest::keyClick(control<QLineEdit>(composer, "txtTo"), Qt::Key_Escape);
    // The composer stops being current as soon as Escape is handled, with no wait for its
    // destruction. The next opening therefore builds a new one, now for row 2.
    QVERIFY(!NewMessage::current());
    QCOMPARE(m_host->closed, 1);
    QCOMPARE(control<QLineEdit>(NewMessage::openFromMenu(*m_host), "txtTo")->text(),
             QStringLiteral("two@partner.example"));
}

void TestNewMessage::automaticSendingSendsAtOnce_data()
{
    QTest::addColumn<QString>("opening");
    QTest::newRow("menu") << "menu";
    QTest::newRow("prompt") << "prompt";
}

void TestNewMessage::automaticSendingSendsAtOnce()
{
    QFETCH(QString, opening);
    // Set before opening here, because with autoSendEmail the send starts as part of opening and
    // there is no moment in between.
    runState().mailMenuUsed = 0;
    runState().autoSendEmail = 1;
    if (opening == "menu") {
        NewMessage::openFromMenu(*m_host);
    } else {
        // Returns once the composer has sent and closed, and says it was delivered.
        QVERIFY(NewMessage::openModal(*m_host));
        QVERIFY(!NewMessage::current());
    }
    QVERIFY(m_server->waitForMessages(1));
    QVERIFY(QTest::qWaitFor([&] { return !NewMessage::current(); }, 30000));
    QCOMPARE(m_server->messages().size(), 1);
    QCOMPARE(m_host->field("done"), QStringLiteral("CM"));
    const QJsonObject m = SmtpCheck::parse(m_server->messages().constFirst().file);
    // "&Send mail" itself counts as having used the menu: no tagline.
    const QString extension = opening == "menu" ? QStringLiteral("\n") : tagline;
    QCOMPARE(SmtpCheck::content(m), asSent(header + "\r\n\r\n\r\n" + footer + extension));
}

void TestNewMessage::cancelOfModalComposerClosesPrompt()
{
    bool checked = false;
    QTimer poll;
    // openModal() does not return until the composer has closed, so the click has to come from a
    // timer that fires in the event loop running inside that call.
    connect(&poll, &QTimer::timeout, this, [&] {
        NewMessage *composer = NewMessage::current();
        if (!composer || !composer->isVisible())
            return; // still in the fill step
        // Stopped before the click, so the timer cannot fire again for a composer that is closing.
        poll.stop();
        checked = composer->isModal();
        control<QPushButton>(composer, "Cancel")->click();
    });
    poll.start(10);
    QVERIFY(!NewMessage::openModal(*m_host));
    // Also proves that the timer found a visible composer, since `checked` starts out false.
    QVERIFY(checked);
    QVERIFY(!NewMessage::current());
    QCOMPARE(m_host->closed, 1);
    QCOMPARE(m_host->field("done"), QStringLiteral("N"));
}

void TestNewMessage::marksThePartnerItWasWrittenFor()
{
    runState().autoSendEmail = 1;
    QPointer<NewMessage> composer = NewMessage::openFromMenu(*m_host);
    m_host->row = 2; // the batch run moves on while the message is in transit
    QVERIFY(waitGone(composer));
    // The partner is fixed before the cursor moves. Marking whatever row is current at delivery
    // would put "CM" on partner 2.
    QCOMPARE(m_host->field("done", 1), QStringLiteral("CM"));
    QCOMPARE(m_host->field("done", 2), QStringLiteral("N"));
}

// A composer discarded while it sends (an automatic notification replaces it) still
// delivers its message and marks its partner once the server has it, telling no one.
void TestNewMessage::discardedComposerStillDelivers()
{
    runState().autoSendEmail = 1;
    QPointer<NewMessage> first = NewMessage::openFromMenu(*m_host);
    // The send must be under way before the discard, otherwise there would be nothing left to
    // deliver.
    QCOMPARE(first->sendStage(), NewMessage::SendStage::Connecting);
    m_host->row = 2;
    NewMessage::discard();
    // discard() has given up the first composer, so this opens a new one for partner 2, which also
    // sends at once.
    QPointer<NewMessage> second = NewMessage::openFromMenu(*m_host);
    QVERIFY(first != second);
    QVERIFY(m_server->waitForMessages(2));
    QVERIFY(waitGone(second));
    QVERIFY(first.isNull());
    QStringList to;
    for (const SmtpTestServer::Received &got : m_server->messages())
        to << got.recipients;
    // The two deliveries run side by side and may arrive in either order.
    to.sort();
    QCOMPARE(to, (QStringList{"one@partner.example", "two@partner.example"}));
    // The first message has no window to wait for, and its marking may come after the second
    // composer has gone, so this comparison is retried.
    QTRY_COMPARE(m_host->field("done", 1), QStringLiteral("CM"));
    QCOMPARE(m_host->field("done", 2), QStringLiteral("CM"));
    // The discarded composer closed once and showed nothing of its send.
    QCOMPARE(m_host->closed, 2);
    QCOMPARE(m_host->statuses.count(QStringLiteral("Mail sent")), 1);
    // Both sends set a busy cursor, and the discarded one must give its own back too.
    QVERIFY(!QApplication::overrideCursor());
}

// Supplies main() with an application object and the command line handling that lets a single test
// function be run by name. The class is declared in a .cpp file, so the generated meta-object code
// has to be included after it.
QTEST_MAIN(TestNewMessage)
#include "test_newmessage.moc"
