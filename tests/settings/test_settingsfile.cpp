/*
 * Exercises how the settings file is parsed, written and replaced on disk, and how a typed timeout
 * is turned into seconds. Table-driven tests feed bytes to parseSettings or a path to
 * readSettingsFile, then flatten the record with valuesOf and compare it with a list built by
 * expected, so a single comparison covers the values. Other tests go the opposite way through
 * serialiseSettings, or write and parse back to show that nothing shifts between lines. Tests that
 * need the disk make their own temporary directory, and the fixtures supply ready-made file
 * contents.
 */
#include "settings/settingsfile.h"
#include "settingsfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The record as the columns of a row: the twelve values of the file, then line 3.
QStringList valuesOf(const AppSettings &s, const SettingsParse &parse)
{
    // Five texts, six numbers and the clear-text password make twelve columns. popPassword is left
    // out, so a test that cares about it has to check it separately.
    QStringList out{s.popHost, s.popUserName, s.smtpHost, s.senderEmail, s.senderName};
    for (qint16 n : {s.connectionTimeout, s.logUnfoundLinks, s.logFoundLinks, s.logMailStatus, s.logDateStamp,
                     s.logTimeStamp})
        out << QString::number(n);
    out << parse.clearTextPassword;
    return out;
}

const QByteArray sixTexts
    = "pop.example.invalid\r\npopuser\r\n\r\nsmtp.example.invalid\r\nme@example.com\r\nWeb Master\r\n";

// Five values for six lines: the empty third line has no field here and shows up as the last
// column instead.
const QStringList sixTextValues{"pop.example.invalid", "popuser", "smtp.example.invalid", "me@example.com",
                                "Web Master"};

