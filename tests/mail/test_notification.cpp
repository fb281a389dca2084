/*
 * Pins down the exact strings that messageIdentifier and notifiedStamp make of a date and time.
 */
#include "mail/notification.h"

#include <QTest>

class TestNotification : public QObject
{
    Q_OBJECT

private slots:
    void identifier_data();
    void identifier();
    void stamp();
};

void TestNotification::identifier_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");
    // Year, month and day stand without padding, then the seconds since midnight: 10 * 3600 =
    // 36000.
    QTest::newRow("example") << QDateTime(QDate(1999, 1, 20), QTime(10, 0, 0)) << "199912036000_Quillox";
    QTest::newRow("midnight") << QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0)) << "2001110_Quillox";
    // The 999 ms are cut off: 23:59:59.999 gives 86399, not 86400.
    QTest::newRow("last second") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999))
                                 << "2026123186399_Quillox";
}

void TestNotification::identifier()
{
    QFETCH(QDateTime, when);
    QTEST(messageIdentifier(when), "expected");
}

void TestNotification::stamp()
{
    // Here month and day are padded.
    QCOMPARE(notifiedStamp(QDateTime(QDate(1999, 1, 20), QTime(14, 5, 9))),
             QStringLiteral("01-20-1999; 14:05:09"));
}

QTEST_GUILESS_MAIN(TestNotification)
#include "test_notification.moc"
