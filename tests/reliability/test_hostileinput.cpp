/*
 * Feeds damaged, oversized and oddly typed data to the running program, then checks what the
 * windows show, what the table rows hold and which bytes are left on disk. The tests that start
 * the main window follow one order: stored files and rows first, then the scripted dialog answers,
 * then the window, because the start already reads the data and may open dialogs. partnerRows
 * turns the links table into strings, so a snapshot from before an action can be compared with one
 * from after it. The page test goes through the fetcher alone first and then through the window
 * with the same address. The last two tests mount over the application folder, and have to close
 * the window and the database before they unmount or read the folder again.
 */
#include "base/runstate.h"
#include "fetch/codematch.h"
#include "fetch/inet.h"
#include "fetch/pagetext.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "ui/exacttextedit.h"
#include "ui/recordnavigator.h"
#include "settings/appsettings.h"
#include "settings/connectionoptionsform.h"
#include "settings/settingsio.h"
#include "editor/frmlinks.h"
#include "log/checklog.h"
#include "mail/newmessage.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "localhttpserver.h"
#include "privatemounts.h"
#include "scripteddialogs.h"
#include "smtpcheck.h"
#include "smtptestserver.h"
#include "startedwindow.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

// Bad input from every side the program reads: settings files, database rows, typed
// mail fields and file names, partner pages, and an application folder that cannot be
// written or is full. Whatever comes in, the program keeps working, tells the user in
// its own words, and loses nothing it had stored.
namespace {

const QByteArray twelveLines = "pop.example.invalid\r\nuser\r\n\r\nsmtp.example.invalid\r\n"
                               "webmaster@example.com\r\nWeb Master\r\n 60 \r\n 1 \r\n 0 \r\n"
                               " 1 \r\n 0 \r\n 1 \r\n";

// A literal's bytes, NULs included.
template<size_t size> QByteArray bytesOf(const char (&text)[size])
{
    // size counts the NUL that ends the literal, so one is taken off. Passing the length is what
    // keeps inner NULs: without it QByteArray would stop at the first one.
    return QByteArray(text, size - 1);
}

// Takes the text by value because replace works in place; the caller's constant keeps its CR LF
// line ends.
QByteArray withLineEnds(QByteArray text, const char *lineEnd)
{
    return text.replace("\r\n", lineEnd);
}

// Answers the Connection Options dialog with OK whenever it shows, and counts it.
class FirstRunAnswer
{
public:
    // Has to exist before startMainWindow is called. The dialog is open while that call is still
    // running, so the test cannot click it itself; the timer fires in the event loop that runs
    // meanwhile.
    FirstRunAnswer()
    {
        m_poll.setInterval(10);
        // The lambda holds this without a context object. That holds up because the sender is a
        // member: the connection ends together with the object.
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *form = qobject_cast<ConnectionOptionsForm *>(widget);
                // The property marks a form that has had its click. The timer may fire again
                // before the form is hidden, and the same dialog would then count twice. A form
                // without the property reads as false, so a second dialog is counted and makes the
                // test fail.
                if (form && form->isVisible() && !form->property("answered").toBool()) {
                    // Set before the click, since handling the click may run events and with them
                    // this timer.
                    form->setProperty("answered", true);
                    ++shown;
                    QTest::mouseClick(form->Ok, Qt::LeftButton);
                }
            }
        });
        m_poll.start();
    }
    // Number of separate dialogs answered so far; settingsFiles expects exactly 0 or 1.
    int shown = 0;

private:
    QTimer m_poll;
};

