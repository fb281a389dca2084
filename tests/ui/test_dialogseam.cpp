#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <optional>

// The real seam's hand-over to a program of the desktop: it starts without waiting, and
// a failure the program reports by its exit status comes back afterwards.
class TestDialogSeam : public QObject
{
    Q_OBJECT

private slots:
    void programsEndAreTold_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("told"); // 0: nothing told
        QTest::newRow("opened") << "exit 0" << 0;
        QTest::newRow("no viewer for the file") << "exit 3" << 3;
        QTest::newRow("crashed") << "kill -KILL $$" << -1;
    }
    void programsEndAreTold()
    {
        QFETCH(QString, script);
        QFETCH(int, told);
        std::optional<int> status;
        QVERIFY(dialogs().startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                                        [&status](int exitStatus) { status = exitStatus; }));
        // The process object goes once the program has ended.
        QVERIFY(QTest::qWaitFor(
            [] { return QCoreApplication::instance()->findChildren<QProcess *>().isEmpty(); }, 10000));
        QCOMPARE(status.value_or(0), told);
    }

    void programThatCannotStart()
    {
        bool told = false;
        QVERIFY(!dialogs().startDetached(QStringLiteral("/nonexistent/opener"), {},
                                         [&told](int) { told = true; }));
        QTest::qWait(50);
        QVERIFY(!told);
        QVERIFY(QCoreApplication::instance()->findChildren<QProcess *>().isEmpty());
    }
};

QTEST_MAIN(TestDialogSeam)
#include "test_dialogseam.moc"
