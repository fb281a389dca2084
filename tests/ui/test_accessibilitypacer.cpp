#include "ui/accessibilitypacer.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAccessibleStateChangeEvent>
#include <QAccessibleTableModelChangeEvent>
#include <QAccessibleTextInsertEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// What the pacer hands on, as assistive technology would get it.
struct Told
{
    QAccessible::Event type;
    QObject *object;
    bool disabled = false; // of a state change
    int firstRow = -1;     // of a table change
    int lastRow = -1;
};
QList<Told> told;

void record(QAccessibleEvent *event)
{
    Told t{event->type(), event->object()};
    if (event->type() == QAccessible::StateChanged)
        t.disabled = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().disabled;
    if (event->type() == QAccessible::TableModelChanged) {
        t.firstRow = static_cast<QAccessibleTableModelChangeEvent *>(event)->firstRow();
        t.lastRow = static_cast<QAccessibleTableModelChangeEvent *>(event)->lastRow();
    }
    told << t;
}

QList<QAccessible::Event> typesTold()
{
    QList<QAccessible::Event> types;
    for (const Told &t : told)
        types << t.type;
    return types;
}

// Widgets tell Qt about changes only while assistive technology listens, which the
// test platform never does: the test tells the pacer what they would have told.
void tell(QAccessibleEvent &&event)
{
    AccessibilityPacer::handle(&event);
}

QAccessible::State disabledState()
{
    QAccessible::State state;
    state.disabled = true;
    return state;
}

}

// The pacer holds back the many small changes a run makes and tells the latest once a
// picture interval; what a listener needs at once still goes at once.
class TestAccessibilityPacer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(record); // the pacer hands on to it
        AccessibilityPacer::install();
    }
    void init() { told.clear(); }

    void manyNamesGoOnceAtThePace()
    {
        QLabel label;
        for (int page = 0; page < 100; ++page) {
            label.setText(QStringLiteral("http://partner%1.example/").arg(page));
            tell(QAccessibleEvent(&label, QAccessible::NameChanged));
        }
        QVERIFY(told.isEmpty());
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told[0].type, QAccessible::NameChanged);
        QCOMPARE(told[0].object, &label);
        // Nothing more was held for it: what goes at once goes alone.
        tell(QAccessibleEvent(&label, QAccessible::Focus));
        QCOMPARE(typesTold(), (QList<QAccessible::Event>{QAccessible::NameChanged, QAccessible::Focus}));
    }

    // A control that ends the interval as it began it changed nothing to tell.
    void onlyWhatChangedOverTheIntervalIsTold_data()
    {
        QTest::addColumn<bool>("disable");
        QTest::addColumn<bool>("enableAgain");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("showAgain");
        QTest::addColumn<QList<QAccessible::Event>>("expected");
        QTest::newRow("disabled and enabled again")
            << true << true << false << false << QList<QAccessible::Event>{};
        QTest::newRow("disabled") << true << false << false << false
                                  << QList<QAccessible::Event>{QAccessible::StateChanged};
        QTest::newRow("hidden and shown again")
            << false << false << true << true << QList<QAccessible::Event>{};
        QTest::newRow("hidden") << false << false << true << false
                                << QList<QAccessible::Event>{QAccessible::ObjectHide};
    }
    void onlyWhatChangedOverTheIntervalIsTold()
    {
        QFETCH(bool, disable);
        QFETCH(bool, enableAgain);
        QFETCH(bool, hide);
        QFETCH(bool, showAgain);
        QFETCH(QList<QAccessible::Event>, expected);
        QWidget window;
        QPushButton button(&window);
        window.show();
        for (int page = 0; page < 3; ++page) {
            if (disable) {
                button.setEnabled(false);
                tell(QAccessibleStateChangeEvent(&button, disabledState()));
            }
            if (enableAgain) {
                button.setEnabled(true);
                tell(QAccessibleStateChangeEvent(&button, disabledState()));
            }
            if (hide) {
                button.hide();
                tell(QAccessibleEvent(&button, QAccessible::ObjectHide));
            }
            if (showAgain) {
                button.show();
                tell(QAccessibleEvent(&button, QAccessible::ObjectShow));
            }
        }
        // Focus goes at once, after what was held back for the button.
        tell(QAccessibleEvent(&button, QAccessible::Focus));
        QCOMPARE(typesTold(), expected << QAccessible::Focus);
        if (disable && !enableAgain)
            QVERIFY(told[0].disabled);
    }

    // Focus and text go at once, after what was held back for the same control; what
    // was held for others waits for the interval.
    void othersGoAtOnceAfterWhatWasHeld()
    {
        QLabel label;
        QLineEdit status;
        tell(QAccessibleEvent(&label, QAccessible::NameChanged));
        tell(QAccessibleEvent(&status, QAccessible::NameChanged));
        status.setText(QStringLiteral("Found code..."));
        tell(QAccessibleTextInsertEvent(&status, 0, QStringLiteral("Found code...")));
        QCOMPARE(typesTold(),
                 (QList<QAccessible::Event>{QAccessible::NameChanged, QAccessible::TextInserted}));
        QCOMPARE(told[0].object, &status);
        tell(QAccessibleEvent(&label, QAccessible::Focus));
        QCOMPARE(typesTold(),
                 (QList<QAccessible::Event>{QAccessible::NameChanged, QAccessible::TextInserted,
                                            QAccessible::NameChanged, QAccessible::Focus}));
        QCOMPARE(told[2].object, &label);
    }

    // Rows added one by one to the report are told as one range; rows elsewhere are
    // told apart, in order.
    void rowsAddedAreToldTogether()
    {
        QListWidget list;
        for (int row = 0; row < 8; ++row)
            list.addItem(QStringLiteral("http://partner%1.example/").arg(row));
        auto inserted = [&list](int first, int last) {
            QAccessibleTableModelChangeEvent event(&list, QAccessibleTableModelChangeEvent::RowsInserted);
            event.setFirstRow(first);
            event.setLastRow(last);
            tell(std::move(event));
        };
        inserted(0, 0);
        inserted(1, 1);
        inserted(2, 3);
        QVERIFY(told.isEmpty());
        inserted(6, 6);
        QCOMPARE(told.size(), 2);
        QCOMPARE(QPair(told[0].firstRow, told[0].lastRow), QPair(0, 3));
        QCOMPARE(QPair(told[1].firstRow, told[1].lastRow), QPair(6, 6));
    }

    void aDestroyedControlDropsWhatWasHeld()
    {
        auto *label = new QLabel;
        QLabel other;
        tell(QAccessibleEvent(label, QAccessible::NameChanged));
        tell(QAccessibleEvent(label, QAccessible::ObjectDestroyed));
        delete label;
        tell(QAccessibleEvent(&other, QAccessible::NameChanged));
        QTRY_COMPARE(told.size(), 2);
        QCOMPARE(typesTold(),
                 (QList<QAccessible::Event>{QAccessible::ObjectDestroyed, QAccessible::NameChanged}));
        QCOMPARE(told[1].object, &other);
    }
};

QTEST_MAIN(TestAccessibilityPacer)
#include "test_accessibilitypacer.moc"