// Gives one string for each partner, its six fields joined by bars. A null field is written as
// <null>, so a null that turned into an empty string shows up as a difference.
QStringList partnerRows(const AppFixture &app)
{
    QStringList out;
    // The order by rowid keeps a partner at the same index between two calls; the comparisons with
    // first() and mid() rely on it.
    for (const QVariantMap &row : app.rows("select * from links order by rowid")) {
        QStringList fields;
        for (const char *name : {"page", "email", "name", "code", "done", "datechecked"})
            fields << (row.value(name).isNull() ? QStringLiteral("<null>") : row.value(name).toString());
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// A test's mount goes before its folder does, also when the test fails.
struct UnmountLater
{
    QString folder;
    // Declared after the AppFixture in the tests, so it is destroyed before it. In readOnlyFolder
    // it runs a second time after the test's own unmount, and its result is not looked at.
    ~UnmountLater() { PrivateMounts::unmount(folder); }
};

// Gives three partners with the same code and done at N, so the window's caption reads 1/3 and a
// later mark differs from the start. The update has no where clause and would also change rows
// that were there before.
void addThreePartners(const AppFixture &app)
{
    app.addPartners(3);
    app.exec("update links set code = '<a href=\"http://our.example/\">us</a>', done = 'N'");
}

}

// QtTest runs a slot once for each row that the slot of the same name with _data adds, and calls
// that _data slot first. The slots without one run once.
class TestHostileInput : public WindowTest
{
    Q_OBJECT

private slots:

    // Settings files: a file that can be read starts the program with its values;
    // one that cannot shows the first-run dialog, after which the program runs.
    void settingsFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("firstRunDialog");
        // A null string, as opposed to an empty one, means that the host is not compared.
        QTest::addColumn<QString>("popHost");
        QTest::addColumn<int>("timeout");

        const auto row
            = [](const char *name, const QByteArray &file, bool dialog, const char *host, int timeout) {
                  QTest::newRow(name) << file << dialog << QString::fromUtf8(host) << timeout;
              };
        // Host expected after a refused file. The first-run dialog is answered with OK as it
        // stands, and the new settings file must then begin with this host.
        const char *const placeholder = "pop.mail.example.invalid";
        const char *const host = "pop.example.invalid";
        // Control characters and bytes above 0x7f, but no line end and no digit.
        QByteArray binary;
        for (int i = 0; i < 1024; ++i) {
            const int byte = (i * 37) % 160;
            // 37 and 160 have no common factor, so the remainders run through all of 0 to 159.
            // Those below 32 stay control characters, with CR and LF turned into NUL; the others
            // move to 0x80 to 0xff. For i = 1 the remainder is 37, which gives 0x85. No byte from
            // 0x20 to 0x7f can come out, hence no digit.
            binary += byte < 32 ? char(byte == '\r' || byte == '\n' ? 0 : byte) : char(0x80 + byte - 32);
        }
        QByteArray binaryLines;
        // Twelve slices of 80 bytes use 960 of the 1024, so none of them is cut short.
        for (int line = 0; line < 12; ++line)
            binaryLines += binary.mid(line * 80, 80) + "\r\n";
        const QByteArray bigLine(20 * 1024 * 1024, 'x');

        row("empty", "", true, placeholder, 0);
        row("binary, no line end", binary, true, placeholder, 0);
        // Added without the helper so that the host can be a null string. Twelve lines are enough
        // for the file to be accepted, and a timeout line without digits is expected to read as 0.
        QTest::newRow("binary in twelve lines") << binaryLines << false << QString() << 0;
        // What follows the twelfth line must not matter, whatever its size; the rows with 13 and
        // 20 lines check the same with little data.
        row("huge: twelve lines and 20 MB more", twelveLines + bigLine, false, host, 60);
        row("huge: 20 MB in one line", bigLine, true, placeholder, 0);
        row("11 lines", twelveLines.left(twelveLines.lastIndexOf(" 1 \r\n")), true, placeholder, 60);
        row("12 lines", twelveLines, false, host, 60);
        row("12 lines, the last without line end", twelveLines.chopped(2), false, host, 60);
        row("13 lines", twelveLines + " 0 \r\n", false, host, 60);
        row("20 lines", twelveLines + QByteArray("more\r\n").repeated(8), false, host, 60);
        // 40000 lies above 32767, the top of the signed 16-bit range, and the file is refused. The
        // row with -32768 below has the lowest value in that range and is accepted. The copy is
        // needed because replace changes the array it is called on.
        row("timeout 40000", QByteArray(twelveLines).replace(" 60 ", " 40000 "), true, placeholder, 0);
        row("option -32769", QByteArray(twelveLines).replace(" 0 \r\n 1 \r\n 0", " -32769 \r\n 1 \r\n 0"),
            true, placeholder, 60);
        row("timeout of 30 digits", QByteArray(twelveLines).replace(" 60 ", QByteArray(30, '9')), true,
            placeholder, 0);
        row("timeout -32768", QByteArray(twelveLines).replace(" 60 ", "-32768"), false, host, -32768);
        row("CR only", withLineEnds(twelveLines, "\r"), false, host, 60);
        row("LF only", withLineEnds(twelveLines, "\n"), false, host, 60);
        // The length 5 covers p, o, p, the NUL and x. The NUL has to come through as a character
        // of the host and must not end the value.
        QTest::newRow("NUL in a value")
            << QByteArray(twelveLines).replace("pop.example", QByteArray("pop\0x", 5)) << false
            << QStringLiteral("pop") + QChar(0) + "x.invalid" << 60;
    }
    // Writes the bytes as the settings file, starts the program on them and compares the settings
    // in memory, the number of dialogs and the file afterwards. The caption 1/3 shows that the
    // partners were loaded in either case.
    void settingsFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, firstRunDialog);
        QFETCH(QString, popHost);
        QFETCH(int, timeout);
        AppFixture app;
        addThreePartners(app);
        app.writeFile("quillox.ini", file);
        ScriptedDialogs dialogs;
        // Created before the window, since the dialog already opens during the start.
        FirstRunAnswer answer;
        auto window = startMainWindow();
        QVERIFY(window);
        QCOMPARE(answer.shown, firstRunDialog ? 1 : 0);
        // An empty host would still be compared; only the null one from the binary row is passed
        // over.
        if (!popHost.isNull())
            QCOMPARE(appSettings().popHost, popHost);
        QCOMPARE(int(appSettings().connectionTimeout), timeout);
        QCOMPARE(window->Data1->caption(), QStringLiteral("Record: 1/3"));
        if (!firstRunDialog)
            QCOMPARE(app.readFile("quillox.ini"), file); // a read never rewrites the file
        else
            QVERIFY(app.readFile("quillox.ini").startsWith("pop.mail.example.invalid\r\n"));
    }

    // Rows without any value, and with values that are not text, show as empty or as
    // their text; marking such a row changes only the fields of the mark.
    void databaseRowsWithoutValues()
    {
        // Uses three rows: one without values, one with numbers and blobs, and an ordinary one.
        // The first is later marked, the other two must not change.
        AppFixture app;
        app.exec("delete from mail");
        app.exec("insert into mail (header, footer) values (null, null)");
        app.addPartner({});
        // SQLite lets a column hold values of other types than the declared one. The row therefore
        // has numbers in text fields and blobs with NUL bytes, which have to be shown without
        // stopping the program.
        app.exec("insert into links (page, email, name, code, done, datechecked) "
                 "values (12345, x'00ff41', 1.5, x'3c613e00', 7, null)");
        app.addPartner({{"page", "http://127.0.0.1/third.html"}, {"email", "third@example.com"}});
        app.writeDefaultSettings();
        // Set beforehand so that the empty header checked below proves that the start replaced it
        // with the null from the mail table. Without it an untouched value would pass too.
        runState().mailHeader = QStringLiteral("stale");
        ScriptedDialogs dialogs;
        auto window = startMainWindow();
        QVERIFY(window);
        QCOMPARE(window->Data1->caption(), QStringLiteral("Record: 1/3"));
        for (QLabel *label : {window->text3, window->text4, window->text5})
            QCOMPARE(label->text(), QString());
        QCOMPARE(window->Text2->exactText(), QString());
        QCOMPARE(runState().mailHeader, QString());
        QCOMPARE(runState().mailFooter, QString());

        // Taken after the start, so the comparison further down covers the browsing alone.
        const QStringList before = partnerRows(app);
        window->partners->moveNext();
        QCOMPARE(window->text3->text(), QStringLiteral("12345"));
        window->partners->moveNext();
        QCOMPARE(window->text3->text(), QStringLiteral("http://127.0.0.1/third.html"));
        // Goes back to the row without values, because markPartner works on the current partner
        // and the first row is the one checked afterwards.
        window->partners->moveFirst();
        QCOMPARE(partnerRows(app), before); // browsing writes nothing back

        // A fixed clock makes the stored stamp predictable. With the separator " ; " passed to
        // markPartner, it becomes 03-14-2001 ; 10:22:05.
        setClock([] { return QDateTime(QDate(2001, 3, 14), QTime(10, 22, 5)); });
        QVERIFY(window->markPartner(QStringLiteral("CC"), QStringLiteral(" ; ")));
        QTRY_COMPARE(window->rtf->text(), QStringLiteral("Database updated...."));
        // The four fields outside the mark must still be null, not empty strings; partnerRows
        // keeps the two apart.
        QCOMPARE(partnerRows(app).first(),
                 QStringLiteral("<null>|<null>|<null>|<null>|CC|03-14-2001 ; 10:22:05"));
        QCOMPARE(partnerRows(app).mid(1), before.mid(1));
        QCOMPARE(dialogs.messagesBesideTheStore(), QStringList());
    }

    // Typed mail fields, the sender's name and attached file names with line breaks and
    // quotes: one message goes out, to the typed recipients only, with no header line
    // of their making.
    void mailFields_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("senderName");
        QTest::addColumn<QString>("fileName");
        // Addresses the server must have been given, those from To before those from Cc.
        QTest::addColumn<QStringList>("recipients");
        // CR and LF each become one blank. In the first row the single line break therefore leaves
        // two blanks and the double one four: "Links  X-Evil: 2    body".
        QTest::addColumn<QString>("sentSubject");
        QTest::addColumn<QString>("sentFileName");

        const auto row = [](const char *name, const char *to, const char *cc, const char *subject,
                            const char *senderName, const char *fileName, const QStringList &recipients,
                            const char *sentSubject, const char *sentFileName) {
            QTest::newRow(name) << QString::fromUtf8(to) << QString::fromUtf8(cc)
                                << QString::fromUtf8(subject) << QString::fromUtf8(senderName)
                                << QString::fromUtf8(fileName) << recipients << QString::fromUtf8(sentSubject)
                                << QString::fromUtf8(sentFileName);
        };
        // A line break counts as a blank: what follows it in To is more of the list,
        // as if typed on the same line, and never a header line.
        row("line breaks in To and Subject", "one@partner.example\r\nX-Evil: 1", "",
            "Links\r\nX-Evil: 2\r\n\r\nbody", "Web Master", "", {"one@partner.example", "1"},
            "Links  X-Evil: 2    body", "");
        // The comma inside the quoted name must not split the Cc entry in two, and the line feed
        // in the sender's name must not start a header.
        row("quotes and a line feed in the sender name", "one@partner.example",
            "\"Two, Inc\" <two@partner.example>", "Links", "Web \"Master\"\nX-Evil: 3", "",
            {"one@partner.example", "two@partner.example"}, "Links", "");
        // The file really exists under this name, line break included. In the message the quotes
        // stay and the CR LF turns into two blanks.
        row("file name with CR, LF and quotes", "one@partner.example", "", "Links", "Web Master",
            "links \"2001\"\r\nX-Evil: 4.zip", {"one@partner.example"}, "Links",
            "links \"2001\"  X-Evil: 4.zip");
    }
    void mailFields()
    {
        QFETCH(QString, to);
        QFETCH(QString, cc);
        QFETCH(QString, subject);
        QFETCH(QString, senderName);
        QFETCH(QString, fileName);
        AppFixture app;
        addThreePartners(app);
        // Started before the settings are written, because hostSetting supplies the SMTP host they
        // need.
        SmtpTestServer server;
        QVERIFY(server.isRunning());
        AppSettings settings;
        settings.smtpHost = server.hostSetting();
        settings.senderEmail = QStringLiteral("webmaster@mysite.example");
        settings.senderName = senderName;
        settings.connectionTimeout = 30;
        app.writeSettings(settings);
        ScriptedDialogs dialogs;
        auto window = startMainWindow();
        QVERIFY(window);
        // Set again after the start, so that the name in use has its quotes and line feed whatever
        // the line-based file made of them.
        appSettings().senderName = senderName; // as the Options dialog may set it
        // An empty name means a message without attachment. Otherwise the path is queued here as
        // the answer to the file dialog that Command1 opens.
        if (!fileName.isEmpty()) {
            app.writeFile(fileName, "zip bytes");
            dialogs.fileNames << app.path(fileName);
        }

        window->mnusend->trigger();
        NewMessage *composer = NewMessage::current();
        QVERIFY(composer);
        composer->findChild<QLineEdit *>("txtTo")->setText(to);
        composer->findChild<QLineEdit *>("txtCC")->setText(cc);
        composer->findChild<QLineEdit *>("txtSubject")->setText(subject);
        if (!fileName.isEmpty())
            composer->findChild<QPushButton *>("Command1")->click();
        composer->findChild<QPushButton *>("Send")->click();
        QVERIFY(server.waitForMessages(1));
        // The server has the message before the composer is finished with it. Waiting until the
        // composer is gone lets the later check of the done field see the final state; the
        // composer pointer must not be used after this.
        QVERIFY(QTest::qWaitFor([] { return NewMessage::current() == nullptr; }, 20000));

        QFETCH(QStringList, recipients);
        QFETCH(QString, sentSubject);
        QFETCH(QString, sentFileName);
        const SmtpTestServer::Received got = server.messages().constFirst();
        // These come from the server's own record and not from the parsed headers, so an extra
        // recipient would show even if no header named it.
        QCOMPARE(got.recipients, recipients);
        const QJsonObject m = SmtpCheck::parse(got.file);
        QVERIFY(m.value("defects").toArray().isEmpty());
        QCOMPARE(SmtpCheck::headerCount(m, "X-Evil"), 0);
        QCOMPARE(SmtpCheck::headerCount(m, "Subject"), 1);
        QCOMPARE(SmtpCheck::headerCount(m, "From"), 1);
        QCOMPARE(SmtpCheck::header(m, "Subject", true), sentSubject);
        // Only the end is compared, because the name before the address differs from row to row.
        QVERIFY(SmtpCheck::header(m, "From", true).endsWith("<webmaster@mysite.example>"));
        const QJsonArray parts = m.value("parts").toArray();
        // A message without attachment has no parts. With one there are two, and the file is the
        // second, hence index 1 below.
        QCOMPARE(parts.size(), fileName.isEmpty() ? 0 : 2);
        if (!fileName.isEmpty()) {
            const QJsonObject file = parts.at(1).toObject();
            QCOMPARE(SmtpCheck::headerCount(file, "X-Evil"), 0);
            QCOMPARE(file.value("filename").toString(), sentFileName);
            QCOMPARE(SmtpCheck::content(file), QByteArray("zip bytes"));
        }
        // Sending marks the partner that was current, here the first one, with CM in place of N.
        QCOMPARE(app.rows("select done from links").first().value("done").toString(), QStringLiteral("CM"));
    }

    // Partner pages: whatever the bytes, the page comes out as text in which the code
    // is found; a page above the size cut fails like any failed request.
    void partnerPages_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("complete");

        const QByteArray code = "<a href=\"http://our.example/\">us</a>";
        // The fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator random(8);
        QByteArray binary;
        for (int i = 0; i < 64 * 1024; ++i)
            binary += char(random.bounded(256));
        QTest::newRow("binary") << binary + code + binary << QByteArray("application/octet-stream") << true;
        // The lengths keep the NULs: six characters and two NULs make 8, and so do one NUL and the
        // seven characters of the closing tag.
        QTest::newRow("NUL bytes") << QByteArray("<html>\0\0", 8) + code + QByteArray("\0</html>", 8)
                                   << QByteArray("text/html") << true;
        // These bytes break UTF-8 in several ways: ff and fe never occur in it, c3 lacks its
        // second byte, ed a0 80 encodes a surrogate, and f8 is no valid start. The code between
        // them must still be found.
        QTest::newRow("invalid UTF-8 declared UTF-8") << "<p>\xff\xfe\xc3(\xed\xa0\x80" + code + "\xf8"
                                                      << QByteArray("text/html; charset=utf-8") << true;
        // In Shift_JIS 0x93 starts a two-byte character, so a decoder may take the next byte along
        // with it. The blanks after it keep the first character of the code from being swallowed.
        QTest::newRow("wrong charset declared")
            << "<p>M\xfcller \x93  " + code << QByteArray("text/html; charset=shift_jis") << true;
        QTest::newRow("unknown charset declared")
            << "<p>M\xfcller " + code << QByteArray("text/html; charset=x-no-such-set") << true;
        QTest::newRow("one line of 5 MB")
            << QByteArray(5 * 1024 * 1024, 'a') + code << QByteArray("text/html") << true;
        // One byte more than 16 MiB, 16777217 in all, stands before the code, so the limit is
        // passed before the code is reached.
        QTest::newRow("above the 16 MiB cut")
            << QByteArray(16 * 1024 * 1024 + 1, 'a') + code << QByteArray("text/html") << false;
    }
    // Fetches the page twice: first with Inet alone, to check states and chunks, then through the
    // main window, to check the mark and the text shown. Both use the same local server.
    void partnerPages()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, complete);
        QTemporaryDir root;
        QFile page(root.filePath("page.html"));
        QVERIFY(page.open(QIODevice::WriteOnly) && page.write(body) == body.size());
        page.close();
        // The server takes the content type of a page from a file beside it with .type added to
        // the name.
        QFile type(root.filePath("page.html.type"));
        QVERIFY(type.open(QIODevice::WriteOnly) && type.write(contentType) == contentType.size());
        type.close();
        LocalHttpServer server;
        server.setFileRoot(root.path());
        QVERIFY2(server.start(), qPrintable(server.error()));

        Inet inet;
        inet.setRequestTimeout(60);
        // Collects only the two states that end a request. Comparing the whole list also catches a
        // request that ends twice or reports both an error and a completion.
        QList<int> ends;
        // Connected before Execute, so that no state change is missed.
        connect(&inet, &Inet::StateChanged, this, [&ends](int state) {
            if (state == Inet::Error || state == Inet::ResponseCompleted)
                ends << state;
        });
        inet.Execute(server.url("/files/page.html"));
        QVERIFY(QTest::qWaitFor([&] { return !ends.isEmpty(); }, 60000));
        QCOMPARE(ends, QList<int>{complete ? Inet::ResponseCompleted : Inet::Error});
        const QString decoded = complete ? decodePageText(body, contentType) : QString();
        if (complete) {
            QString text;
            // An empty chunk marks the end of the page. No chunk may be longer than asked for, and
            // the joined chunks must equal the page decoded in one go, so nothing is lost or
            // doubled where two chunks meet.
            for (QString chunk = inet.GetChunk(8192); !chunk.isEmpty(); chunk = inet.GetChunk(8192)) {
                QVERIFY(chunk.size() <= 8192);
                text += chunk;
            }
            QCOMPARE(text, decoded);
            // The code is given in other letter case than on the page, so the search has to ignore
            // case. A negative result means not found.
            QVERIFY(findCode(text, QStringLiteral("<A HREF=\"http://our.example/\">US</A>")) >= 0);
        } else {
            QVERIFY2(inet.responseInfo().contains("16 MiB"), qPrintable(inet.responseInfo()));
        }

        // The main window's fetch with Auto-Check Links: found, or pending when the
        // page could not be had.
        resetRunState();
        // The settings are shared by the whole program. They are put back first and then set
        // directly below, so nothing from an earlier row carries over into the window.
        resetAppSettings();
        AppFixture app;
        app.addPartner({{"page", server.url("/files/page.html")},
                        {"email", "partner@example.org"},
                        {"code", "<a href=\"http://our.example/\">us</a>"},
                        {"done", "N"}});
        appSettings().connectionTimeout = 60;
        appSettings().logFoundLinks = appSettings().logUnfoundLinks = 1;
        CheckingWindow w(app);
        w->Check1->setChecked(true);
        w->Check3->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForFetch(60000));
        // value(0) yields an empty map if there is no row, so a lost partner fails the comparison
        // below and does not crash the test.
        const QString done = app.rows("select done from links").value(0).value("done").toString();
        // CC stands for a code that was found. A page that could not be had gives P, so the
        // partner is not judged on a page nobody saw.
        QCOMPARE(done, complete ? QStringLiteral("CC") : QStringLiteral("P"));
        if (complete)
            QCOMPARE(w->text1->exactText(), decoded);
        else
            QVERIFY(w.statuses.contains(QStringLiteral("URL not found!")));
        QVERIFY(w.dialogs.messages().isEmpty());
    }

    // Import files: every pair of lines becomes a partner, whatever the lines hold; the
    // partners already stored stay as they were.
    void importFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("lastPage");
        QTest::addColumn<QString>("lastEmail");

        QByteArray many;
        // Two lines for each partner, page and then address: 100,000 rounds make the 200,000 lines
        // of the row's name.
        for (int i = 1; i <= 100000; ++i)
            many += "http://127.0.0.1/i" + QByteArray::number(i) + ".html\r\ni" + QByteArray::number(i)
                + "@example.com\r\n";
        // The NULs must end up in the stored page and address, neither ending the text nor
        // dropping out.
        QTest::newRow("NUL bytes") << bytesOf("http://127.0.0.1/\0a.html\r\n\0\0@example.com\r\n") << 1
                                   << QStringLiteral("http://127.0.0.1/") + QChar(0) + "a.html"
                                   << QString(QChar(0)) + QChar(0) + "@example.com";
        QTest::newRow("200,000 lines") << many << 100000 << "http://127.0.0.1/i100000.html"
                                       << "i100000@example.com";
        // A lone CR ends a line too, and the one at the end of the file must not start a further,
        // empty partner.
        QTest::newRow("final CR") << QByteArray("http://127.0.0.1/f.html\rf@example.com\r") << 1
                                  << "http://127.0.0.1/f.html"
                                  << "f@example.com";
        // The bytes are read as in Windows-1252, where 0x80 is the euro sign. 0x81, 0x8d and 0x90
        // have no character there and come out as the code points of the same number.
        QTest::newRow("binary") << bytesOf("\x01\xff\x80\x00\x7f\r\n\x81\x8d\x90") << 1
                                << QStringLiteral("\u0001\u00ff\u20ac") + QChar(0) + "\u007f"
                                << QStringLiteral("\u0081\u008d\u0090");
    }
    // Imports through the editor's menu, with the file dialog answered from the queue. The stored
    // partners must come first and unchanged, followed by exactly the expected number of new ones.
    void importFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, added);
        AppFixture app;
        addThreePartners(app);
        app.writeDefaultSettings();
        app.writeFile("partners.txt", file);
        const QStringList before = partnerRows(app);
        ScriptedDialogs dialogs;
        dialogs.fileNames << app.path("partners.txt");
        auto window = startMainWindow();
        QVERIFY(window);
        frmlinks *editor = frmlinks::showEditor();
        QVERIFY(editor);
        editor->mnuImport->trigger();
        QCOMPARE(dialogs.messagesBesideTheStore(), QStringList{"Ready importing links!"});
        const QStringList after = partnerRows(app);
        QCOMPARE(after.size(), before.size() + added);
        QCOMPARE(after.mid(0, before.size()), before);
        QFETCH(QString, lastPage);
        QFETCH(QString, lastEmail);
        // The highest rowid is the partner imported last, which shows that the file was read to
        // its end.
        const QList<QVariantMap> last = app.rows("select page, email from links order by rowid desc limit 1");
        QCOMPARE(last.value(0).value("page").toString(), lastPage);
        QCOMPARE(last.value(0).value("email").toString(), lastEmail);
        // The editor stands on the first partner imported, whose code is to be filled in.
        const QList<QVariantMap> first
            = app.rows("select page from links order by rowid limit 1 offset ?", {int(before.size())});
        // The offset skips the three partners from before, so this is the first new row. The field
        // shows at most 150 characters, hence the cut.
        QCOMPARE(editor->lineField(0)->text(), first.value(0).value("page").toString().left(150));
    }

    // Search texts are values, never query text: quotes, brackets, comment marks and
    // statement ends find the partners whose name holds them, and the table stays.
    void searchTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // The search text also serves as the name of the test row.
        const auto row = [](const char *text, const QStringList &found) {
            QTest::newRow(text) << QString::fromUtf8(text) << found;
        };
        row("'", {"O'Brien"});
        row("\"", {"Say \"hi\""});
        // A bracket on its own is an ordinary character; only a closed pair, as in [0-9] below,
        // stands for a set of characters.
        row("[", {"[brackets]"});
        row("]", {"[brackets]"});
        row("--", {"a--b"});
        row(";", {"x;y"});
        // The percent sign and the underscore in the next row are wildcards in an SQL LIKE, but
        // here they must find only themselves.
        row("%", {"100%"});
        row("_", {"under_score"});
        // Finds nothing, as no name holds this text. The comparison of the whole table in
        // searchTexts shows that it was not run as a statement.
        row("'; drop table links; --", {});
        row("' or '1'='1", {});
        // Stands for one digit, and 100% is the only name that has any.
        row("#", {"100%"});
        // Stands for any one character, so it finds the eight partners with a name but not the
        // nameless one. The star gives the same result, although it could also match nothing at
        // all.
        row("?",
            {"O'Brien", "Say \"hi\"", "[brackets]", "a--b", "x;y", "100%", "under_score", "M\u00fcller"});
        row("*",
            {"O'Brien", "Say \"hi\"", "[brackets]", "a--b", "x;y", "100%", "under_score", "M\u00fcller"});
        row("[0-9]", {"100%"});
        // Upper and lower case count as equal beyond ASCII too: the capital umlaut finds the small
        // one.
        row("M\u00dcLLER", {"M\u00fcller"});
    }
    void searchTexts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        AppFixture app;
        for (const char *name :
             {"O'Brien", "Say \"hi\"", "[brackets]", "a--b", "x;y", "100%", "under_score", "M\u00fcller"})
            app.addPartner({{"page", "http://127.0.0.1/p.html"}, {"name", QString::fromUtf8(name)}});
        // A partner with a null name, which no search on the name may bring up, not even the star.
        app.addPartner({{"page", "http://127.0.0.1/nameless.html"}});
        app.writeDefaultSettings();
        const QStringList before = partnerRows(app);
        ScriptedDialogs dialogs;
        auto window = startMainWindow();
        QVERIFY(window);
        frmlinks *editor = frmlinks::showEditor();
        QVERIFY(editor);
        editor->Combo1->setEditText(QStringLiteral("Name"));
        editor->Text2->setText(text);
        editor->Command3->click();
        QCOMPARE(dialogs.messagesBesideTheStore(), QStringList());
        QStringList names;
        // After the search the editor's cursor holds only the partners found. They are read in its
        // order, so the expected lists have to follow the order in which the names were added.
        Cursor *cursor = editor->datPrimaryRS;
        for (int i = 0; i < cursor->count(); ++i) {
            cursor->moveTo(i);
            names << cursor->field(QStringLiteral("name"));
        }
        QCOMPARE(names, found);
        QCOMPARE(partnerRows(app), before);
    }

    // A folder that nothing can be written to: the partners still show, and every
    // write fails with the reason, telling the user where the program would.
    void readOnlyFolder()
    {
        // A true result means that nothing is left to do in this run of the slot. The argument is
        // the slot's own name and has to change with it.
        if (PrivateMounts::runOutside("readOnlyFolder"))
            return;
        AppFixture app;
        addThreePartners(app);
        app.writeDefaultSettings();
        app.writeFile("quillox.log", "earlier entry\r\n");
        // The rows and the settings are noted before the folder becomes read-only, for comparison
        // after the unmount.
        const QStringList partners = partnerRows(app);
        const QByteArray settings = app.readFile("quillox.ini");
        QString error;
        QVERIFY2(PrivateMounts::makeReadOnly(app.folder(), &error), qPrintable(error));
        // Created only once the mount has succeeded; from here on each early return of a failed
        // check still unmounts.
        const UnmountLater unmountLater{app.folder()};
        {
            ScriptedDialogs dialogs;
            auto window = startMainWindow();
            QVERIFY(window);
            QCOMPARE(window->Data1->caption(), QStringLiteral("Record: 1/3"));
            QCOMPARE(window->text3->text(), QStringLiteral("http://127.0.0.1/p1.html"));
            window->partners->moveNext();
            QCOMPARE(window->text4->text(), QStringLiteral("p2@example.com"));

            QVERIFY(!window->markPartner(QStringLiteral("CC"), QStringLiteral(" ; ")));
            // The status line shows the latest text within a moment.
            QTRY_VERIFY2(window->rtf->text().contains("readonly", Qt::CaseInsensitive),
                         qPrintable(window->rtf->text()));

            // The failed mark was told in the status line and the failed save is told in a message
            // box, so exactly one message is expected below.
            QVERIFY(!saveSettingsTellingFailure(window.get(), {}));
            const QStringList messages = dialogs.messagesBesideTheStore();
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith("The settings could not be saved to"),
                     qPrintable(messages.first()));

            // A run state of the test's own with one pending event, so that there is something to
            // write to the log and the shared state stays out of it.
            RunState run;
            run.pendingFound = 1;
            QVERIFY(
                !writeCheckLogAndClearEvents(run, appSettings(), window->text3->text(), window->text4->text(),
                                             [&window](const QString &text) { window->setStatus(text); }));
            QTRY_COMPARE(window->rtf->text(), QStringLiteral("Writing status to log file"));
            // The window goes first and then the database connections, as a file still open in the
            // folder could keep it from being unmounted.
            window.reset();
            LinkDatabase::closeAll();
        }
        // Unmounted here and not only by the destructor, so that the comparisons below read the
        // folder itself.
        QVERIFY(PrivateMounts::unmount(app.folder()));
        QCOMPARE(partnerRows(app), partners);
        QCOMPARE(app.readFile("quillox.ini"), settings);
        QCOMPARE(app.readFile("quillox.log"), QByteArray("earlier entry\r\n"));
    }

    // A full disk: the mark, the log entry and the settings save fail with their
    // messages, what was stored stays whole, and once there is room again the program
    // goes on where it was.
    void fullDisk()
    {
        if (PrivateMounts::runOutside("fullDisk"))
            return;
        AppFixture app;
        addThreePartners(app);
        app.writeDefaultSettings();
        // A whole page, so that the entry needs room of its own.
        app.writeFile("quillox.log", QByteArray("earlier entry\r\n").repeated(256));
        // Mounting hides what the folder holds. The files are kept in memory and written back into
        // the new, empty file system, whose size is 512 KiB.
        QHash<QString, QByteArray> files;
        for (const QString &name : QDir(app.folder()).entryList(QDir::Files))
            files.insert(name, app.readFile(name));
        QString error;
        QVERIFY2(PrivateMounts::mountTmpfs(app.folder(), 512 * 1024, &error), qPrintable(error));
        const UnmountLater unmountLater{app.folder()};
        for (auto it = files.begin(); it != files.end(); ++it)
            app.writeFile(it.key(), it.value());
        const QStringList partners = partnerRows(app);
        {
            ScriptedDialogs dialogs;
            auto window = startMainWindow();
            QVERIFY(window);
            QCOMPARE(window->Data1->caption(), QStringLiteral("Record: 1/3"));

            // Fill what is left of the disk.
            QFile filler(app.path("filler"));
            // Unbuffered, so that a write that finds no room reports it at once; with a buffer it
            // would seem to succeed.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            // Whole blocks fill the disk quickly until one no longer fits; the single bytes then
            // use up what a block could not.
            while (filler.write(block) == block.size()) { }
            while (filler.write("f", 1) == 1) { }
            filler.close();

            QVERIFY(!window->markPartner(QStringLiteral("CC"), QStringLiteral(" ; ")));
            QTRY_VERIFY2(window->rtf->text().contains("full", Qt::CaseInsensitive),
                         qPrintable(window->rtf->text()));

            RunState run;
            run.pendingFound = 1;
            QVERIFY(
                !writeCheckLogAndClearEvents(run, appSettings(), window->text3->text(), window->text4->text(),
                                             [&window](const QString &text) { window->setStatus(text); }));
            QTRY_COMPARE(window->rtf->text(), QStringLiteral("Writing status to log file"));

            // Makes the settings in memory differ from the file, so that the unchanged file below
            // proves something.
            appSettings().senderName = QStringLiteral("Changed Name");
            QVERIFY(!saveSettingsTellingFailure(window.get(), {}));
            const QStringList messages = dialogs.messagesBesideTheStore();
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().startsWith("The settings could not be saved to"),
                     qPrintable(messages.first()));
            QCOMPARE(app.readFile("quillox.ini"), files.value("quillox.ini"));
            // The pattern and the hidden files are there to catch a temporary file left beside the
            // settings by the failed save.
            QCOMPARE(QDir(app.folder()).entryList({"quillox.ini*"}, QDir::Files | QDir::Hidden),
                     QStringList{"quillox.ini"});
            QCOMPARE(partnerRows(app), partners);

            // Gives the room back. The same window then marks the partner without a restart, so
            // the failed write must not have left it or its database connection stuck.
            QVERIFY(QFile::remove(app.path("filler")));
            QVERIFY(window->markPartner(QStringLiteral("CC"), QStringLiteral(" ; ")));
            QTRY_COMPARE(window->rtf->text(), QStringLiteral("Database updated...."));
            window.reset();
            LinkDatabase::closeAll();
        }
        QCOMPARE(app.rows("pragma integrity_check").first().value("integrity_check").toString(),
                 QStringLiteral("ok"));
        // The second mark may change the first partner only. Its stamp comes from a clock that is
        // not fixed here, so just the CC is looked for below.
        QCOMPARE(partnerRows(app).mid(1), partners.mid(1));
        QVERIFY(partnerRows(app).first().contains("|CC|"));
        QVERIFY(app.readFile("quillox.log").startsWith("earlier entry\r\n"));
    }
};

// The windows need a QApplication, which QTEST_MAIN creates in a build with widgets;
// QTEST_GUILESS_MAIN would not.
QTEST_MAIN(TestHostileInput)
#include "test_hostileinput.moc"
