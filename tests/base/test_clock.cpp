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
        qputenv("TZ", "Pacific/Chatham");
        tzset();
    }

    void readsTheLocalTime()
    {
        for (int reading = 0; reading < 3; ++reading) {
            const QDateTime before = QDateTime::currentDateTime();
            const QDateTime stamp = now();
            const QDateTime after = QDateTime::currentDateTime();
            QVERIFY(before <= stamp && stamp <= after);
            QCOMPARE(stamp.offsetFromUtc(), after.offsetFromUtc());
            QVERIFY(stamp.offsetFromUtc() % 3600 != 0);
            const QString shown = checkDateText(stamp) + QLatin1Char(' ') + checkTimeText(stamp);
            QVERIFY(shown == checkDateText(before) + QLatin1Char(' ') + checkTimeText(before)
                    || shown == checkDateText(after) + QLatin1Char(' ') + checkTimeText(after));
        }
    }

    void testsMaySetTheTime()
    {
        const QDateTime fixed(QDate(2001, 3, 14), QTime(10, 22, 5));
        setClock([fixed] { return fixed; });
        QCOMPARE(now(), fixed);
        setClock({});
        QVERIFY(qAbs(now().secsTo(QDateTime::currentDateTime())) <= 1);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
