/*
 * Drives the main window through its widgets, menu actions and simulated input, and checks
 * captions, first states, option groups, the report window and the ways to exit. Before each test,
 * and each data row, init builds a fresh window and dialog script and replaces the window's
 * end-process hook with a counter, so a confirmed exit leaves the test run alive. The real ending
 * is checked in a second run of this same executable: a test starts it with an environment
 * variable that names a marker file, and main then takes the child path instead of running the
 * tests. The child reports back through its exit code and through the absence of that marker.
 */
#include "base/runstate.h"
#include "ui/exacttextedit.h"
#include "ui/recordnavigator.h"
#include "app/form2.h"
#include "app/frmmain.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Compared as a whole string in exitQuestion, so a change to the window's wording has to be made
// here too.
const QString exitQuestionText = QStringLiteral("You are about to exit Quillox. Continue?");

// Builds one comparable line from path, text, shortcut, check mark, disabled mark and object name,
// in that order: "&File/" and the F2 action give "&File/Goto &URL F2 =mnuGotoUrl". Separators
// return early as path plus "-", without a name.
QString describe(const QAction *entry, const QString &path)
{
    if (entry->isSeparator())
        return path + QLatin1Char('-');
    QString text = path + entry->text();
    // toString uses the portable form by default, so the expected "Ctrl+Z" does not depend on the
    // platform or the user's language.
    if (!entry->shortcut().isEmpty())
        text += QLatin1Char(' ') + entry->shortcut().toString();
    // An unchecked checkable entry still gets "[ ]", which keeps it distinct from an entry that
    // cannot be checked at all.
    if (entry->isCheckable())
        text += entry->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
    if (!entry->isEnabled())
        text += QStringLiteral(" (off)");
    return text + QStringLiteral(" =") + entry->objectName();
}

// Walks the menus depth first in display order. A submenu adds its title to the path but gets no
// line of its own, so its own enabled state does not appear and an empty submenu leaves no trace.
// A top-level action without a menu, such as "&Options", is listed with an empty path.
void describeMenu(const QList<QAction *> &entries, const QString &path, QStringList &out)
{
    for (const QAction *entry : entries) {
        if (entry->menu())
            describeMenu(entry->menu()->actions(), path + entry->text() + QLatin1Char('/'), out);
        else
            out << describe(entry, path);
    }
}

// Runs in a child process: the exit question answered Yes from inside a handler that
// lets events run must end the process before that handler goes on.
int endFromNestedLoop(int argc, char *argv[], const QString &markerFile)
{
    QApplication app(argc, argv);
    ScriptedDialogs dialogs;
    // Nothing is queued in this process, so the exit question has to be met by this default
    // answer.
    dialogs.defaultAnswer = QMessageBox::Yes;
    frmMain window;
    window.show();
    // Runs once app.exec() has started. The lambda captures locals by reference, which works
    // because this function does not return before exec() does. The end-process hook is left as it
    // is here, unlike in init.
    QTimer::singleShot(0, &window, [&] {
        QEventLoop letEventsRun;
        // The click is delivered by the inner loop, so the exit question and the ending take place
        // while this handler is still on the stack.
        QTimer::singleShot(0, window.Command2, &QToolButton::click);
        // Bounds the wait: if the process survives the Yes, the inner loop stops after two seconds
        // and the lines below leave the evidence.
        QTimer::singleShot(2000, &letEventsRun, &QEventLoop::quit);
        letEventsRun.exec();
        QFile marker(markerFile);
        marker.open(QIODevice::WriteOnly);
        marker.write("the handler resumed after the exit");
        // Ends the outer loop as well, so a surviving child finishes by itself, with a code the
        // parent can tell from the expected 0.
        QCoreApplication::exit(3);
    });
    return QApplication::exec();
}

}