// The order must match valuesOf. Callers pass six numbers; with fewer or more, the lists differ in
// length and the comparison fails.
QStringList expected(std::initializer_list<int> numbers, const QString &password = {})
{
    QStringList out = sixTextValues;
    for (int n : numbers)
        out << QString::number(n);
    return out << password;
}

}

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot without that ending then runs once for each row.
class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void parses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("values");
        // The status goes through the table as an int, because the type named in QFETCH has to be
        // the one the column was added with.
        const int read = int(SettingsReadStatus::Read);
        const int tooShort = int(SettingsReadStatus::TooShort);
        const int outOfRange = int(SettingsReadStatus::OutOfRange);

        QTest::newRow("first run, 13 lines")
            << settingsFixture("first-run") << read << expected({0, 0, 0, 0, 0, 0});
        QTest::newRow("Options OK, typed line 7")
            << settingsFixture("options-ok") << read << expected({60, 1, 1, 1, 1, 1});
        QTest::newRow("LF line ends") << settingsFixture("lf-only") << read << expected({60, 1, 0, 0, 0, 1});
        QTest::newRow("lone CR line ends") << QByteArray(settingsFixture("lf-only")).replace('\n', '\r')
                                           << read << expected({60, 1, 0, 0, 0, 1});
        // The twelfth value ends with the file instead of a line end and still counts.
        QTest::newRow("last line without line end")
            << sixTexts + " 5 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 1" << read << expected({5, 1, 0, 0, 0, 1});
        QTest::newRow("13th and further lines ignored")
            << sixTexts + " 5 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n 99999 \r\nnoise\r\n"
            << read << expected({5, 1, 0, 0, 0, 1});
        // An empty line still counts as a line: the six numbers are read from "", "abc", blanks,
        // 1, "1x" and "-". Leading digits are used, so "1x" gives 1, and a line without digits
        // gives 0.
        QTest::newRow("empty and letter lines read 0") << sixTexts + "\r\nabc\r\n   \r\n 1 \r\n 1x \r\n-\r\n"
                                                       << read << expected({0, 0, 0, 1, 1, 0});
        // A tie goes to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and 0.5 gives 0 but 1.5
        // gives 2. 7.49 is no tie and gives 7.
        QTest::newRow("fractions round half to even")
            << sixTexts + " 2.5 \r\n3.5\r\n-2.5\r\n 0.5 \r\n1.5\r\n 7.49 \r\n"
            << read << expected({2, 4, -2, 0, 2, 7});
        QTest::newRow("16-bit limits") << sixTexts + "32767\r\n-32768\r\n0\r\n0\r\n0\r\n0\r\n"
                                       << read << expected({32767, -32768, 0, 0, 0, 0});
        // Blanks and tabs belong to a text value, even where the sender name consists of two
        // blanks, while the blanks around the numbers are ignored.
        QTest::newRow("text blanks kept")
            << QByteArray("  pop.example.invalid \r\n user\r\n\r\nsmtp\t\r\na@b.example\r\n  \r\n"
                          " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n")
            << read << QStringList{"  pop.example.invalid ",
                                   " user",
                                   "smtp\t",
                                   "a@b.example",
                                   "  ",
                                   "0",
                                   "0",
                                   "0",
                                   "0",
                                   "0",
                                   "0",
                                   ""};
        QTest::newRow("clear-text password in line 3, Windows-1252")
            << settingsFixture("old-windows-1252") << read
            << QStringList{"pop.example.invalid",
                           "Jürgen",
                           "smtp.example.invalid",
                           "me@example.com",
                           "Jürgen Müller €",
                           "30",
                           "1",
                           "0",
                           "1",
                           "0",
                           "1",
                           "old secret"};

        // Values read before the failure stay in the record.
        QTest::newRow("empty file") << QByteArray() << tooShort
                                    << QStringList{"", "", "", "", "", "0", "0", "0", "0", "0", "0", ""};
        // The sixth number keeps the 0 it had in a fresh record.
        QTest::newRow("eleven values")
            << settingsFixture("eleven-values") << tooShort << expected({60, 1, 1, 1, 1, 0});
        // The line end after the eleventh value does not start a twelfth, empty one. Compare the
        // row above where empty lines read 0: there each of them has its own line end.
        QTest::newRow("CR LF after the eleventh value only")
            << sixTexts + " 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n"
            << tooShort << expected({1, 1, 1, 1, 1, 0});
        QTest::newRow("value above 32767")
            << settingsFixture("out-of-range") << outOfRange << expected({60, 1, 0, 0, 0, 0});
        // The first number fails and the five 1s after it are not stored, so parsing stops at the
        // first value out of range.
        QTest::newRow("value below -32768") << sixTexts + "-32769\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n"
                                            << outOfRange << expected({0, 0, 0, 0, 0, 0});
        // The range applies to the rounded number: 32767.5 is a tie, goes to the even 32768 and no
        // longer fits.
        QTest::newRow("half rounding past the limit")
            << sixTexts + "32767.5\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n"
            << outOfRange << expected({0, 0, 0, 0, 0, 0});
        // A number far beyond the integer types must be refused too, not wrapped round into a
        // small value.
        QTest::newRow("too many digits")
            << sixTexts + "123456789012345678901234567890\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n"
            << outOfRange << expected({0, 0, 0, 0, 0, 0});
    }
    void parses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QStringList, values);
        AppSettings record;
        const SettingsParse parse = parseSettings(bytes, record);
        QCOMPARE(int(parse.status), status);
        QCOMPARE(valuesOf(record, parse), values);
        QCOMPARE(record.popPassword, QString()); // the password is the caller's business
    }

    // Covers a path with nothing there and then a directory of the same name; both give Missing.
    void missingFileCannotBeRead()
    {
        QTemporaryDir dir;
        AppSettings record;
        QCOMPARE(readSettingsFile(dir.filePath("quillox.ini"), record).status, SettingsReadStatus::Missing);
        QVERIFY(QDir(dir.path()).mkdir("quillox.ini"));
        QCOMPARE(readSettingsFile(dir.filePath("quillox.ini"), record).status, SettingsReadStatus::Missing);
    }

    // Only the head of a huge or endless file is read; what lies beyond it counts as
    // lines after the 13th, and reading leaves the file as it was.
    void readsOnlyTheHead_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<int>("gigabytes"); // NUL bytes the file is extended to
        QTest::addColumn<bool>("endless");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("values");
        const int read = int(SettingsReadStatus::Read);
        const int tooShort = int(SettingsReadStatus::TooShort);
        const QByteArray twelve = sixTexts + " 5 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 1 \r\n";

        QTest::newRow("a gigabyte after the twelve values")
            << twelve << 1 << false << read << expected({5, 1, 0, 0, 0, 1});
        QTest::newRow("one endless line after the twelve values")
            << twelve + QByteArray(3 * settingsReadLimit, 'x') << 0 << false << read
            << expected({5, 1, 0, 0, 0, 1});
        // The twelfth line runs across the limit: it is not taken for a number cut short.
        QTest::newRow("twelfth value cut by the limit")
            << sixTexts + " 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n" + QByteArray(settingsReadLimit, ' ') + "1\r\n"
            << 0 << false << tooShort << expected({1, 1, 1, 1, 1, 0});
        // The device yields NUL bytes without a line end, so the first line already runs across
        // the limit. It is not taken as the POP host, and the record stays empty.
        QTest::newRow("a link to /dev/zero")
            << QByteArray() << 0 << true << tooShort
            << QStringList{"", "", "", "", "", "0", "0", "0", "0", "0", "0", ""};
    }
    void readsOnlyTheHead()
    {
        QFETCH(QByteArray, start);
        QFETCH(int, gigabytes);
        QFETCH(bool, endless);
        QFETCH(int, status);
        QFETCH(QStringList, values);
        QTemporaryDir dir;
        const QString path = dir.filePath("quillox.ini");
        if (endless) {
            QVERIFY(QFile::link("/dev/zero", path));
        } else {
            // The file lives only in this block, so it is flushed and closed before the code below
            // reads the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(start) == start.size());
            // A sparse file: a gigabyte that takes no room on the disk.
            if (gigabytes > 0)
                QVERIFY(file.resize(qint64(gigabytes) << 30));
        }
        const QFileInfo before(path);

        const std::optional<QByteArray> head = readSettingsHead(path);
        QVERIFY(head);
        // The bound must hold for the endless device too, where reading to the end would never
        // finish.
        QVERIFY(head->size() <= settingsReadLimit);
        AppSettings record;
        const SettingsParse parse = readSettingsFile(path, record);
        QCOMPARE(int(parse.status), status);
        QCOMPARE(valuesOf(record, parse), values);

        if (!endless) {
            const QFileInfo after(path);
            QCOMPARE(after.size(), before.size());
            QCOMPARE(after.lastModified(), before.lastModified());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Reads back only as many bytes as were written, not the gigabyte behind them.
            QCOMPARE(file.read(start.size()), start);
        }
    }

    void serialises_data()
    {
        // An invalid QVariant stands for no typed text, which an empty string could not express.
        QTest::addColumn<QVariant>("typedTimeout");
        QTest::addColumn<bool>("line13");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray texts = "pop.example.invalid\r\npopuser\r\n\r\nsmtp.example.invalid\r\n"
                                 "me@example.com\r\nJürgen Müller\r\n";
        // In number form a value has a blank on each side, and a minus sign takes the place of the
        // leading one: " 60 " but "-3 ". The third line stays empty although the record holds a
        // password.
        QTest::newRow("number form, 13 lines")
            << QVariant() << true << texts + " 60 \r\n 1 \r\n 0 \r\n 1 \r\n-3 \r\n 32767 \r\n 0 \r\n";
        QTest::newRow("typed timeout, 12 lines") << QVariant(QStringLiteral("60")) << false
                                                 << texts + "60\r\n 1 \r\n 0 \r\n 1 \r\n-3 \r\n 32767 \r\n";
        // The typed text wins over the record's 60 and is written unchanged, without added blanks.
        QTest::newRow("typed timeout kept as typed, 13 lines")
            << QVariant(QStringLiteral(" 2.5")) << true
            << texts + " 2.5\r\n 1 \r\n 0 \r\n 1 \r\n-3 \r\n 32767 \r\n 0 \r\n";
    }
    void serialises()
    {
        QFETCH(QVariant, typedTimeout);
        QFETCH(bool, line13);
        QFETCH(QByteArray, bytes);
        AppSettings record;
        record.popHost = "pop.example.invalid";
        record.popUserName = "popuser";
        record.popPassword = "never in the file";
        record.smtpHost = "smtp.example.invalid";
        record.senderEmail = "me@example.com";
        record.senderName = "Jürgen Müller";
        record.connectionTimeout = 60;
        record.logUnfoundLinks = 1;
        record.logMailStatus = 1;
        record.logDateStamp = -3;
        record.logTimeStamp = 32767;
        SettingsSaveChoices choices;
        // Left unset, the choice makes the serialiser write connectionTimeout in number form.
        if (typedTimeout.isValid())
            choices.typedTimeout = typedTimeout.toString();
        choices.writeLine13 = line13;
        QCOMPARE(serialiseSettings(record, choices), bytes);
    }

    // A value pasted with a line break would shift every later line of the file.
    void lineBreaksNeverSplitAValue()
    {
        AppSettings record;
        // If the breaks were written out, "Master" would land on the timeout line and read as 0.
        // The status would still be Read, so it is the comparison of the name that reveals the
        // shift.
        record.senderName = "Web\r\nMaster\n";
        AppSettings back;
        QCOMPARE(parseSettings(serialiseSettings(record, {}), back).status, SettingsReadStatus::Read);
        QCOMPARE(back.senderName, QStringLiteral("WebMaster"));
    }

    void roundTrips()
    {
        AppSettings record;
        record.popHost = "  pop.example.invalid  ";
        record.popUserName = " a b ";
        record.smtpHost = "\tsmtp.example.invalid";
        record.senderEmail = "me@example.com ";
        record.senderName = " Jürgen ";
        record.connectionTimeout = -32768;
        record.logFoundLinks = 1;
        record.logTimeStamp = 1;
        // Runs both forms: the timeout as a number with 13 lines, and as typed text with 12.
        for (const SettingsSaveChoices &choices :
             {SettingsSaveChoices{std::nullopt, true}, SettingsSaveChoices{"-32768", false}}) {
            AppSettings back;
            QCOMPARE(parseSettings(serialiseSettings(record, choices), back).status,
                     SettingsReadStatus::Read);
            // The same empty parse result on both sides makes the password column equal, so only
            // the record's values are compared.
            QCOMPARE(valuesOf(back, {}), valuesOf(record, {}));
        }
    }

    // Typed text is judged more strictly than a line of the file: empty text, letters and "60s"
    // are refused here, while the parser reads such lines as 0 or as their leading digits.
    void timeoutText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds"); // -1: refused
        QTest::newRow("digits") << "60" << 60;
        QTest::newRow("blanks around") << " 90 " << 90;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("largest") << "32767" << 32767;
        QTest::newRow("half to even") << "2.5" << 2;
        // The sign is judged after rounding: -0.4 becomes 0 and is accepted, while -1 is refused.
        QTest::newRow("small negative fraction rounds to 0") << "-0.4" << 0;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("blank") << "  " << -1;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("trailing letters") << "60s" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("above 16 bits") << "32768" << -1;
        QTest::newRow("half past the limit") << "32767.5" << -1;
    }
    void timeoutText()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        const std::optional<qint16> value = timeoutFromText(text);
        QCOMPARE(value ? int(*value) : -1, seconds);
    }

    // Makes a write fail halfway and checks that the old file survives intact, then that a normal
    // write replaces it. An empty reason means success.
    void writeLeavesNoPartialFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("quillox.ini");
        const QByteArray old = settingsFixture("first-run");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        file.close();

        // A disk that fills up after 64 bytes of the new file.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges.
        small.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &small);
        const QString reason = writeSettingsFile(path, QByteArray(200, 'x'));
        // Restored before the first check, since a failing QVERIFY leaves the function at once and
        // the limit would then apply to the rest of the process.
        setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(!reason.isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        file.close();
        // The failed attempt must not leave a second file beside the old one either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"quillox.ini"});

        QCOMPARE(writeSettingsFile(path, "new\r\n"), QString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new\r\n"));
    }
};

// Supplies a main with a core application only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
