/*
 * Checks the text forms of a date-time and the clock behind now(). The table tests feed fixed
 * QDateTime values to the formatters; the last two tests hold now() against the system's time and
 * then against a time put in with setClock(). The zone is set once before them, and the last test
 * puts the real clock back.
 */
#include "base/clock.h"

#include <QTest>

#include <ctime>

// The system clock of the stamps: the local time with the zone's offset, also in a zone
// whose offset is not a whole number of hours.
class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Chatham is 12:45 ahead of UTC, 13:45 in daylight time, so a formatter that dropped the
        // minutes would fail here. tzset() makes the C library read the new TZ.
        qputenv("TZ", "Pacific/Chatham");
        tzset();
    }

    // Month first with hyphens, the 24-hour clock, every field zero-padded.
    void stampTexts_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("padded") << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)) << "03-07-2024"
                                << "09:05:03";
        QTest::newRow("end of a year") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << "12-31-1999"
                                       << "23:59:59";
        QTest::newRow("midnight") << QDateTime(QDate(2001, 1, 1), QTime(0, 0)) << "01-01-2001"
                                  << "00:00:00";
        QTest::newRow("year of three digits") << QDateTime(QDate(987, 6, 5), QTime(4, 3, 2)) << "06-05-0987"
                                              << "04:03:02";
        // An invalid date-time gives empty texts, not zeros.
        QTest::newRow("none") << QDateTime() << ""
                              << "";
    }
    void stampTexts()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QCOMPARE(checkDateText(when), date);
        QCOMPARE(checkTimeText(when), time);
    }

    // The history's stamps: the offset of the zone at that date, hours and minutes.
    void isoStamps_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("stamp");
        // March is still daylight time in this southern zone, hence the larger offset.
        QTest::newRow("summer") << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3))
                                << "2024-03-07T09:05:03+13:45";
        QTest::newRow("winter") << QDateTime(QDate(2024, 7, 1), QTime(23, 0, 59))
                                << "2024-07-01T23:00:59+12:45";
        // The offset comes from the value itself, not from the process's zone, and is written as
        // +00:00 rather than Z.
        QTest::newRow("UTC") << QDateTime(QDate(2024, 7, 1), QTime(1, 2, 3), Qt::UTC)
                             << "2024-07-01T01:02:03+00:00";
        QTest::newRow("none") << QDateTime() << "";
    }
    void isoStamps()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, stamp);
        QCOMPARE(isoLocalText(when), stamp);
    }

    void readsTheLocalTime()
    {
        for (int reading = 0; reading < 3; ++reading) {
            const QDateTime before = QDateTime::currentDateTime();
            const QDateTime stamp = now();
            const QDateTime after = QDateTime::currentDateTime();
            QVERIFY(before <= stamp && stamp <= after);
            QCOMPARE(stamp.offsetFromUtc(), after.offsetFromUtc());
            // 13:45 is 49500 seconds and 12:45 is 45900; both leave 2700 after the whole hours.
            QVERIFY(stamp.offsetFromUtc() % 3600 != 0);
            const QString shown = checkDateText(stamp) + QLatin1Char(' ') + checkTimeText(stamp);
            // The second may turn between the readings, so the text of either neighbour is
            // accepted.
            QVERIFY(shown == checkDateText(before) + QLatin1Char(' ') + checkTimeText(before)
                    || shown == checkDateText(after) + QLatin1Char(' ') + checkTimeText(after));
        }
    }

    void testsMaySetTheTime()
    {
        const QDateTime fixed(QDate(2001, 3, 14), QTime(10, 22, 5));
        setClock([fixed] { return fixed; });
        QCOMPARE(now(), fixed);
        // An empty function brings the system clock back; the second of slack covers a tick
        // between the two readings.
        setClock({});
        QVERIFY(qAbs(now().secsTo(QDateTime::currentDateTime())) <= 1);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
