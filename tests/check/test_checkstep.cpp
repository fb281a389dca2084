/*
 * Drives the check of one partner and looks at what it leaves in the database, the log file, the
 * mail server and the RunState. A CheckStep takes the page text, the code, the address, the
 * recipient and the row id; found() gives the verdict, recordFound() makes the mark through the
 * marker passed in, and finish() writes the log entry and clears the pending counters. The table
 * test goes through checkWithoutWindow(), the others build a step by hand or call
 * recordUnreachable(). One of them also puts slow work on the shared CommitThread to check the
 * order of commits and log entries.
 */
#include "base/clock.h"
#include "base/runstate.h"
#include "store/committhread.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/openlinkdatabase.h"
#include "settings/appsettings.h"
#include "mail/notificationsender.h"
#include "check/checkstep.h"
#include "appfixture.h"
#include "quilloxtest.h"
#include "smtpcheck.h"
#include "smtptestserver.h"
#include "windowlesscheck.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

const QString pageAddress = QStringLiteral("http://127.0.0.1/p1.html");
const QString email = QStringLiteral("p1@partner.example");
const QString code = QStringLiteral("<a href=\"http://our.example/\">Us</a>");
// The date in the row before the check. A case that expects it afterwards shows that the mark was
// left alone.
const QString earlier = QStringLiteral("01-02-2000 ; 08:00:00");
const QString header = QStringLiteral("Hello,\r\nour link is gone:");
const QString footer = QStringLiteral("Thanks,\r\nThe webmaster");
const QString separator(78, QLatin1Char('*'));

// join() puts line ends between the lines but none after the last, so one is added: a and b become
// a, CRLF, b, CRLF. The result is bytes, as the log is compared without decoding.
QByteArray crlfLines(const QStringList &lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// Returns whether the query could be read, not whether it found a partner: with an empty table it
// is still true and there is no current row, which refusedMarkKeepsItsReason() relies on.
bool openAllLinks(Cursor &partners, const AppFixture &app)
{
    partners.setDatabase(app.databasePath());
    partners.setQuery(QString::fromLatin1(Queries::allLinks));
    return partners.reread();
}

}

