/*
 * Checks the wait that retryAfterSeconds() derives from a response's status and Retry-After value.
 * Each row builds a FetchDetails, and a fixed current time and a cap of 60 seconds keep the
 * results repeatable.
 */
#include "fetch/retryafter.h"

#include <QTest>

// How long a busy server asks to be left alone before the page is asked for again.
class TestRetryAfter : public QObject
{
    Q_OBJECT

private slots:
    void seconds_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("value"); // empty: no Retry-After at all
        QTest::addColumn<int>("seconds");      // -1: no retry
        QTest::newRow("429 with seconds") << 429 << QByteArray("1") << 1;
        QTest::newRow("503 with seconds") << 503 << QByteArray(" 30 ") << 30;
        QTest::newRow("more than the cap") << 429 << QByteArray("3600") << 60;
        // Twenty digits overflow even a 64-bit integer; the value must still count as a long wait
        // and be capped, not rejected as unreadable.
        QTest::newRow("more digits than a number holds") << 503 << QByteArray("99999999999999999999") << 60;
        QTest::newRow("a date 20 s ahead") << 503 << QByteArray("Wed, 14 Mar 2001 10:22:25 GMT") << 20;
        // A moment already gone means retry at once, which is 0 and not the -1 of no retry.
        QTest::newRow("a date passed") << 429 << QByteArray("Wed, 14 Mar 2001 10:00:00 GMT") << 0;
        QTest::newRow("neither") << 503 << QByteArray("soon") << -1;
        QTest::newRow("negative") << 429 << QByteArray("-5") << -1;
        QTest::newRow("none given") << 503 << QByteArray() << -1;
        QTest::newRow("another status") << 500 << QByteArray("1") << -1;
    }

    void seconds()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, value);
        QFETCH(int, seconds);
        FetchDetails details;
        details.httpStatus = status;
        details.headers.append({QByteArray("Content-Type"), QByteArray("text/html")});
        // The lower-case name, placed after another header, requires a search that ignores case.
        if (!value.isEmpty())
            details.headers.append({QByteArray("retry-after"), value});
        // Twenty seconds before the 10:22:25 used in the table.
        const QDateTime now(QDate(2001, 3, 14), QTime(10, 22, 5), Qt::UTC);
        const std::optional<int> wait = retryAfterSeconds(details, now, 60);
        QCOMPARE(wait.value_or(-1), seconds);
    }
};

QTEST_MAIN(TestRetryAfter)
#include "test_retryafter.moc"
