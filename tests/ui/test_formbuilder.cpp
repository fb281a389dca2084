/*
 * Tests how tables of control descriptions become widgets. The conversion from twips is checked
 * first, since the geometry expected later rests on it. One test then builds a frame and a tab
 * control from a single table and looks the widgets up by name; another builds a button strip
 * whose row points at members of the test class itself, so the class serves as the form being
 * built.
 */
#include "ui/buttonstrip.h"
#include "ui/formbuilder.h"
#include "ui/twips.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

// The control table: twips become pixels, rows land in the frame they name, a caption
// names the control of the next row, tab pages go into their tab control, and a button
// strip's rows reach their members and handlers.
class TestFormBuilder : public QObject
{
    Q_OBJECT

public:
    // Starts null and is set only by the strip's row, through a pointer to this member; save() is
    // reached the same way and counts its calls.
    QPushButton *saveButton = nullptr;
    int saves = 0;
    void save() { ++saves; }

private slots:
    // 15 twips make a pixel; a place between two pixels goes to the nearer, on either
    // side of zero alike.
    void twipsRoundToTheNearestPixel_data()
    {
        QTest::addColumn<int>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("7, under half") << 7 << 0;
        QTest::newRow("8, over half") << 8 << 1;
        QTest::newRow("1320") << 1320 << 88;
        QTest::newRow("-7") << -7 << 0;
        QTest::newRow("-8") << -8 << -1;
        QTest::newRow("-15, left of the window") << -15 << -1;
        QTest::newRow("-23") << -23 << -2;
    }
    void twipsRoundToTheNearestPixel()
    {
        QFETCH(int, twips);
        QFETCH(int, pixels);
        // The leading :: is needed because the fetched variable twips hides the function of that
        // name. For 8 the quotient is 0.53, which gives 1; for -23 it is -1.53, which gives -2.
        QCOMPARE(::twips(twips), pixels);
        // The negated top checks the other side of zero with the same data row. Width 150 gives 10
        // and height 8 gives 1, so sizes are rounded like places.
        QCOMPARE(twipsRect(twips, -twips, 15 * 10, 8), QRect(pixels, -pixels, 10, 1));
    }

    void rowsLandInTheirFrames()
    {
        using K = ControlKind;
        // clang-format off
        const ControlSpec table[] = {
            {K::Frame, "Frame1", nullptr, "Frame:", 150, 150, 3000, 1500},
            {K::BoxLabel, nullptr, "Frame1", "&Name:", 150, 300, 900, 285},
            {K::TextBox, "Name", "Frame1", nullptr, 1080, 300, 1500, 285, "The partner's name"},
            {K::Label, "Hint", "Frame1", "Names are kept as typed.", 150, 600, 2400, 255},
            {K::TextBox, "Other", "Frame1", nullptr, 1080, 900, 1500, 285},
            {K::TabControl, "Tabs", nullptr, nullptr, 150, 1800, 3000, 1500},
            {K::TabPage, "First", "Tabs", "First tab", 0, 0, 0, 0},
            {K::TabPage, "Second", "Tabs", "Second tab", 0, 0, 0, 0},
            {K::Caption, nullptr, "Second", "&Page:", 90, 90, 900, 255},
            {K::TextBox, "Page", "Second", nullptr, 90, 390, 1500, 285},
        };
        // clang-format on
        QWidget client;
        // In this table each frame, tab control and page stands above the rows that name it as
        // their parent.
        buildControls(&client, table);

        auto *frame = control<QGroupBox>(&client, "Frame1");
        auto *name = control<QLineEdit>(&client, "Name");
        QCOMPARE(frame->title(), QStringLiteral("Frame:"));
        QCOMPARE(name->parentWidget(), frame);
        // 1080, 300, 1500 and 285 twips divided by 15 give 72, 20, 100 and 19, counted from the
        // frame's corner and not the window's.
        QCOMPARE(name->geometry(), QRect(72, 20, 100, 19));
        QCOMPARE(name->toolTip(), QStringLiteral("The partner's name"));
        // The label has no name to look up. An empty name matches any label, and the first direct
        // child is returned, so this relies on the "&Name:" row standing before the "Hint" row.
        auto *nameLabel = frame->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(nameLabel->text(), QStringLiteral("&Name:"));
        // The buddy is what makes the caption's mnemonic, Alt+N, move the focus to the box.
        QCOMPARE(nameLabel->buddy(), name);
        QCOMPARE(nameLabel->alignment(), Qt::AlignRight | Qt::AlignVCenter);

        auto *tabs = control<QTabWidget>(&client, "Tabs");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Second tab"));
        QCOMPARE(tabs->widget(1), control<QWidget>(&client, "Second"));
        auto *page = control<QLineEdit>(&client, "Page");
        QCOMPARE(page->parentWidget(), tabs->widget(1));
        auto *pageLabel = tabs->widget(1)->findChild<QLabel *>();
        QCOMPARE(pageLabel->buddy(), page);
        // A Caption is aligned left, unlike the BoxLabel above, which sits against the box on its
        // right.
        QVERIFY(pageLabel->alignment() & Qt::AlignLeft);
        // A plain label names nothing.
        QVERIFY(!control<QLabel>(&client, "Hint")->buddy());
    }

    void buttonStripReachesMembersAndHandlers()
    {
        const StripButton<TestFormBuilder> buttons[] = {
            {&TestFormBuilder::saveButton, "cmdUpdate", "&Save", 1500, 900, &TestFormBuilder::save,
             "Save it"},
        };
        QWidget area;
        QWidget *strip = buildButtonStrip<TestFormBuilder>(this, &area, buttons, 30);
        QCOMPARE(strip->objectName(), QStringLiteral("picButtons"));
        QVERIFY(saveButton);
        QCOMPARE(saveButton->parentWidget(), strip);
        // The row's 1500 and 900 twips give left 100 and width 60, and the 30 passed to the call
        // gives top 2.
        QCOMPARE(saveButton->geometry(), QRect(100, 2, 60, 20));
        QCOMPARE(saveButton->toolTip(), QStringLiteral("Save it"));
        QVERIFY(!saveButton->autoDefault());
        // A count of exactly 1 shows that the handler is connected once and runs on the object
        // passed as this.
        saveButton->click();
        QCOMPARE(saves, 1);
    }
};

QTEST_MAIN(TestFormBuilder)
#include "test_formbuilder.moc"