// The code check without a window, as a checker without windows runs it: over a real
// links.mdb, a real SMTP server on 127.0.0.1 and the test clock, with the marks in the
// file and the check log's bytes.
class TestCheckStep : public QuilloxTest
{
    Q_OBJECT

private slots:
    // The words in the mail and server columns are turned into flags and a host setting by
    // checks(). The done column also decides there whether a code found or a message sent is
    // expected.
    void checks_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("mail");   // declined, automatic
        QTest::addColumn<QString>("server"); // up, port refused, recipient refused
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("datechecked");
        QTest::addColumn<QString>("verdictLine");
        QTest::addColumn<QString>("mailLine");
        QTest::addColumn<QStringList>("statuses");
        const QString logStatuses = QStringLiteral("Writing status to log file");
        const QString found = QStringLiteral("STATUS: Checked and Cleared");
        const QString missing = QStringLiteral("STATUS: Code NOT found in Page");
        const QString noMail = QStringLiteral("STATUS: No Mail sent!");
        // The page has other letter case than the code, so the found row passes only if case is
        // ignored.
        const QString page = QStringLiteral("<p><A HREF=\"http://our.example/\">US</A></p>");
        QTest::newRow("found") << page << "automatic"
                               << "up"
                               << "CC"
                               << "03-14-2001 ; 10:22:05" << found << noMail << QStringList{logStatuses, ""};
        QTest::newRow("missing, declined")
            << "<p>gone</p>"
            << "declined"
            << "up"
            << "P" << earlier << missing << noMail << QStringList{logStatuses, ""};
        // The same moment is written in two ways: one space after the semicolon in the row, two in
        // the log. A found partner's mark has a space before the semicolon as well. The texts are
        // compared exactly, so a change of spacing fails here.
        QTest::newRow("missing, sent")
            << "<p>gone</p>"
            << "automatic"
            << "up"
            << "CM"
            << "03-14-2001; 10:22:05" << missing
            << "STATUS: Mail sent to: " + email + " on: 03-14-2001;  10:22:05"
            << QStringList{"Updating Database....", "Mail sent", "Database updated....", logStatuses, ""};
        // Mail that cannot be sent leaves the mark and its date as they were, and the log says
        // that none was sent. The two rows differ in where it fails: at the connection, or at the
        // recipient.
        QTest::newRow("missing, port refused")
            << "<p>gone</p>"
            << "automatic"
            << "port refused"
            << "P" << earlier << missing << noMail << QStringList{logStatuses, ""};
        QTest::newRow("missing, recipient refused")
            << "<p>gone</p>"
            << "automatic"
            << "recipient refused"
            << "P" << earlier << missing << noMail << QStringList{logStatuses, ""};
    }
    void checks()
    {
        QFETCH(QString, page);
        QFETCH(QString, mail);
        QFETCH(QString, server);
        SmtpTestServer::Options options;
        options.rejectPrefix = server == "recipient refused" ? QStringLiteral("p1@") : QString();
        SmtpTestServer smtp(options);
        QVERIFY(smtp.isRunning());
        // Listening and then closing gives a port that was free a moment ago and now refuses
        // connections. The number has to be read before close(), since serverPort() returns 0 once
        // the socket no longer listens.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString host = server == "port refused"
            ? QStringLiteral("127.0.0.1:%1").arg(closed.serverPort())
            : smtp.hostSetting();
        closed.close();
        AppFixture app;
        // The code as typed, with blanks around it that the check drops.
        app.addPartner({{"page", pageAddress},
                        {"email", email},
                        {"code", "  " + code + " "},
                        {"done", "P"},
                        {"datechecked", earlier}});
        // The clock stands still, so the expected stamps do not depend on how often the check
        // reads it.
        setClock([] { return QDateTime(QDate(2001, 3, 14), QTime(10, 22, 5)); });
        Cursor partners;
        QVERIFY(openAllLinks(partners, app));
        RunState run;
        run.loggingEnabled = 1;
        run.mailDeclined = mail == "declined" ? 1 : 0;
        run.autoSendEmail = mail == "automatic" ? 1 : 0;
        run.mailHeader = header;
        run.mailFooter = footer;
        // Collects the status texts in the order they are shown. The expected lists end with an
        // empty text, the one that clears the status.
        QStringList seen;
        const CheckResult result = checkWithoutWindow(partners, page, run, loggingEverything(host), &seen);

        QFETCH(QString, done);
        QFETCH(QString, datechecked);
        QFETCH(QString, verdictLine);
        QFETCH(QString, mailLine);
        const QVariantMap row = app.rows("select done, datechecked from links").value(0);
        QCOMPARE(row.value("done").toString(), done);
        QCOMPARE(row.value("datechecked").toString(), datechecked);
        // Compares the whole file, so an extra line or a second entry fails too. The address
        // stands twice in an entry, above the date and above the mail line.
        QCOMPARE(app.readFile("quillox.log"),
                 crlfLines({pageAddress, "Check date: 03-14-2001;  10:22:05", verdictLine, pageAddress,
                            mailLine, separator}));
        QFETCH(QStringList, statuses);
        QCOMPARE(seen, statuses);
        QCOMPARE(result.found, done == "CC");
        QCOMPARE(result.mailDelivered, done == "CM");
        QVERIFY(result.logWritten);
        // Nothing of the check is left for the next one.
        QCOMPARE(run.pendingFound + run.pendingNotFound + run.pendingTimeout + run.mailDeclined, 0);

        // A mismatch leaves the test here, so constFirst() below is not reached with an empty
        // list.
        QCOMPARE(smtp.messages().size(), done == "CM" ? 1 : 0);
        if (done == "CM") {
            const SmtpTestServer::Received got = smtp.messages().constFirst();
            QCOMPARE(got.recipients, QStringList{email});
            const QJsonObject m = SmtpCheck::parse(got.file);
            QCOMPARE(SmtpCheck::header(m, "Subject"), QStringLiteral("Quillox checking...."));
            QCOMPARE(SmtpCheck::header(m, "X-Mailer"), QStringLiteral("Vellomire"));
            // The header and footer are joined with three line ends, which gives two blank lines
            // between them, and the program's own lines follow the footer.
            QCOMPARE(SmtpCheck::content(m),
                     (header + "\r\n\r\n\r\n" + footer
                      + "\r\nThis link was checked by Quillox. Get your FREE copy at\r\n"
                        " https://www.quillox.example/quillox/\r\n")
                         .toUtf8());
        }
    }

    // The verdict itself: the code trimmed of blanks only, found with letter case
    // ignored, and where it stands in the page as the window selects it.
    void verdict()
    {
        RunState run;
        const AppSettings settings;
        // An empty marker will do, as the test asks for the verdict and makes no mark.
        CheckStep step(
            {QStringLiteral("x\r\n<A>Us</A>"), QStringLiteral(" <a>us</a>\t"), pageAddress, email, 1}, run,
            settings, {});
        QVERIFY(!step.found()); // the tab stays part of the code
        // The cast is needed because QCOMPARE wants the same type on both sides.
        QCOMPARE(run.pendingNotFound, qint16(1));
        CheckStep again(
            {QStringLiteral("x\r\n<A>Us</A>"), QStringLiteral("  <a>us</a>  "), pageAddress, email, 1}, run,
            settings, {});
        QVERIFY(again.found());
        // The position counts from 0 and the CRLF as two characters: x, CR and LF are 0 to 2, so
        // the code starts at 3. Its length is 9, that of the code without the four blanks around
        // it.
        QCOMPARE(again.result().position, 3);
        QCOMPARE(again.result().length, 9);
        QCOMPARE(again.result().code, QStringLiteral("<a>us</a>"));
        // Both steps share the RunState and neither is finished, so the counter of the first step
        // still stands beside this one.
        QCOMPARE(run.pendingFound, qint16(1));
    }

    // A mark the store refuses is not reported as made: the caller shows the reason,
    // and the log entry is still written.
    void refusedMarkKeepsItsReason()
    {
        AppFixture app;
        Cursor partners;
        QVERIFY(openAllLinks(partners, app)); // no partner: no current row
        RunState run;
        run.loggingEnabled = 1;
        const AppSettings settings = loggingEverything(QString());
        // The code serves as the page text as well, so it is found and the mark is the one thing
        // that can fail.
        CheckStep step({code, code, pageAddress, email, partners.currentRowId()}, run, settings,
                       cursorMarker(partners));
        QVERIFY(step.found());
        QVERIFY(!step.recordFound());
        QCOMPARE(step.result().markError, QStringLiteral("No current record."));
        QVERIFY(step.finish({}).logWritten);
        QVERIFY(app.readFile("quillox.log").contains("STATUS: Checked and Cleared\r\n"));
    }

    // A run leaves a partner's commit to the commit thread and goes on: the log entry of
    // the next partner is written only once that commit is done, so that a crash never
    // leaves a logged partner unmarked behind the last entry.
    void logEntryWaitsForEarlierCommits_data()
    {
        QTest::addColumn<QString>("verdict");
        QTest::newRow("code found") << "found";
        QTest::newRow("code missing") << "missing";
        QTest::newRow("page unreachable") << "unreachable";
    }
    void logEntryWaitsForEarlierCommits()
    {
        QFETCH(QString, verdict);
        AppFixture app;
        app.addPartner({{"page", pageAddress}, {"email", email}, {"code", code}, {"done", "N"}});
        Cursor partners;
        QVERIFY(openAllLinks(partners, app));
        const QString logPath = app.path(QStringLiteral("quillox.log"));
        // Written on the commit thread and read here, hence atomic. The -1 tells a commit that has
        // not run from one that saw an empty log.
        std::atomic<qint64> logBytesAtCommit = -1;
        // The work holds references to locals of this test, so the function must not end before it
        // has run; waitForCommitsBehind() below sees to that.
        CommitThread::shared().post([&] {
            // The pause gives an entry that did not wait enough time to reach the file, where the
            // size read next would show it.
            QThread::msleep(100); // an earlier partner's commit, slow to end
            // QFile::size() is 0 for a file that does not exist, so a log not yet created counts
            // as empty.
            logBytesAtCommit = QFile(logPath).size();
        });
        RunState run;
        run.loggingEnabled = 1;
        // Declining the mail keeps the missing case from needing a server.
        run.mailDeclined = 1;
        const AppSettings settings = loggingEverything(QString());
        // A page that could not be fetched has no text to search, so it is recorded by a function
        // of its own instead of a CheckStep; its log entry has to wait in the same way.
        if (verdict == "unreachable") {
            recordUnreachable({QString(), code, pageAddress, email, partners.currentRowId()}, run, settings,
                              cursorMarker(partners), nullptr, app.databasePath(), {});
        } else {
            // With the code itself as the page the step finds it, with a null text it does not.
            CheckStep step(
                {verdict == "found" ? code : QString(), code, pageAddress, email, partners.currentRowId()},
                run, settings, cursorMarker(partners));
            // The mark is made for a code that was found, while finish() runs in both cases and is
            // the call that writes the entry.
            if (step.found())
                step.recordFound();
            step.finish({});
        }
        LinkDatabase::waitForCommitsBehind();
        QCOMPARE(logBytesAtCommit.load(), qint64(0));
        // Without this the zero above would also hold if no entry were ever written.
        QVERIFY(!app.readFile("quillox.log").isEmpty());
    }

    // With logging off nothing is written and nothing stays pending.
    void loggingOffWritesNothing()
    {
        AppFixture app;
        RunState run;
        run.mailDeclined = 1;
        const AppSettings settings = loggingEverything(QString());
        // The page lacks the code, so the step has a verdict to leave pending and the sum below
        // shows that finish() clears it without logging too.
        CheckStep step({QStringLiteral("page"), code, pageAddress, email, 1}, run, settings, {});
        // With mailDeclined set no way of sending is chosen, even though the code is missing.
        QCOMPARE(step.mailPath(), MailPath::None);
        QVERIFY(!step.finish({}).logWritten);
        QVERIFY(app.readFile("quillox.log").isEmpty());
        QCOMPARE(run.pendingFound + run.pendingNotFound + run.pendingTimeout + run.mailDeclined, 0);
    }
};

QTEST_GUILESS_MAIN(TestCheckStep)
#include "test_checkstep.moc"
