/*
 * Fetches partner pages through the main window and compares everything a fetch leaves behind: the
 * ordered status texts, the page box, the partner's done column, the report list and the log. A
 * test stores one partner, adjusts appSettings() after the fixture and before the CheckingWindow,
 * ticks its options, then calls gotoUrl() and waits for the fetch to end. CheckingWindow records
 * status texts and dialogs along the way. One HTTP server is shared by the tests; those that need
 * a certificate, a file root or a port that hangs set up their own.
 */
#include "base/runstate.h"
#include "fetch/inet.h"
#include "store/linkdatabase.h"
#include "ui/exacttextedit.h"
#include "ui/longtextview.h"
#include "settings/appsettings.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "localhttpserver.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace {

// Set during static initialisation, before main() creates the application object.
const QString pageText = LocalHttpServer::pageText();
// Upper-case tags and lower-case words on purpose matter here: tenMegabytesInOneLine finds this
// code in a page that writes it as <a href=...>Quillox Partner</a>, so the check ignores case.
const QString partnerCode = QStringLiteral("<A HREF=\"http://127.0.0.1/\">quillox partner</A>");

// What the status line shows from F2 until the page is in the box, for a page of
// `chunks` chunks.
QStringList downloadTexts(int chunks)
{
    // Three texts of the fetch start followed by ten request states, 13 in all. They are compared
    // character for character, including "Recieving" and the number of dots, so a changed text in
    // the window has to be changed here too.
    QStringList texts{"Sorting Database....",
                      "Contacting host....",
                      "Checking Link....",
                      "Looking for IP address",
                      "Found IP address",
                      "Connecting to remote computer",
                      "Connected",
                      "Sending request...",
                      "Request sent...",
                      "Recieving response from host computer",
                      "Downloading......",
                      "Disconnecting from remote computer",
                      "Disconnected...."};
    // Each chunk shows one text and then empties the line. One chunk gives 13 + 2 + 2 = 17 texts,
    // three chunks give 13 + 6 + 2 = 21.
    for (int i = 0; i < chunks; ++i)
        texts << "Downloading......"
              << "";
    return texts << "URL downloaded"
                 << "Completed recieving data";
}

QStringList requestTexts()
{
    // Cuts off the two closing texts, which appear only when a page arrived, and keeps the 13 that
    // a failing request shows as well.
    return downloadTexts(0).mid(0, 13);
}

QString partnerDone(const AppFixture &app)
{
    // Takes the first row without a condition, which is enough because each test here stores a
    // single partner. A missing row gives an empty string.
    return app.rows("select done from links").value(0).value("done").toString();
}

}

// The page fetch of the real main window against real HTTP servers on 127.0.0.1.
class TestPageFetch : public WindowTest
{
    Q_OBJECT

    LocalHttpServer m_server;

