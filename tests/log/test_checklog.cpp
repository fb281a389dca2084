/*
 * Checks the log entry written after a partner's check by comparing the file's bytes, line ends
 * included, with lines built in the tests. Small helpers turn flags into events and settings, and
 * in most tests a clock function passed to the writer makes the stamps known beforehand. One table
 * runs through combinations of events and options; other tests make the write fail through a size
 * limit, a full device or a folder under the log's name, or change the log between two entries.
 * Each obstacle must be gone before the next write, which is expected to succeed.
 */
#include "base/runstate.h"
#include "settings/appsettings.h"
#include "log/checklog.h"
#include "appfixture.h"

#include <QDir>
#include <QFile>
#include <QQueue>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QString pageB = QStringLiteral("http://127.0.0.1/b.html");
const QString emailB = QStringLiteral("b@example.com");
// Closes an entry, so a log that lacks it at the end holds an unfinished one.
const QString separator(78, QLatin1Char('*'));

// Takes only the time of day; the day is fixed, which is why the expected lines read 03-14-2001.
QDateTime at(const char *time)
{
    return QDateTime(QDate(2001, 3, 14), QTime::fromString(QString::fromLatin1(time), "HH:mm:ss"));
}

// Mind the order, since calls give bare numbers: unfound links, found links, mail status, date
// stamp, time stamp. So options(0, 1, 0, 0, 0) switches on found links alone.
AppSettings options(int unfound, int found, int mailStatus, int dateStamp, int timeStamp)
{
    AppSettings s;
    s.logUnfoundLinks = qint16(unfound);
    s.logFoundLinks = qint16(found);
    s.logMailStatus = qint16(mailStatus);
    s.logDateStamp = qint16(dateStamp);
    s.logTimeStamp = qint16(timeStamp);
    return s;
}

// Sets the three pending events and the user's choice not to send mail; what else RunState holds
// keeps its default.
RunState events(bool found, bool notFound, bool timeout, bool mailDeclined)
{
    RunState run;
    run.pendingFound = found;
    run.pendingNotFound = notFound;
    run.pendingTimeout = timeout;
    run.mailDeclined = mailDeclined;
    return run;
}

// The last line gets its CR LF too, so the results can be joined to form a longer log.
QByteArray crlfLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which fails the comparisons here because they
    // expect at least a separator.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A clock that gives the listed times one per reading, so a test sees which line read it.
struct ScriptedClock
{
    QQueue<QDateTime> times;
    Clock clock()
    {
        // The returned function points back to this object, so the object must outlive it. Once
        // the list is used up, a reading gives an invalid QDateTime.
        return [this] { return times.isEmpty() ? QDateTime() : times.dequeue(); };
    }
};

// Lets a file grow only to `bytes`; writes beyond fail with EFBIG as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The limit holds for the whole process, not for one file, so an object of this class
        // should live only as long as the write under test.
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Must come before the limit is lowered: the default action of SIGXFSZ ends the process,
        // and only with the signal ignored does the write return an error.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays as it was, because an ordinary
        // process could not raise it again in the destructor.
        rlimit limit{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

}

// Lets the two structs be columns of a test table and be fetched from it by QFETCH.
Q_DECLARE_METATYPE(RunState)
Q_DECLARE_METATYPE(AppSettings)

class TestCheckLog : public QObject
{
    Q_OBJECT

private slots:
    // Two partners with all five options on: the first one's code is found, the second
    // one's is missing and the user sends the notification.
    void writesTheWorkedExample()
    {
        AppFixture app(false);
        ScriptedClock clock;
        // Three times serve two entries: one for each Check date line and one for the second
        // partner's mail line. The first partner's mail is declined, and that line carries no
        // time.
        clock.times << at("10:22:05") << at("10:23:40") << at("10:24:02");
        const AppSettings allOn = options(1, 1, 1, 1, 1);

        QVERIFY(WriteCheckLog(events(true, false, false, true), allOn,
                              QStringLiteral("http://127.0.0.1/a.html"), QStringLiteral("a@example.com"),
                              clock.clock()));
        QVERIFY(WriteCheckLog(events(false, true, false, false), allOn, pageB, emailB, clock.clock()));

        QCOMPARE(app.readFile("quillox.log"),
                 readAll(QStringLiteral(QUILLOX_LOG_FIXTURES "/worked-example/quillox.log")));
        // An entry that read the clock less often would leave a time behind.
        QVERIFY(clock.times.isEmpty());
    }

