/*
 * Drives the check report, the notify prompt, the stop dialog and the About box as a user would,
 * with simulated clicks and keys, and compares their texts, answers and effects on the run state.
 * Each test starts from a reset run state, a fresh owner window and new scripted dialogs, which
 * cleanup takes down again. The prompt and the stop dialog block until answered, so their tests
 * queue the answer before asking. Tests with several cases take them from the _data slot of the
 * same name.
 */
#include "base/makersite.h"
#include "base/runstate.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/frmstop.h"
#include "app/om.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Runs answer on the modal dialog as soon as it is on screen.
template<class Dialog> void whenShown(const std::function<void(Dialog *)> &answer)
{
    // The zero timer fires when an event loop next runs, which is the one the modal dialog starts,
    // so this must be called before the call that blocks. The lambda keeps its own copy of answer,
    // but whatever answer captures by reference must live until the dialog closes.
    QTimer::singleShot(0, [answer] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(dialog);
    });
}

QStringList rowTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// One entry per row in list order; anything but a full tick counts as false.
QList<bool> rowTicks(const QListWidget *list)
{
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i)
        ticks << (list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

}

class TestCheckWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<ScriptedDialogs> m_dialogs;

private slots:
    void init()
    {
        // The run state is shared by the whole program, so values left by one test would reach the
        // next.
        resetRunState();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_owner = std::make_unique<QWidget>();
        m_owner->show();
        // composeMail is static, and a test sets it to a lambda that refers to its local
        // variables; clearing it keeps later tests from calling that lambda.
        Form1::composeMail = nullptr;
    }

    void cleanup()
    {
        m_owner.reset(); // takes any report and About box with it
        // Deletions asked for with deleteLater normally wait for the event loop; delivering them
        // here keeps such windows from lasting into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dialogs.reset();
    }

    // --- the check report ---

    void reportCollectsRowsWhileHidden()
    {
        // No report may be left from an earlier test; instance then makes one and, asked again,
        // returns the same.
        QVERIFY(!Form2::current());
        Form2 *report = Form2::instance(m_owner.get());
        QCOMPARE(report->addRow(QStringLiteral("http://a.example/")), 0);
        QCOMPARE(Form2::instance(m_owner.get()), report);
        QCOMPARE(report->addRow(QStringLiteral("http://b.example/")), 1);
        // A repeated address gets a row of its own, since rows are told apart by their index.
        QCOMPARE(report->addRow(QStringLiteral("http://a.example/")), 2);
        report->tickRow(1);
        report->tickRow(7); // no such row: nothing happens
        QVERIFY(!report->isVisible());
        QCOMPARE(rowTexts(report->List1),
                 (QStringList{"http://a.example/", "http://b.example/", "http://a.example/"}));
        QCOMPARE(rowTicks(report->List1), (QList<bool>{false, true, false}));
        QCOMPARE(report->windowTitle(), QStringLiteral("Quillox Report"));
    }

    void userCannotChangeATick()
    {
        Form2 *report = Form2::instance(m_owner.get());
        // The index returned by addRow goes straight to tickRow, so row 0 is ticked and row 1 is
        // not.
        report->tickRow(report->addRow(QStringLiteral("http://found.example/")));
        report->addRow(QStringLiteral("http://missing.example/"));
        Form2::showReport(m_owner.get());
        QVERIFY(QTest::qWaitForWindowExposed(report));
        const int indicator = report->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        // Tries a ticked and an unticked row, each by mouse and by the space bar, the two ways a
        // list lets a user toggle a tick.
        for (int row = 0; row < 2; ++row) {
            const QRect place = report->List1->visualItemRect(report->List1->item(row));
            // Aims into the tick box at the row's left edge: an indicator 13 pixels wide gives 6 +
            // 3, so 9 pixels in.
            const QPoint onTick(place.left() + indicator / 2 + 3, place.center().y());
            QTest::mouseClick(report->List1->viewport(), Qt::LeftButton, {}, onTick);
            QTest::keyClick(report->List1, Qt::Key_Space);
        }
        QCOMPARE(rowTicks(report->List1), (QList<bool>{true, false}));
    }

    void reportSnakesIntoColumnsOneViewWide()
    {
        Form2 *report = Form2::instance(m_owner.get());
        // Enough rows to overflow one column, without which nothing would wrap.
        for (int i = 0; i < 200; ++i)
            report->addRow(QStringLiteral("http://partner%1.example/links.html").arg(i));
        Form2::showReport(m_owner.get());
        QVERIFY(QTest::qWaitForWindowExposed(report));
        QVERIFY(!report->isModal());
        QListWidget *list = report->List1;
        const int firstColumnX = list->visualItemRect(list->item(0)).x();
        // Rows of one column share their x, so the first row with another x opens the second
        // column.
        int nextColumn = 1;
        while (nextColumn < list->count() && list->visualItemRect(list->item(nextColumn)).x() == firstColumnX)
            ++nextColumn;
        // The lower bound rules out wrapping after a few rows. The upper bound shows that a wrap
        // took place, and it also ensures that the row looked up next exists.
        QVERIFY2(nextColumn > 10 && nextColumn < list->count(), "rows should fill a column, then wrap");
        const QRect second = list->visualItemRect(list->item(nextColumn));
        QCOMPARE(second.y(), list->visualItemRect(list->item(0)).y());
        // The second column starts at the top again and at least one view width to the right, so
        // the list scrolls sideways and not down.
        QVERIFY(second.x() - firstColumnX >= list->viewport()->width());
        QVERIFY(list->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
    }

    void closingDiscardsTheRows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << QStringLiteral("button");
        QTest::newRow("close box") << QStringLiteral("close box");
        QTest::newRow("Esc") << QStringLiteral("Esc");
    }

    void closingDiscardsTheRows()
    {
        QFETCH(QString, how);
        // Closing may delete the report or only hide it. The guarded pointer turns null in the
        // first case, and the checks below accept either, as long as a surviving report is hidden
        // and empty.
        QPointer<Form2> report = Form2::instance(m_owner.get());
        report->addRow(QStringLiteral("http://a.example/"));
        report->addRow(QStringLiteral("http://b.example/"));
        Form2::showReport(m_owner.get());
        QVERIFY(QTest::qWaitForWindowExposed(report));
        QCOMPARE(report->Command1->text(), QStringLiteral("&Close"));
        if (how == QLatin1String("button"))
            QTest::mouseClick(report->Command1, Qt::LeftButton);
        else if (how == QLatin1String("Esc"))
            QTest::keyClick(report, Qt::Key_Escape);
        else
            report->close();
        // Right after closing there must be no current report, whichever way it was closed.
        QVERIFY(!Form2::current());
        QVERIFY(!report || !report->isVisible());
        QVERIFY(!report || report->List1->count() == 0);

        Form2 *next = Form2::instance(m_owner.get());
        // Numbering starts at 0 again, which shows that the two old rows did not carry over.
        QCOMPARE(next->addRow(QStringLiteral("http://c.example/")), 0);
        QCOMPARE(rowTexts(next->List1), QStringList{"http://c.example/"});
        QVERIFY(!next->isVisible());
    }

    // --- the notify prompt ---

    void notifyPromptAnswers_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<Form1::Answer>("answer");
        QTest::addColumn<int>("composerRuns");
        QTest::addColumn<int>("mailDeclined");
        QTest::newRow("Yes") << QStringLiteral("Yes") << Form1::Answer::Yes << 1 << 0;
        // Here the composer closes the prompt while the click on Yes is still being handled; the
        // answer must stay Yes.
        QTest::newRow("Yes, composer closes the prompt")
            << QStringLiteral("Yes closing") << Form1::Answer::Yes << 1 << 0;
        QTest::newRow("No") << QStringLiteral("No") << Form1::Answer::No << 0 << 1;
        QTest::newRow("close box") << QStringLiteral("close box") << Form1::Answer::No << 0 << 1;
    }

    void notifyPromptAnswers()
    {
        QFETCH(QString, press);
        QFETCH(Form1::Answer, answer);
        QFETCH(int, composerRuns);
        QFETCH(int, mailDeclined);
        // Starts from the opposite of the expected value, 1 for the Yes cases that end at 0 and 0
        // for the others that end at 1, so a prompt that left it alone would fail.
        runState().mailDeclined = press.startsWith(QLatin1String("Yes")) ? 1 : 0;
        int runs = 0;
        bool promptOpenDuringComposer = false;
        Form1::composeMail = [&](QWidget *prompt) {
            ++runs;
            // Read before the composer may close the prompt, as it would be false afterwards.
            promptOpenDuringComposer = prompt->isVisible();
            if (press == QLatin1String("Yes closing"))
                prompt->close();
            // The composer reports false in every case, and the Yes cases still expect Yes.
            return false;
        };
        whenShown<Form1>([&](Form1 *prompt) {
            QCOMPARE(prompt->windowTitle(), QStringLiteral("Notify"));
            QCOMPARE(prompt->Label1->text(),
                     QStringLiteral("Link code not found! Would you like to notify them via email?"));
            // Both Yes cases press the same button; they differ only in what the composer does.
            if (press.startsWith(QLatin1String("Yes")))
                QTest::mouseClick(prompt->Command1, Qt::LeftButton);
            else if (press == QLatin1String("No"))
                QTest::mouseClick(prompt->Command2, Qt::LeftButton);
            else
                prompt->close();
        });
        QCOMPARE(Form1::ask(m_owner.get()), answer);
        QCOMPARE(runs, composerRuns);
        // Expected true only where the composer ran; in the other cases the flag keeps its initial
        // false.
        QCOMPARE(promptOpenDuringComposer, composerRuns > 0);
        QCOMPARE(runState().mailDeclined, qint16(mailDeclined));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // --- the stop dialog ---

    void stopDialogButtons_data()
    {
        QTest::addColumn<int>("button"); // -1: the close box
        QTest::addColumn<int>("stopRequest");
        QTest::addColumn<QStringList>("status");
        // Each row gives the button's index, the stop request it must leave and the status texts
        // it must send; only stopping all addresses sends one.
        QTest::newRow("This URL?") << 0 << 1 << QStringList{};
        QTest::newRow("All URL's?") << 1 << 2 << QStringList{"Link checking stopped...."};
        QTest::newRow("Cancel") << 2 << 0 << QStringList{};
        QTest::newRow("close box") << -1 << 0 << QStringList{};
    }

    void stopDialogButtons()
    {
        QFETCH(int, button);
        QFETCH(int, stopRequest);
        QFETCH(QStringList, status);
        // 5 is none of the expected results 0, 1 and 2, so a dialog that leaves the old request in
        // place is noticed, on Cancel and the close box too.
        runState().stopRequest = 5;
        whenShown<frmStop>([button](frmStop *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Downloads"));
            QCOMPARE(dialog->Command1[0]->text(), QStringLiteral("This URL?"));
            QCOMPARE(dialog->Command1[1]->text(), QStringLiteral("All URL's?"));
            QCOMPARE(dialog->Command1[2]->text(), QStringLiteral("Cancel"));
            QCOMPARE(dialog->Command1[1]->objectName(), QStringLiteral("Command1(1)"));
            // -1 is no index into the buttons, so it has to be sorted out before the click.
            if (button < 0)
                dialog->close();
            else
                QTest::mouseClick(dialog->Command1[button], Qt::LeftButton);
        });
        QStringList shown;
        const qint16 result = frmStop::ask(m_owner.get(), [&](const QString &text) { shown << text; });
        // The returned value and the one stored in the run state must agree.
        QCOMPARE(result, qint16(stopRequest));
        QCOMPARE(runState().stopRequest, qint16(stopRequest));
        QCOMPARE(shown, status);
    }

    // --- the About box ---

    void aboutShowsTheBuildsVersion()
    {
        // "2.5 Build: 86" for version 2.5.86.
        const QStringList parts = QStringLiteral(QUILLOX_VERSION_TEXT).split(QLatin1Char('.'));
        // Checked first because the next lines index all three parts.
        QCOMPARE(parts.size(), 3);
        om *about = om::showAbout(m_owner.get());
        QCOMPARE(about->Label3->text(), parts[0] + '.' + parts[1] + " Build: " + parts[2]);
        QCOMPARE(about->windowTitle(), QStringLiteral("About....."));
        QVERIFY(about->isVisible());
        QVERIFY(!about->isModal());
        QVERIFY(!(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Asking again while the box is open returns the same box, not a second one.
        QCOMPARE(om::showAbout(m_owner.get()), about);
        QTest::mouseClick(about->Command2, Qt::LeftButton);
        QVERIFY(!about->isVisible());
    }

    void aboutOpensTheMakersSite_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("handOverWorks");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("messages");
        const QString site = QString::fromLatin1(makerWebAddress);
        QTest::newRow("left press") << Qt::LeftButton << true << QStringList{site} << QStringList{};
        // When the hand-over fails the address has still been asked for once, and one message
        // names it.
        QTest::newRow("left press, no browser")
            << Qt::LeftButton << false << QStringList{site}
            << QStringList{"Unable to load '" + site
                           + "' : No program to open web addresses could be started (Error 31)"};
        // Only the left button opens the site; a right press asks for nothing.
        QTest::newRow("right press") << Qt::RightButton << true << QStringList{} << QStringList{};
    }

    void aboutOpensTheMakersSite()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, handOverWorks);
        QFETCH(QStringList, urls);
        QFETCH(QStringList, messages);
        // Set before the press, as it decides whether the hand-over of the address succeeds.
        m_dialogs->urlResult = handOverWorks;
        om *about = om::showAbout(m_owner.get());
        QCOMPARE(about->lblURL->text(), QString::fromLatin1(makerWebAddress));
        QCOMPARE(about->lblURL->cursor().shape(), Qt::PointingHandCursor);
        QTest::mousePress(about->lblURL, button);
        QTest::mouseRelease(about->lblURL, button);
        QStringList opened;
        // The record can hold more than addresses, so only entries of the kind "url" are compared
        // with the expected ones.
        for (const ScriptedDialogs::Asked &asked : m_dialogs->asked)
            if (asked.kind == QLatin1String("url"))
                opened << asked.text;
        QCOMPARE(opened, urls);
        QCOMPARE(m_dialogs->messages(), messages);
        // No override cursor may be left behind, whether or not the site could be opened.
        QVERIFY(!QApplication::overrideCursor());
    }
};

// The moc output is included after this because the class with Q_OBJECT is declared in a source
// file, not in a header.
QTEST_MAIN(TestCheckWindows)
#include "test_checkwindows.moc"
