#include "ui/pacedhourglass.h"

#include <QGuiApplication>
#include <QTest>

namespace {

int pointersStacked()
{
    int count = 0;
    QList<QCursor> taken;
    while (QGuiApplication::overrideCursor()) {
        taken << *QGuiApplication::overrideCursor();
        QGuiApplication::restoreOverrideCursor();
        ++count;
    }
    for (auto it = taken.crbegin(); it != taken.crend(); ++it)
        QGuiApplication::setOverrideCursor(*it);
    return count;
}

}

// The hourglass shows at once and stays through a run of fetches; the arrow comes back
// once no fetch wanted the hourglass for a moment.
class TestPacedHourglass : public QObject
{
    Q_OBJECT

private slots:
    void hourglassThroughARun()
    {
        PacedHourglass pointer;
        for (int page = 0; page < 100; ++page) {
            pointer.show();
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
            pointer.hide();
        }
        QCOMPARE(pointersStacked(), 1);
        QTRY_COMPARE(pointersStacked(), 0);
    }

    void hourglassWantedStays()
    {
        PacedHourglass pointer;
        pointer.show();
        pointer.hide();
        pointer.show(); // the next page of a run, before the arrow came back
        QTest::qWait(100);
        QCOMPARE(pointersStacked(), 1);
        pointer.hide();
        QTRY_COMPARE(pointersStacked(), 0);
    }

    void arrowBackWhenTheWindowGoes()
    {
        {
            PacedHourglass pointer;
            pointer.show();
        }
        QCOMPARE(pointersStacked(), 0);
    }
};

QTEST_MAIN(TestPacedHourglass)
#include "test_pacedhourglass.moc"
