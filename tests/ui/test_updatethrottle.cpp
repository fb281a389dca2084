#include "ui/updatethrottle.h"

#include <QTest>

// A burst of changes is shown at once and then once more with the last of them; nothing
// is lost, and a flush or a cancel settles what is held back.
class TestUpdateThrottle : public QObject
{
    Q_OBJECT
private slots:
    void burstShowsTheFirstAtOnceAndTheLastSoon()
    {
        QStringList shown;
        QString latest;
        UpdateThrottle throttle(40, [&] { shown << latest; });
        for (int i = 0; i < 100; ++i) {
            latest = QString::number(i);
            throttle.request();
        }
        QCOMPARE(shown, QStringList{"0"});
        QVERIFY(throttle.isPending());
        QTRY_COMPARE_WITH_TIMEOUT(shown, (QStringList{"0", "99"}), 1000);
        QVERIFY(!throttle.isPending());
    }

    void flushAndCancelSettleAHeldBackUpdate()
    {
        int updates = 0;
        UpdateThrottle throttle(40, [&] { ++updates; });
        throttle.request();
        throttle.request();
        throttle.flush();
        QCOMPARE(updates, 2);
        throttle.flush();
        QCOMPARE(updates, 2);

        throttle.request();
        throttle.cancel();
        QTest::qWait(100);
        QCOMPARE(updates, 2);

        // Once the interval is over, the next change is shown at once again.
        throttle.request();
        QCOMPARE(updates, 3);
    }
};

QTEST_MAIN(TestUpdateThrottle)
#include "test_updatethrottle.moc"