    // The partner starts as N, so both CC for a found code and P for an unreachable page are
    // visible changes.
    void addPartner(const AppFixture &app, const QString &page, const QString &code = partnerCode)
    {
        app.addPartner(
            {{"page", page}, {"email", "webmaster@partner.example"}, {"code", code}, {"done", "N"}});
    }

private slots:
    // Qt Test runs this before any _data function, so the rows can already build addresses with
    // m_server.url().
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.error())); }

    void completedFetch_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("code");
        // The number of chunks the page is taken in, which decides how many status texts are
        // expected.
        QTest::addColumn<int>("chunks");
        QTest::newRow("normal page") << "/page" << pageText << partnerCode << 1;
        QTest::newRow("three chunks")
            << "/big?size=20000" << LocalHttpServer::bigPattern(20000) << QStringLiteral("NOP\r\nSTUVW") << 3;
        // Following redirects and unpacking gzip must add no status texts of their own: both rows
        // expect the same list as the normal page.
        QTest::newRow("redirects") << "/redirect/3" << pageText << partnerCode << 1;
        QTest::newRow("gzip") << "/gzip" << QStringLiteral("gzip ") + pageText << partnerCode << 1;
    }
    void completedFetch()
    {
        QFETCH(QString, path);
        QFETCH(QString, page);
        QFETCH(QString, code);
        QFETCH(int, chunks);
        AppFixture app;
        addPartner(app, m_server.url(path), code);
        appSettings().connectionTimeout = 10;
        // Needed together with the Check3 tick below for a found link to reach the log.
        appSettings().logFoundLinks = 1;
        CheckingWindow w(app);
        // Check1 is Auto-Check Links; with it the check follows the download without a question,
        // so no dialog may appear.
        w->Check1->setChecked(true);
        w->Check3->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForFetch());

        QCOMPARE(w->text1->exactText(), page);
        const QStringList checkTexts{"Checking page for existing code", "Found code...",
                                     "Database updated....", "Writing status to log file", ""};
        // The whole list is compared, so an extra, missing or swapped text fails. For the normal
        // page that is 17 + 5 = 22 entries.
        QCOMPARE(w.statuses, downloadTexts(chunks) + checkTexts);
        QCOMPARE(partnerDone(app), QStringLiteral("CC"));
        QCOMPARE(w.reportTicks(), QList<bool>{true});
        QVERIFY(app.readFile("quillox.log").contains("STATUS: Checked and Cleared"));
        QVERIFY(w->cmdCheck->isEnabled());
        QVERIFY(w->cmdStop->isEnabled());
        // A finished fetch must stop the timeout timer and reset the bar, or the timer could still
        // end a fetch that is already over.
        QVERIFY(!w->Timer1->isActive());
        QCOMPARE(w->ProgressBar1->value(), 0);
        QVERIFY(w.dialogs.messages().isEmpty());
    }

    void httpsWithATestCertificate()
    {
        QTemporaryDir dir;
        QString cert, key;
        // The certificate and key files lie in dir, which is declared before the server and so
        // outlives it.
        QVERIFY(LocalHttpServer::makeTestCertificate(dir.path(), &cert, &key));
        LocalHttpServer secure(cert, key);
        QVERIFY2(secure.start(), qPrintable(secure.error()));
        AppFixture app;
        addPartner(app, secure.url("/page"));
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        // The system's certificate store does not know the test certificate, so the component is
        // told to accept it as an authority. This must happen before the fetch starts.
        w->Inet1->setCaFileForTests(cert);
        w->Check1->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForFetch());
        QCOMPARE(w->text1->exactText(), pageText);
        QCOMPARE(partnerDone(app), QStringLiteral("CC"));
    }

    // Without Auto-Check Links the user is asked; in either case the page stays.
    void askedBeforeTheCheck_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }
    void askedBeforeTheCheck()
    {
        QFETCH(bool, yes);
        AppFixture app;
        addPartner(app, m_server.url("/page"));
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        // The answer is queued before the fetch, since the question comes up while waitForFetch()
        // is running.
        w.dialogs.answers << (yes ? QMessageBox::Yes : QMessageBox::No);
        w.gotoUrl();
        QVERIFY(w.waitForFetch());
        QCOMPARE(w.dialogs.messages(), QStringList{"URL downloaded and ready for checking. Check Code now?"});
        QCOMPARE(w.dialogs.asked.value(0).buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(w->text1->exactText(), pageText);
        QVERIFY(w->cmdCheck->isEnabled());
        QCOMPARE(partnerDone(app), yes ? QStringLiteral("CC") : QStringLiteral("N"));
        // Logging is off here, so after Yes the database update is the last text. After No nothing
        // follows the download.
        QCOMPARE(w.statuses.last(),
                 yes ? QStringLiteral("Database updated....") : QStringLiteral("Completed recieving data"));
    }

    // An unreachable page: the status shows the component's code and reason; with
    // logging on the partner becomes "P", is listed and logged, and never mailed.
    void failedRequest_data()
    {
        QTest::addColumn<QString>("url");
        // Only the beginning of the status is given. HTTP errors start with the HTTP status,
        // transport errors with curl's result code; where the wording after the code may vary, the
        // row stops at the separator.
        QTest::addColumn<QString>("status");
        const QString refused
            = QStringLiteral("http://127.0.0.1:%1/page").arg(LocalHttpServer::refusedPort());
        QTest::newRow("404") << m_server.url("/status/404") << "404 ; Not Found";
        // Sent encoded; listed and logged as typed.
        QTest::newRow("404 of an address with a blank")
            << m_server.url("/status/404?note=a b") << "404 ; Not Found";
        QTest::newRow("503") << m_server.url("/status/503") << "503 ; Service Unavailable";
        QTest::newRow("302 without Location") << m_server.url("/moved") << "302 ; Found";
        QTest::newRow("refused port") << refused << "7 ; ";
        // The 2 in this text is the connectionTimeout that failedRequest() sets, so the two must
        // be changed together.
        QTest::newRow("no answer") << m_server.url("/hang") << "28 ; Request timed out after 2 seconds";
        QTest::newRow("closed mid-body") << m_server.url("/cutoff") << "18 ; ";
        QTest::newRow("empty address") << QString() << "3 ; ";
    }
    void failedRequest()
    {
        QFETCH(QString, url);
        QFETCH(QString, status);
        AppFixture app;
        addPartner(app, url);
        // Short, because the row without an answer has to wait it out in full.
        appSettings().connectionTimeout = 2;
        appSettings().logUnfoundLinks = 1;
        CheckingWindow w(app);
        w->Check1->setChecked(true);
        w->Check3->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForFetch());

        // Every request raises the states 1 to 10 before it fails.
        QCOMPARE(w.statuses.mid(0, 13), requestTexts());
        // Index 13 is the first text after the 13 request texts. value() gives an empty string if
        // the list ends earlier, and the message then prints what was found.
        QVERIFY2(w.statuses.value(13).startsWith(status), qPrintable(w.statuses.value(13)));
        // Four texts after the error make 13 + 1 + 4 = 18, with the log entry written before the
        // partner is marked.
        QCOMPARE(w.statuses.mid(14),
                 (QStringList{"Writing status to log file", "", "URL not found!", "Database updated...."}));
        QCOMPARE(partnerDone(app), QStringLiteral("P"));
        QCOMPARE(w.reportRows(), QStringList{url});
        QCOMPARE(w.reportTicks(), QList<bool>{false});
        const QByteArray log = app.readFile("quillox.log");
        // The address opens the log entry as it was typed. For the empty address this means that
        // the log begins with a bare line break.
        QVERIFY(log.startsWith(url.toUtf8() + "\r\n"));
        QVERIFY(log.contains("STATUS: Quillox time out. Host not responded or Link not found.\r\n"));
        QVERIFY(log.contains("STATUS: No Mail sent!"));
        QCOMPARE(w->text1->exactText(), QString());
        QVERIFY(!w->cmdCheck->isEnabled());
        QVERIFY(w.dialogs.messages().isEmpty());
        QVERIFY(!w->Timer1->isActive());
    }

    void failedRequestWithoutLogging()
    {
        AppFixture app;
        addPartner(app, m_server.url("/status/404"));
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        w.gotoUrl();
        QVERIFY(w.waitForFetch());
        QCOMPARE(w.statuses.last(), QStringLiteral("404 ; Not Found"));
        // Without the logging tick a failure is only shown: the partner keeps N, and report, log
        // and pendingTimeout stay untouched.
        QCOMPARE(partnerDone(app), QStringLiteral("N"));
        QVERIFY(w.reportRows().isEmpty());
        QCOMPARE(runState().pendingTimeout, qint16(0));
        QVERIFY(app.readFile("quillox.log").isEmpty());
    }

    // A host that takes no connection: the timer counts the connect phase against the
    // connection timeout and ends the fetch once. curl gives up a few seconds later;
    // that late failure must not mark, list or log the partner a second time.
    void connectTimesOutOnce()
    {
        HangingPort hanging;
        QVERIFY(hanging.port() > 0);
        AppFixture app;
        addPartner(app, QStringLiteral("http://127.0.0.1:%1/links.html").arg(hanging.port()));
        appSettings().connectionTimeout = 2;
        appSettings().logUnfoundLinks = 1;
        CheckingWindow w(app);
        w->Check3->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForFetch(10000));
        // The first six texts end with "Connecting to remote computer". "Connected" never comes,
        // because the port does not complete a connection.
        QCOMPARE(w.statuses.mid(0, 6), requestTexts().mid(0, 6));
        QCOMPARE(w.statuses.mid(6),
                 (QStringList{"Connection timeout.....", "Writing status to log file", "", "URL not found!",
                              "Database updated...."}));
        // The bar counts towards the timeout of 2, so it must have passed 1 on the way. Afterwards
        // it is back at 0 with its maximum kept.
        QVERIFY(w.progressValues.contains(1));
        QCOMPARE(w->ProgressBar1->maximum(), 2);
        QCOMPARE(w->ProgressBar1->value(), 0);
        QVERIFY(!w->Timer1->isActive());

        // Keeps events running long enough for curl's own late failure to arrive. The 6 + 5 = 11
        // texts from above must then still be all there are.
        CheckingWindow::settle(7000);
        QCOMPARE(w.statuses.size(), 11);
        QCOMPARE(w.reportRows().size(), 1);
        QCOMPARE(app.readFile("quillox.log").count("STATUS: Quillox time out."), 1);
        QCOMPARE(partnerDone(app), QStringLiteral("P"));
    }

    // 0, and a negative value the settings file may hold, wait long instead of timing
    // out at once or never.
    void unsetTimeoutBecomes1000_data()
    {
        // An int column, cast to the setting's 16-bit type in the test; -32768 is the lowest value
        // that type can hold.
        QTest::addColumn<int>("timeout");
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
        QTest::newRow("-32768") << -32768;
    }
    void unsetTimeoutBecomes1000()
    {
        QFETCH(int, timeout);
        AppFixture app;
        addPartner(app, m_server.url("/page"));
        appSettings().connectionTimeout = qint16(timeout);
        CheckingWindow w(app);
        w.dialogs.answers << QMessageBox::No;
        w.gotoUrl();
        // Read right after the start of the fetch: the replacement value is stored in the settings
        // themselves, and both the bar and the request use it.
        QCOMPARE(appSettings().connectionTimeout, qint16(1000));
        QCOMPARE(w->ProgressBar1->maximum(), 1000);
        QCOMPARE(w->Inet1->requestTimeout(), 1000);
        QVERIFY(w.waitForFetch());
        QCOMPARE(w->text1->exactText(), pageText);
    }

    // A minified page of ten megabytes in one line: it is shown as received, the found
    // code selected and in view, without the text box ever laying the line out.
    void tenMegabytesInOneLine()
    {
        QTemporaryDir files;
        QString page = QStringLiteral("<html><body>");
        // The opening tags have 12 characters and each block 63, so the loop stops after 158730
        // blocks at 10000002 characters.
        while (page.size() < 10'000'000)
            page += QStringLiteral("<div class=\"item\"><a href=\"http://site.example/\">Site</a></div>");
        const QString found = QStringLiteral("<a href=\"http://127.0.0.1/\">Quillox Partner</a>");
        // The code stands at the very end of the line, so bringing it into view means passing over
        // the whole page.
        page += QStringLiteral("<p>") + found + QStringLiteral("</p></body></html>");
        QFile file(files.filePath(QStringLiteral("minified.html")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(page.toUtf8()) > 0);
        // Closing flushes the buffered rest to disk. The server could otherwise deliver a page
        // without its end, where the code is.
        file.close();
        LocalHttpServer server;
        server.setFileRoot(files.path());
        QVERIFY2(server.start(), qPrintable(server.error()));
        AppFixture app;
        addPartner(app, server.url(QStringLiteral("/files/minified.html")));
        appSettings().connectionTimeout = 30;
        CheckingWindow w(app);
        w->activateWindow();
        // hasFocus() is true only for a widget in the active window, so the focus check further
        // down depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&w.window()));
        w->Check1->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForFetch(60000));

        QCOMPARE(w->text1->exactText(), page);
        QCOMPARE(partnerDone(app), QStringLiteral("CC"));
        QVERIFY(w.statuses.contains(QStringLiteral("Found code...")));
        QVERIFY(w->text1->inReadingView());
        // The document of the text box stays empty while exactText() returns the full page: the
        // text is kept outside the box's own layout, which would have to lay out the single line.
        QVERIFY(w->text1->document()->isEmpty());
        // The selection has the page's spelling, not that of partnerCode, which differs in case.
        QCOMPARE(w->text1->selectedExactText(), found);
        QVERIFY(w->text1->hasFocus());
        auto *view = w->text1->findChild<LongTextView *>();
        QVERIFY(view && view->isVisible());
        // Having the code selected is not enough; the middle of the cursor must lie inside the
        // visible area as well.
        QVERIFY(view->viewport()->rect().contains(view->cursorRect(view->position()).center()));
    }

    // "Goto this URL" empties the status line first; a page in the box goes.
    void gotoThisUrlButton()
    {
        AppFixture app;
        addPartner(app, m_server.url("/page"));
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        w->rtf->setText(QStringLiteral("old"));
        w->text1->setExactText(QStringLiteral("previous page"));
        // Drops whatever has been recorded so far, so that index 0 is the first text after the
        // click.
        w.statuses.clear();
        w.dialogs.answers << QMessageBox::No;
        w->Command6[2]->click();
        // These checks run before the wait below, so they see the window as the start of the fetch
        // left it: line emptied, old page gone, checking disabled.
        QCOMPARE(w.statuses.value(0), QString());
        QCOMPARE(w.statuses.value(1), QStringLiteral("Sorting Database...."));
        QCOMPARE(w->text1->exactText(), QString());
        QVERIFY(!w->cmdCheck->isEnabled()); // nothing to check yet
        QVERIFY(w->Command6[3]->isEnabled());
        QVERIFY(w.waitForFetch());
        QCOMPARE(w->text1->exactText(), pageText);
    }
};

QTEST_MAIN(TestPageFetch)
#include "test_pagefetch.moc"