// Qt Test runs the private slots as tests, with init and cleanup around each one and each data
// row. A slot ending in _data fills the table that its namesake reads with QFETCH. A void helper
// without parameters would be run as a test if placed among the slots.
class TestFrmMain : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<frmMain> m_window;
    // Counts calls of the replaced end-process hook since the last init.
    int m_endCalls = 0;

    // Translates a point from the widget's coordinates to the window's. The widget must be a
    // descendant of m_window, as mapTo requires.
    QPoint inWindow(const QWidget *widget, QPoint point) const
    {
        return widget->mapTo(m_window.get(), point);
    }

    // Sends the click to the native window instead of the widget, so Qt picks the receiver by
    // position and stacking. A click sent straight to the widget would reach it even where another
    // control covers it.
    void clickInWindow(const QWidget *widget, QPoint point)
    {
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, inWindow(widget, point));
    }

private slots:
    void init()
    {
        // Comes before the window is built, so that its constructor already meets the reset state.
        resetRunState();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_endCalls = 0;
        // The hook is static and outlives each window. With the counter in place the call returns,
        // so tests can go on to inspect the window after a Yes.
        frmMain::endProcess = [this] { ++m_endCalls; };
        m_window = std::make_unique<frmMain>();
        m_window->show();
        // clickInWindow needs the native window, which must be on screen before input is sent to
        // it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // viewReportShowsTheReport expects no current report at its start, so one left over from
        // an earlier test must go.
        if (Form2 *report = Form2::current())
            delete report;
        // Reverse of the order in init: the dialog script exists for the whole life of the window.
        m_window.reset();
        m_dialogs.reset();
    }

    // Every control the window's description lists is there, of its kind, with its
    // caption, tool tip and first state. What the places must achieve is tested for
    // every window by test_windowplaces.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<bool>("enabled");

        // The name serves both as row title and as the object name to look up. Controls are
        // expected to be enabled unless the row ends in false.
        const auto row = [](const char *name, const char *kind, const char *caption, const char *toolTip,
                            bool enabled = true) {
            QTest::newRow(name) << QString::fromLatin1(name) << QByteArray(kind)
                                << QString::fromLatin1(caption) << QString::fromLatin1(toolTip) << enabled;
        };
        row("Command6(2)", "QToolButton", "", "Goto this URL");
        row("Command6(3)", "QToolButton", "", "Check the page for existing code", false);
        row("Command6(0)", "QToolButton", "", "Edit Database");
        row("Command6(1)", "QToolButton", "", "View file in external browser");
        row("Data2", "RecordNavigator", "", "");
        row("text1", "ExactTextEdit", "", "");
        row("Frame2", "QGroupBox", "Code to search for:", "");
        row("Text2", "ExactTextEdit", "", "Code to look for in the HTML page");
        row("Frame5", "QGroupBox", "Automation:", "");
        row("Check1", "QCheckBox", "Auto-Check Links", "");
        row("Check2", "QCheckBox", "Auto-Send Email", "");
        row("Option5", "QRadioButton", "Auto send email", "");
        row("Option6", "QRadioButton", "Don't send email", "");
        row("Check4", "QCheckBox", "Incl.Search code", "");
        row("Check3", "QCheckBox", "Enable Logging", "");
        row("Frame3", "QGroupBox", "Check:", "");
        row("Option1", "QRadioButton", "This link", "");
        row("Option2", "QRadioButton", "All links", "");
        row("Option3", "QRadioButton", "Pending links", "");
        row("Option4", "QRadioButton", "Notified links", "");
        row("Frame1", "QGroupBox", "", "");
        row("Label2", "QLabel", "Link:", "");
        row("text3", "QLabel", "", "");
        row("Label3", "QLabel", "E-mail address to notify:", "");
        row("text4", "QLabel", "", "");
        row("Label4", "QLabel", "Name to address messages to:", "");
        row("text5", "QLabel", "", "");
        row("Data1", "RecordNavigator", "", "");
        row("Command9", "QPushButton", "&Edit field", "");
        row("Command10", "QPushButton", "Refresh DB", "");
        row("Frame4", "QGroupBox", "Status:", "");
        row("rtf", "QLineEdit", "", "");
        row("Image1(0)", "QLabel", "", "");
        row("Image1(1)", "QLabel", "", "");
        row("Label5", "QLabel", "Time:", "");
        row("ProgressBar1", "QProgressBar", "", "");
        row("Command8", "QToolButton", "", "Connect to Internet");
        row("cmdStop", "QToolButton", "", "Stop checking links", false);
        row("Command1", "QToolButton", "", "Connnect and Download HTML Page for viewing", false);
        row("cmdCheck", "QToolButton", "", "Check the page for existing code", false);
        row("Command2", "QToolButton", "", "Quit the program");
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, kind);
        QFETCH(QString, caption);
        QFETCH(QString, toolTip);
        QFETCH(bool, enabled);

        // Searches all levels below the central widget, so controls inside frames are found as
        // well.
        auto *widget = m_window->centralWidget()->findChild<QWidget *>(name);
        QVERIFY(widget);
        // inherits also accepts subclasses, so a row names the least class a control must have. On
        // failure the message gives the actual class.
        QVERIFY2(widget->inherits(kind), widget->metaObject()->className());
        // Where the caption is read depends on the kind; check boxes and radio buttons take the
        // button branch. For a line edit or progress bar no branch applies, so the empty caption
        // in its row is not compared.
        if (auto *frame = qobject_cast<QGroupBox *>(widget))
            QCOMPARE(frame->title(), caption);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            QCOMPARE(button->text(), caption);
        else if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), caption);
        QCOMPARE(widget->toolTip(), toolTip);
        QCOMPARE(widget->isEnabled(), enabled);
        QVERIFY(widget->isVisible());
        // Tool buttons have no caption in the table, so the icon must identify them on screen and
        // the accessible name must repeat the tool tip for assistive tools.
        if (auto *button = qobject_cast<QToolButton *>(widget)) {
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->accessibleName(), toolTip);
        }
    }

    void clientAreaHasTheGivenSize()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quillox"));
        // At 15 twips to the pixel, 11880 / 15 = 792 and 8025 / 15 = 535. The central widget is
        // measured because the menu bar and window frame lie outside it.
        QCOMPARE(m_window->centralWidget()->size(), QSize(792, 535)); // 11880 x 8025 twips
        QVERIFY(!m_window->windowIcon().isNull());
    }

    void controlArraysAndMembers()
    {
        // The array index must equal the number in the object name: Command6[2] is "Command6(2)",
        // whatever the order in which the controls were created.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_window->Command6[i]->objectName(), QStringLiteral("Command6(%1)").arg(i));
        QCOMPARE(m_window->Image1[0]->objectName(), QStringLiteral("Image1(0)"));
        QCOMPARE(m_window->Image1[1]->objectName(), QStringLiteral("Image1(1)"));
        QVERIFY(!m_window->Image1[0]->pixmap().isNull());
        QVERIFY(!m_window->Image1[1]->pixmap().isNull());
    }

    void menus()
    {
        QStringList shown;
        describeMenu(m_window->menuBar()->actions(), QString(), shown);
        // The lists are compared whole and in order, so an added, moved or renamed entry fails the
        // test until its line here is changed. View Report is off because the window starts with
        // Option1 chosen; see viewReportFollowsRunMode.
        const QStringList expected = {
            QStringLiteral("&File/Goto &URL F2 =mnuGotoUrl"),
            QStringLiteral("&File/C&heck F3 =mnuCheck"),
            QStringLiteral("&File/-"),
            QStringLiteral("&File/E&xit F4 =mnuExit"),
            QStringLiteral("&Edit/&Undo Ctrl+Z =mnuUndo"),
            QStringLiteral("&Edit/Cu&t Ctrl+X =mnuCut"),
            QStringLiteral("&Edit/Cop&y Ctrl+C =mnuCopy"),
            QStringLiteral("&Edit/&Paste Ctrl+V =mnuPaste"),
            QStringLiteral("&Database/Edit data&base F5 =mnuEditDatabase"),
            QStringLiteral("&Database/-"),
            QStringLiteral("&Database/Find &moved link... =mnuFindMovedLink"),
            QStringLiteral("&Database/Web &robot... =mnuWebRobot"),
            QStringLiteral("&Mail/&Send mail =mnusend"),
            QStringLiteral("&Mail/&Customize F6 =mnuCustomize"),
            QStringLiteral("&Mail/-"),
            QStringLiteral("&Mail/&Read mail =mnuReadMail"),
            QStringLiteral("&Reports/View &Report (off) =mnuViewReport"),
            QStringLiteral("&Reports/Check &history =mnuCheckHistory"),
            QStringLiteral("&Reports/-"),
            QStringLiteral("&Reports/&View Logfile =mnuViewLog"),
            QStringLiteral("&Reports/&Delete logfile =mnuDeleteLog"),
            QStringLiteral("&Reports/&Create New logfile =mnuCreateLog"),
            QStringLiteral("&Reports/-"),
            QStringLiteral("&Reports/Logging options/Unfound Links [x] =mnuunfound"),
            QStringLiteral("&Reports/Logging options/Found Links [x] =mnuFound"),
            QStringLiteral("&Reports/Logging options/Mail Status [x] =mnuMailstatus"),
            QStringLiteral("&Reports/Logging options/Date Stamp [x] =mnuDatestamp"),
            QStringLiteral("&Reports/Logging options/Time Stamp [x] =mnuTimestamp"),
            QStringLiteral("&Options =mnuoptions"),
            QStringLiteral("&About/&Us F8 =mnuUs"),
            QStringLiteral("&Help =mnuHelp"),
        };
        QCOMPARE(shown, expected);
        QCOMPARE(m_window->mnuTimestamp->objectName(), QStringLiteral("mnuTimestamp"));
    }

    void initialStates()
    {
        QVERIFY(m_window->Option1->isChecked());
        // Option5 and Option6 both start unchecked, so that group has no choice until the user
        // makes one. The casts give the list a single element type.
        for (QAbstractButton *button : {static_cast<QAbstractButton *>(m_window->Option2),
                                        static_cast<QAbstractButton *>(m_window->Option3),
                                        static_cast<QAbstractButton *>(m_window->Option4),
                                        static_cast<QAbstractButton *>(m_window->Option5),
                                        static_cast<QAbstractButton *>(m_window->Option6),
                                        static_cast<QAbstractButton *>(m_window->Check1),
                                        static_cast<QAbstractButton *>(m_window->Check2),
                                        static_cast<QAbstractButton *>(m_window->Check3),
                                        static_cast<QAbstractButton *>(m_window->Check4)})
            QVERIFY2(!button->isChecked(), qPrintable(button->objectName()));
        QCOMPARE(m_window->Timer1->interval(), 1000);
        QVERIFY(!m_window->Timer1->isActive());
        QCOMPARE(m_window->ProgressBar1->value(), 0);
        QVERIFY(m_window->rtf->text().isEmpty());
        QVERIFY(m_window->Image1[0]->isVisible());
        QVERIFY(m_window->Image1[1]->isVisible());
        QCOMPARE(m_window->Data2->caption(), QStringLiteral("Data2"));
        // A page of one multi-megabyte line must not be wrapped.
        QCOMPARE(m_window->text1->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(!m_window->text1->isReadOnly());
    }

    // With its default format a QLabel would detect the tags and render them as rich text; the
    // fixed plain format keeps the characters visible as typed.
    void partnerFieldsShowPlainText()
    {
        m_window->text5->setText(QStringLiteral("<b>Pat</b> & Co"));
        QCOMPARE(m_window->text5->textFormat(), Qt::PlainText);
    }

    // These boxes have no caption of their own, so a screen reader depends on the accessible name.
    void inputBoxesCarryNames()
    {
        for (QWidget *box : {static_cast<QWidget *>(m_window->text1), static_cast<QWidget *>(m_window->Text2),
                             static_cast<QWidget *>(m_window->rtf)})
            QVERIFY2(!box->accessibleName().isEmpty(), qPrintable(box->objectName()));
    }

    // Option1 to Option4 and Option5 to Option6 must exclude each other only within their own
    // group. Choosing Option3 clears Option1 and leaves the pair untouched; choosing Option5 and
    // then Option6 leaves Option3 checked, which a single shared group would not.
    void optionGroups()
    {
        clickInWindow(m_window->Option3, m_window->Option3->rect().center());
        QVERIFY(m_window->Option3->isChecked());
        QVERIFY(!m_window->Option1->isChecked());
        QVERIFY(!m_window->Option5->isChecked() && !m_window->Option6->isChecked());

        m_window->Option5->click();
        QVERIFY(m_window->Option5->isChecked());
        QVERIFY(m_window->Option3->isChecked());
        m_window->Option6->click();
        QVERIFY(m_window->Option6->isChecked());
        QVERIFY(!m_window->Option5->isChecked());
        QVERIFY(m_window->Option3->isChecked());
    }

    // "Auto-Send Email" lies under the two automation options; a click on either
    // option's caption where they overlap must reach the option.
    void optionCaptionsOverCheck2_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("Auto send email") << QStringLiteral("Option5");
        QTest::newRow("Don't send email") << QStringLiteral("Option6");
    }

    void optionCaptionsOverCheck2()
    {
        QFETCH(QString, option);
        auto *button = m_window->findChild<QRadioButton *>(option);
        // Both rectangles are in parent coordinates, and the click below maps the result from
        // Frame5, so all of this relies on the controls being direct children of Frame5. The check
        // for a non-empty overlap stops the test from passing on a meaningless point if the layout
        // changes.
        const QRect overlap = button->geometry() & m_window->Check2->geometry();
        QVERIFY(!overlap.isEmpty());
        clickInWindow(m_window->Frame5, overlap.center());
        QVERIFY(button->isChecked());
        QVERIFY(!m_window->Check2->isChecked());
    }

    // Options cover part of this check box, so the keyboard route is tested on its own: Tab must
    // lead from Check1 to Check2, and Space must toggle it.
    void check2ReachableByKeyboard()
    {
        m_window->activateWindow();
        // focusWidget() reports a widget only while the application has an active window, so the
        // test waits for activation first.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->Check1->setFocus();
        QTest::keyClick(m_window->Check1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_window->Check2);
        QTest::keyClick(m_window->Check2, Qt::Key_Space);
        QVERIFY(m_window->Check2->isChecked());
    }

    // Option2 turns the entry on, Option1 turns it off, and Option3 and Option4 leave it as it
    // was. That is why Pending is off alone but on after All. The last row goes off, on, on, off.
    void viewReportFollowsRunMode_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("All links") << QStringList{"Option2"} << true;
        QTest::newRow("All, then This link") << QStringList{"Option2", "Option1"} << false;
        QTest::newRow("All, then Pending") << QStringList{"Option2", "Option3"} << true;
        QTest::newRow("All, then Notified") << QStringList{"Option2", "Option4"} << true;
        QTest::newRow("Pending only") << QStringList{"Option3"} << false;
        QTest::newRow("Notified, All, Pending, This")
            << QStringList{"Option4", "Option2", "Option3", "Option1"} << false;
    }

    void viewReportFollowsRunMode()
    {
        QFETCH(QStringList, chosen);
        QFETCH(bool, enabled);
        for (const QString &name : chosen) {
            auto *option = m_window->findChild<QRadioButton *>(name);
            clickInWindow(option, option->rect().center());
            QVERIFY(option->isChecked());
        }
        QCOMPARE(m_window->mnuViewReport->isEnabled(), enabled);
    }

    void viewReportShowsTheReport()
    {
        // The action starts disabled, and triggering a disabled action does nothing, so All links
        // must be chosen first.
        m_window->Option2->click();
        QVERIFY(!Form2::current());
        m_window->mnuViewReport->trigger();
        QVERIFY(Form2::current());
        QVERIFY(Form2::current()->isVisible());
        // The report must leave the main window usable while it is open.
        QVERIFY(!Form2::current()->isModal());
    }

    // Places are in twips relative to the named widget, or to the central widget when the name is
    // empty. Only the bare background may open the report; a double click on a frame, a label or
    // even a disabled button must not count as one on the background.
    void doubleClickOnBackground_data()
    {
        QTest::addColumn<QString>("on");
        QTest::addColumn<QPoint>("twipsPlace");
        QTest::addColumn<bool>("showsReport");
        QTest::newRow("window background") << QString() << QPoint(2500, 200) << true;
        QTest::newRow("below the status frame") << QString() << QPoint(2500, 7990) << true;
        QTest::newRow("inside a frame") << QStringLiteral("Frame1") << QPoint(4000, 800) << false;
        QTest::newRow("on a label") << QStringLiteral("Label2") << QPoint(150, 100) << false;
        QTest::newRow("on a disabled button") << QStringLiteral("cmdStop") << QPoint(300, 300) << false;
    }

    void doubleClickOnBackground()
    {
        QFETCH(QString, on);
        QFETCH(QPoint, twipsPlace);
        QFETCH(bool, showsReport);
        const QWidget *target = on.isEmpty() ? m_window->centralWidget() : m_window->findChild<QWidget *>(on);
        // QPoint division rounds to the nearest pixel: (2500, 7990) becomes (167, 533), still
        // inside the client height of 535.
        const QPoint place = inWindow(target, twipsPlace / 15);
        QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, {}, place);
        // The null check comes first because no report exists in the rows that expect none.
        QCOMPARE(Form2::current() && Form2::current()->isVisible(), showsReport);
    }

    void exitQuestion_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        // Four ways with two answers each make eight rows. addRow is used because it formats the
        // title, which newRow does not.
        for (const char *way : {"close box", "Quit button", "Exit menu", "F4"}) {
            QTest::addRow("%s, No", way) << QString::fromLatin1(way) << QMessageBox::No;
            QTest::addRow("%s, Yes", way) << QString::fromLatin1(way) << QMessageBox::Yes;
        }
    }

    void exitQuestion()
    {
        QFETCH(QString, way);
        QFETCH(QMessageBox::StandardButton, answer);
        // Has to be queued before the exit is triggered, since the result is checked as soon as
        // the triggering call returns.
        m_dialogs->answers.enqueue(answer);
        if (way == QLatin1String("close box")) {
            m_window->close();
        } else if (way == QLatin1String("Quit button")) {
            QTest::mouseClick(m_window->Command2, Qt::LeftButton);
        } else if (way == QLatin1String("Exit menu")) {
            m_window->mnuExit->trigger();
        } else {
            // A shortcut fires only in the active window, so F4 needs activation, unlike the
            // direct calls above.
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
            QTest::keyClick(m_window.get(), Qt::Key_F4);
        }
        // Comparing with a one-entry list also proves that the question is asked exactly once,
        // whichever way the exit was started.
        QCOMPARE(m_dialogs->messages(), QStringList(exitQuestionText));
        QCOMPARE(m_dialogs->asked.first().buttons, QMessageBox::Yes | QMessageBox::No);
        const bool yes = answer == QMessageBox::Yes;
        // Yes must call the hook once, hide the window and mark it as ending; No must leave all
        // three as they were.
        QCOMPARE(m_endCalls, yes ? 1 : 0);
        QCOMPARE(m_window->isVisible(), !yes);
        QCOMPARE(m_window->isEnding(), yes);
    }

    // Needs a separate process, because the hook installed by init only counts and returns, while
    // here the process really has to end inside a running handler.
    void yesEndsTheProcessFromANestedLoop()
    {
        QTemporaryDir scratch;
        const QString marker = scratch.filePath(QStringLiteral("resumed"));
        // Declared after the temporary directory and so destroyed before it: a child still running
        // is killed before its marker's directory is removed.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Added to a copy of the current environment, so the child keeps settings such as the
        // choice of Qt platform plugin.
        env.insert(QStringLiteral("QUILLOX_END_FROM_NESTED_LOOP"), marker);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Far above the child's own two-second limit, which leaves room for a slow start.
        QVERIFY(child.waitForFinished(30000));
        // Tells a crash from a regular exit, as the exit code means something only for the latter.
        // Code 3 would mean the handler ran on; the marker shows the same even if the code came
        // out as 0.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(!QFile::exists(marker), "a handler ran on after Yes to the exit question");
    }
};

int main(int argc, char *argv[])
{
    // Decided before any QApplication exists, since a process may hold only one and
    // endFromNestedLoop creates its own. When the variable is unset or empty the tests run as
    // usual.
    const QString marker = qEnvironmentVariable("QUILLOX_END_FROM_NESTED_LOOP");
    if (!marker.isEmpty())
        return endFromNestedLoop(argc, argv, marker);
    QApplication app(argc, argv);
    TestFrmMain test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_frmmain.moc"
