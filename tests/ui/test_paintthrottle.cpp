/*
 * Counts a child widget's paints to check that 200 quick updates cause far fewer of them and that
 * one more update still gets painted.
 */
#include "ui/paintthrottle.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

// A throttled window still paints what changed last, just not at every change.
class CountingWidget : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

class TestPaintThrottle : public QObject
{
    Q_OBJECT
private slots:
    void coalescesAndStillPaintsTheLastChange()
    {
        QWidget window;
        auto *child = new CountingWidget;
        child->setParent(&window);
        child->resize(50, 50);
        new PaintThrottle(&window, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(child->paints > 0);
        // Lets paints left over from showing the window finish before the baseline is taken.
        QTest::qWait(60);
        const int before = child->paints;
        for (int i = 0; i < 200; ++i) {
            child->update();
            // Gives each update its own chance to paint; without this, Qt itself would merge all
            // 200 into one.
            QCoreApplication::processEvents();
        }
        QVERIFY(child->paints - before < 50);
        const int afterBurst = child->paints;
        child->update();
        // Polls because this paint may come late; a dropped one would leave the count at
        // afterBurst.
        QTRY_VERIFY_WITH_TIMEOUT(child->paints > afterBurst, 1000);
    }
};

QTEST_MAIN(TestPaintThrottle)
#include "test_paintthrottle.moc"