    void writesTheMailStatusTable_data()
    {
        QTest::addColumn<RunState>("run");
        QTest::addColumn<AppSettings>("settings");
        QTest::addColumn<QStringList>("lines");

        // Mail Status, Date Stamp, Time Stamp, whether the mail status lines appear, and
        // the end of a mail line.
        struct MailRow
        {
            int status, date, time;
            bool written;
            QString suffix;
        };
        // The eight combinations of the three options. With Mail Status off, the mail lines vanish
        // only if a stamp is on; with all three off they are written, without a suffix.
        const QList<MailRow> mailRows{
            {1, 1, 0, true, " on: 03-14-2001"},
            {1, 0, 1, true, " at:10:22:05"},
            {1, 1, 1, true, " on: 03-14-2001;  10:22:05"},
            {1, 0, 0, true, ""},
            {0, 0, 0, true, ""},
            {0, 1, 0, false, ""},
            {0, 0, 1, false, ""},
            {0, 1, 1, false, ""},
        };
        struct Event
        {
            const char *name;
            bool found, notFound, timeout;
            // Which option governs the verdict lines: Found Links covers both "found" and "not
            // found", Unfound Links covers the time-out.
            bool byFoundLinks;
            QString verdict;
        };
        const QList<Event> verdicts{
            {"found", true, false, false, true, "STATUS: Checked and Cleared"},
            {"not found", false, true, false, true, "STATUS: Code NOT found in Page"},
            {"time-out", false, false, true, false,
             "STATUS: Quillox time out. Host not responded or Link not found."},
        };
        // Carries date and time in each row, whatever the two stamp options say; those affect the
        // mail line.
        const QString checkDate = QStringLiteral("Check date: 03-14-2001;  10:22:05");

        // 8 option rows, 3 events, mail declined or not, and both link options on or off make 8 *
        // 3 * 2 * 2 * 2 = 192 rows.
        for (const MailRow &mail : mailRows)
            for (const Event &event : verdicts)
                for (bool declined : {false, true})
                    for (int found : {0, 1})
                        for (int unfound : {0, 1}) {
                            QStringList lines;
                            // A time-out with found links 1 and unfound links 0, for example, gets
                            // no verdict lines, though its mail lines may still follow.
                            if (event.byFoundLinks ? found : unfound)
                                lines << pageB << checkDate << event.verdict;
                            if (mail.written) {
                                // A partner whose page was not downloaded was not notified.
                                lines << pageB;
                                if (declined || event.timeout)
                                    lines << QStringLiteral("STATUS: No Mail sent!");
                                else
                                    lines << QStringLiteral("STATUS: Mail sent to: ") + emailB + mail.suffix;
                            }
                            // Written even if nothing stands above it: with options 0, 1, 0 for
                            // the mail and both link options off, the entry is the separator
                            // alone.
                            lines << separator;
                            // The name holds each input of the row, so a failure tells the
                            // combination without a look at the data.
                            QTest::addRow("mail %d%d%d, %s, %s, found links %d, unfound links %d",
                                          mail.status, mail.date, mail.time, event.name,
                                          declined ? "declined" : "sent", found, unfound)
                                << events(event.found, event.notFound, event.timeout, declined)
                                << options(unfound, found, mail.status, mail.date, mail.time) << lines;
                        }
    }

    void writesTheMailStatusTable()
    {
        QFETCH(RunState, run);
        QFETCH(AppSettings, settings);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("quillox.log"));

        // The path argument sends the entry to a new folder for each row, so the file holds this
        // entry and nothing before it.
        QVERIFY(WriteCheckLog(
            run, settings, pageB, emailB, [] { return at("10:22:05"); }, path));
        QCOMPARE(readAll(path), crlfLines(lines));
    }

    // A full disk in the middle of an entry keeps what was written and drops the
    // separator; the next check's entry follows once there is room again.
    void abandonsAnEntryThatRunsOutOfRoom()
    {
        AppFixture app(false);
        app.writeFile("quillox.log", "earlier entry\r\n");
        const QByteArray kept = "earlier entry\r\n" + crlfLines({pageB, "Check date: 03-14-2001;  10:22:05"});
        const auto clock = [] { return at("10:22:05"); };
        {
            // The limit counts the file's whole size, earlier entry included: 15 + 25 + 35 = 75
            // bytes, which ends just after the Check date line. The STATUS line is the first that
            // finds no room. The inner block lifts the limit before the log is read and written
            // again.
            FileSizeLimit limit(rlim_t(kept.size()));
            QVERIFY(!WriteCheckLog(events(false, true, false, false), options(1, 1, 1, 1, 1), pageB, emailB,
                                   clock));
        }
        QCOMPARE(app.readFile("quillox.log"), kept);

        // This entry starts right after the two lines that were kept, with no separator between
        // them.
        QVERIFY(
            WriteCheckLog(events(true, false, false, true), options(1, 1, 1, 0, 0), pageB, emailB, clock));
        QCOMPARE(app.readFile("quillox.log"),
                 kept
                     + crlfLines({pageB, "Check date: 03-14-2001;  10:22:05", "STATUS: Checked and Cleared",
                                  pageB, "STATUS: No Mail sent!", separator}));
    }

    void keepsFailedWritesQuiet_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("cannot write: disk full") << QStringLiteral("full");
        QTest::newRow("cannot open: a folder in its place") << QStringLiteral("folder");
    }

    // The status line keeps "Writing status to log file" as the only sign of a failed
    // write, the pending events are cleared all the same, and the next check goes on.
    void keepsFailedWritesQuiet()
    {
        QFETCH(QString, obstacle);
        AppFixture app(false);
        const QString log = app.path("quillox.log");
        // The two obstacles fail at different points: /dev/full can be opened but refuses the data
        // with "no space left", while a folder cannot be opened for writing at all.
        if (obstacle == "full")
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), log));
        else
            QVERIFY(QDir(app.folder()).mkdir("quillox.log"));
        QStringList status;
        const auto setStatus = [&status](const QString &text) { status << text; };
        RunState run = events(false, false, true, false);

        QVERIFY(!writeCheckLogAndClearEvents(run, options(1, 1, 1, 1, 1), pageB, emailB, setStatus));
        // After a successful write an empty text follows and clears the status line; its absence
        // here is the sign of failure.
        QCOMPARE(status, QStringList{"Writing status to log file"});
        QCOMPARE(run.pendingFound + run.pendingNotFound + run.pendingTimeout, 0);

        // Removes the link and not the device it points to. The log's name is then free for the
        // second write.
        if (obstacle == "full")
            QVERIFY(QFile::remove(log));
        else
            QVERIFY(QDir(log).removeRecursively());
        status.clear();
        run.pendingFound = 1;
        run.mailDeclined = 1;
        QVERIFY(writeCheckLogAndClearEvents(run, options(0, 1, 0, 0, 0), pageB, emailB, setStatus));
        QCOMPARE(status, (QStringList{"Writing status to log file", ""}));
        QCOMPARE(run.pendingFound, qint16(0));
        QCOMPARE(run.mailDeclined, qint16(1)); // the check clears its own choice
        // No clock is passed in this test, so the Check date line is not known beforehand and only
        // the end of the entry is compared.
        QVERIFY(app.readFile("quillox.log").endsWith(crlfLines({"STATUS: No Mail sent!", separator})));
    }

    // The log may be deleted, replaced or renamed between two entries (the viewer's
    // Save, deleting the log, another program): the next entry goes to the file that
    // then has the log's name.
    void followsTheLogUnderItsName_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("before"); // what the log holds before the second entry
        QTest::newRow("deleted") << "delete" << QByteArray();
        QTest::newRow("replaced") << "replace" << QByteArray("saved from the viewer\r\n");
        QTest::newRow("emptied") << "empty" << QByteArray();
        QTest::newRow("renamed away") << "rename" << QByteArray();
    }
    void followsTheLogUnderItsName()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, before);
        AppFixture app(false);
        const QString log = app.path("quillox.log");
        const auto clock = [] { return at("10:22:05"); };
        const AppSettings found = options(0, 1, 0, 0, 0);
        // Mail lines appear although Mail Status is 0, because both stamps are off as well.
        const QByteArray entry
            = crlfLines({pageB, "Check date: 03-14-2001;  10:22:05", "STATUS: Checked and Cleared", pageB,
                         "STATUS: No Mail sent!", separator});
        QVERIFY(WriteCheckLog(events(true, false, false, true), found, pageB, emailB, clock));
        QCOMPARE(app.readFile("quillox.log"), entry);

        if (change == "delete") {
            QVERIFY(QFile::remove(log));
        } else if (change == "replace") {
            app.writeFile("saved.tmp", before);
            // The system's rename() puts the new file over the existing log in one step;
            // QFile::rename refuses a target that exists.
            QVERIFY(::rename(QFile::encodeName(app.path("saved.tmp")), QFile::encodeName(log)) == 0);
        } else if (change == "empty") {
            // Opening with Truncate is what empties the log; the file is closed again at the end
            // of this block, before the next entry.
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        } else {
            QVERIFY(QFile::rename(log, app.path("old.log")));
        }
        QVERIFY(WriteCheckLog(events(true, false, false, true), found, pageB, emailB, clock));
        QCOMPARE(app.readFile("quillox.log"), before + entry);
        // The renamed file must not have grown. A writer that kept the log open between entries
        // would have added the second one here.
        if (change == "rename")
            QCOMPARE(app.readFile("old.log"), entry);
    }

    // Entries go after what the log holds, in UTF-8, so a page address with an umlaut
    // reads back as it was.
    void appendsInUtf8()
    {
        AppFixture app(false);
        app.writeFile("quillox.log", "earlier entry\r\n");
        // The umlaut is one character, U+00FC, and two bytes in UTF-8, C3 BC; the expected bytes
        // below spell them out, so a log in Latin-1 would fail.
        const QString page = QStringLiteral("http://127.0.0.1/m\u00fcller.html");
        QVERIFY(WriteCheckLog(events(true, false, false, true), options(0, 1, 0, 0, 0), page, emailB,
                              [] { return at("23:59:59"); }));
        QCOMPARE(app.readFile("quillox.log"),
                 "earlier entry\r\n"
                 "http://127.0.0.1/m\xc3\xbcller.html\r\n"
                 "Check date: 03-14-2001;  23:59:59\r\n"
                 "STATUS: Checked and Cleared\r\n"
                 "http://127.0.0.1/m\xc3\xbcller.html\r\n"
                 "STATUS: No Mail sent!\r\n"
                     + separator.toLatin1() + "\r\n");
    }
};

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestCheckLog)
#include "test_checklog.moc"
