/*
 * Builds the main window from two tables, one of controls and one of menu entries, and handles
 * ending, the report and the check history. Controls are created under object names, looked up by
 * those names into members, then styled, given their first states and only afterwards connected,
 * so those first states reach no control handler. Menu rows carry pointers to members, which lets
 * one loop create an entry, store it and connect it. The close box, the quit button and the exit
 * entry share one question and one flag, m_ending, which keeps the question from being asked
 * twice.
 */
#include "app/frmmain.h"

#include "fetch/codematch.h"
#include "fetch/inet.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "ui/accessibilitypacer.h"
#include "ui/dialogseam.h"
#include "ui/exacttextedit.h"
#include "ui/formbuilder.h"
#include "ui/paintthrottle.h"
#include "ui/recordnavigator.h"
#include "ui/twips.h"
#include "ui/updatethrottle.h"
#include "ui/windowtools.h"
#include "diagnostics/checkdiagnostics.h"
#include "diagnostics/checkhistorywindow.h"
#include "app/form2.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

namespace {

using K = ControlKind;

// The main window's client area, below the menu bar, in tab order.
// clang-format off
constexpr ControlSpec controls[] = {
    {K::PictureButton, "Command6(2)", nullptr, nullptr, 135, 60, 360, 345, "Goto this URL", "go-jump"},
    {K::PictureButton, "Command6(3)", nullptr, nullptr, 525, 60, 360, 345, "Check the page for existing code", "edit-find"},
    {K::PictureButton, "Command6(0)", nullptr, nullptr, 990, 60, 360, 345, "Edit Database", "document-properties"},
    {K::PictureButton, "Command6(1)", nullptr, nullptr, 1410, 60, 360, 345, "View file in external browser", "web-browser"},
    {K::Navigator, "Data2", nullptr, "Data2", 3240, 165, 1410, 300},
    {K::ExactTextBox, "text1", nullptr, nullptr, 90, 480, 11580, 3300},

    {K::Frame, "Frame2", nullptr, "Code to search for:", 75, 3915, 5205, 2535},
    {K::ExactTextBox, "Text2", "Frame2", nullptr, 75, 225, 5055, 2175, "Code to look for in the HTML page"},

    // Check2 comes before the two option buttons, which are stacked over it.
    {K::Frame, "Frame5", nullptr, "Automation:", 5325, 3900, 6375, 600},
    {K::CheckBox, "Check1", "Frame5", "Auto-Check Links", 60, 285, 1560, 195},
    {K::CheckBox, "Check2", "Frame5", "Auto-Send Email", 1650, 255, 1530, 255},
    {K::OptionButton, "Option5", "Frame5", "Auto send email", 1635, 120, 1455, 255},
    {K::OptionButton, "Option6", "Frame5", "Don't send email", 1635, 360, 1485, 195},
    {K::CheckBox, "Check4", "Frame5", "Incl.Search code", 3165, 285, 1545, 210},
    {K::CheckBox, "Check3", "Frame5", "Enable Logging", 4815, 255, 1440, 285},

    {K::Frame, "Frame3", nullptr, "Check:", 5325, 4515, 6390, 525},
    {K::OptionButton, "Option1", "Frame3", "This link", 165, 225, 1230, 240},
    {K::OptionButton, "Option2", "Frame3", "All links", 1650, 225, 1140, 210},
    {K::OptionButton, "Option3", "Frame3", "Pending links", 2970, 225, 1260, 195},
    {K::OptionButton, "Option4", "Frame3", "Notified links", 4455, 225, 1680, 210},

    {K::Frame, "Frame1", nullptr, nullptr, 5325, 5025, 6420, 2190},
    {K::Label, "Label2", "Frame1", "Link:", 105, 165, 690, 225},
    {K::FieldLabel, "text3", "Frame1", nullptr, 120, 375, 6120, 260},
    {K::Label, "Label3", "Frame1", "E-mail address to notify:", 120, 765, 2475, 210},
    {K::FieldLabel, "text4", "Frame1", nullptr, 120, 975, 6120, 260},
    {K::Label, "Label4", "Frame1", "Name to address messages to:", 105, 1245, 2805, 210},
    {K::FieldLabel, "text5", "Frame1", nullptr, 120, 1425, 6120, 260},
    {K::Navigator, "Data1", "Frame1", nullptr, 150, 1785, 3795, 345},
    {K::Button, "Command9", "Frame1", "&Edit field", 4005, 1800, 1005, 330},
    {K::Button, "Command10", "Frame1", "Refresh DB", 5115, 1800, 1185, 330},

    {K::Frame, "Frame4", nullptr, "Status:", 75, 6525, 5190, 1410},
    {K::TextBox, "rtf", "Frame4", nullptr, 105, 285, 4485, 285},
    {K::Picture, "Image1(0)", "Frame4", nullptr, 4695, 225, 300, 315, nullptr, "network-idle"},
    {K::Picture, "Image1(1)", "Frame4", nullptr, 4710, 240, 315, 315, nullptr, "network-receive"},
    {K::Label, "Label5", "Frame4", "Time:", 105, 735, 810, 165},
    {K::ProgressBar, "ProgressBar1", "Frame4", nullptr, 120, 1020, 4905, 285},

    {K::PictureButton, "Command8", nullptr, nullptr, 5505, 7290, 1125, 600, "Connect to Internet", "network-transmit-receive"},
    {K::PictureButton, "cmdStop", nullptr, nullptr, 6660, 7290, 1215, 600, "Stop checking links", "process-stop"},
    {K::PictureButton, "Command1", nullptr, nullptr, 7935, 7290, 1215, 600, "Connnect and Download HTML Page for viewing", "go-down"},
    {K::PictureButton, "cmdCheck", nullptr, nullptr, 9195, 7290, 1215, 600, "Check the page for existing code", "edit-find"},
    {K::PictureButton, "Command2", nullptr, nullptr, 10515, 7290, 1215, 600, "Quit the program", "application-exit"},
};
// clang-format on

constexpr int clientWidth = 11880;
// The height has to cover the lowest row of the table: Frame4 ends at 6525 + 1410 = 7935, which
// leaves 90 below it. The width does the same for Frame1, which ends at 5325 + 6420 = 11745 of
// 11880. A control placed further out needs a larger value here.
constexpr int clientHeight = 8025;
constexpr int windowLeft = 60;
constexpr int windowTop = 630;

// Decides which fields of a row are used. Menu and Separator rows have no action to store, Entry
// and CheckEntry rows need a parent menu, and a Command goes straight on the menu bar whatever its
// parent field says.
enum class MenuKind { Menu, Entry, CheckEntry, Separator, Command };

using F = frmMain;
using M = MenuKind;

}

// One row of the menu table. It is a plain aggregate, so fields left off the end of a row are
// null: a Menu row stops after its caption and has neither member nor handler. buildMenus() relies
// on this and leaves such rows before it reaches those fields.
struct frmMain::MenuSpec
{
    MenuKind kind;
    // Becomes the object name. For a menu it is also the key by which later rows find their
    // parent; separators have none.
    const char *name;
    const char *parent; // the menu holding the entry; nullptr: the menu bar
    const char *caption;
    // Key text as QKeySequence reads it, such as "Ctrl+Z"; nullptr for an entry without a
    // shortcut.
    const char *shortcut;
    QAction *frmMain::*member;  // the entry's member, named as the entry
    void (frmMain::*handler)(); // what choosing the entry runs
};

// The menu bar in order: a row per menu, entry and separator. A new entry is one row
// here, with its member and its handler declared beside the others in frmmain.h.
const frmMain::MenuSpec frmMain::menus[] = {
    {M::Menu, "mnuFile", nullptr, "&File"},
    {M::Entry, "mnuGotoUrl", "mnuFile", "Goto &URL", "F2", &F::mnuGotoUrl, &F::mnuGotoUrlClicked},
    {M::Entry, "mnuCheck", "mnuFile", "C&heck", "F3", &F::mnuCheck, &F::mnuCheckClicked},
    {M::Separator, nullptr, "mnuFile", nullptr},
    {M::Entry, "mnuExit", "mnuFile", "E&xit", "F4", &F::mnuExit, &F::mnuExitClicked},
    {M::Menu, "mnuEdit", nullptr, "&Edit"},
    {M::Entry, "mnuUndo", "mnuEdit", "&Undo", "Ctrl+Z", &F::mnuUndo, &F::mnuUndoClicked},
    {M::Entry, "mnuCut", "mnuEdit", "Cu&t", "Ctrl+X", &F::mnuCut, &F::mnuCutClicked},
    {M::Entry, "mnuCopy", "mnuEdit", "Cop&y", "Ctrl+C", &F::mnuCopy, &F::mnuCopyClicked},
    {M::Entry, "mnuPaste", "mnuEdit", "&Paste", "Ctrl+V", &F::mnuPaste, &F::mnuPasteClicked},
    {M::Menu, "mnuDatabase", nullptr, "&Database"},
    {M::Entry, "mnuEditDatabase", "mnuDatabase", "Edit data&base", "F5", &F::mnuEditDatabase,
     &F::mnuEditDatabaseClicked},
    {M::Separator, nullptr, "mnuDatabase", nullptr},
    {M::Entry, "mnuFindMovedLink", "mnuDatabase", "Find &moved link...", nullptr, &F::mnuFindMovedLink,
     &F::mnuFindMovedLinkClicked},
    {M::Entry, "mnuWebRobot", "mnuDatabase", "Web &robot...", nullptr, &F::mnuWebRobot,
     &F::mnuWebRobotClicked},
    {M::Menu, "mnuMail", nullptr, "&Mail"},
    {M::Entry, "mnusend", "mnuMail", "&Send mail", nullptr, &F::mnusend, &F::mnusendClicked},
    {M::Entry, "mnuCustomize", "mnuMail", "&Customize", "F6", &F::mnuCustomize, &F::mnuCustomizeClicked},
    {M::Separator, nullptr, "mnuMail", nullptr},
    {M::Entry, "mnuReadMail", "mnuMail", "&Read mail", nullptr, &F::mnuReadMail, &F::mnuReadMailClicked},
    {M::Menu, "mnuReports", nullptr, "&Reports"},
    {M::Entry, "mnuViewReport", "mnuReports", "View &Report", nullptr, &F::mnuViewReport,
     &F::mnuViewReportClicked},
    {M::Entry, "mnuCheckHistory", "mnuReports", "Check &history", nullptr, &F::mnuCheckHistory,
     &F::mnuCheckHistoryClicked},
    {M::Separator, nullptr, "mnuReports", nullptr},
    {M::Entry, "mnuViewLog", "mnuReports", "&View Logfile", nullptr, &F::mnuViewLog, &F::mnuViewLogClicked},
    {M::Entry, "mnuDeleteLog", "mnuReports", "&Delete logfile", nullptr, &F::mnuDeleteLog,
     &F::mnuDeleteLogClicked},
    {M::Entry, "mnuCreateLog", "mnuReports", "&Create New logfile", nullptr, &F::mnuCreateLog,
     &F::mnuCreateLogClicked},
    {M::Separator, nullptr, "mnuReports", nullptr},
    {M::Menu, "mnuLogOptions", "mnuReports", "Logging options"},
    {M::CheckEntry, "mnuunfound", "mnuLogOptions", "Unfound Links", nullptr, &F::mnuunfound,
     &F::mnuunfoundClicked},
    {M::CheckEntry, "mnuFound", "mnuLogOptions", "Found Links", nullptr, &F::mnuFound, &F::mnuFoundClicked},
    {M::CheckEntry, "mnuMailstatus", "mnuLogOptions", "Mail Status", nullptr, &F::mnuMailstatus,
     &F::mnuMailstatusClicked},
    {M::CheckEntry, "mnuDatestamp", "mnuLogOptions", "Date Stamp", nullptr, &F::mnuDatestamp,
     &F::mnuDatestampClicked},
    {M::CheckEntry, "mnuTimestamp", "mnuLogOptions", "Time Stamp", nullptr, &F::mnuTimestamp,
     &F::mnuTimestampClicked},
    {M::Command, "mnuoptions", nullptr, "&Options", nullptr, &F::mnuoptions, &F::mnuoptionsClicked},
    {M::Menu, "mnuAbout", nullptr, "&About"},
    {M::Entry, "mnuUs", "mnuAbout", "&Us", "F8", &F::mnuUs, &F::mnuUsClicked},
    {M::Command, "mnuHelp", nullptr, "&Help", nullptr, &F::mnuHelp, &F::mnuHelpClicked},
};

// The default way to end, kept in a replaceable function. The order matters: first the commit
// thread finishes, then buffered output is written, and only then does the process stop.
std::function<void()> frmMain::endProcess = [] {
    // Nothing further is saved: every committed database change is already on disk,
    // once a commit handed to the commit thread has ended.
    LinkDatabase::waitForCommitsBehind();
    // _Exit() does not promise to write out what C streams still hold in their buffers, so it is
    // done here; nullptr means every open output stream.
    std::fflush(nullptr);
    // Ends with status 0 without running destructors or atexit handlers. Anything that must happen
    // at the end has to stand above this line.
    std::_Exit(0);
};

// The order of the calls is fixed. findControls() needs the widgets from buildWindow() and fills
// the pointers that the next three steps use unchecked; buildMenus() has to come before
// setInitialStates(), which disables a menu entry.
frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quillox"));
    setWindowIcon(pictureIcon(QStringLiteral("quillox")));
    buildWindow();
    buildMenus();
    findControls();
    styleControls();
    setInitialStates();
    // Comes after setInitialStates() because checking Option1 there emits toggled, which would
    // otherwise run option1Toggled() before bindPartners() has been called.
    connectControls();
    bindPartners();
    new PaintThrottle(this, UpdateThrottle::pictureIntervalMs);
    AccessibilityPacer::install();
    buildStatusLine();
    buildBusyIndicators();
    buildTransfer();
    // The given size is that of the client area; the menu bar comes on top of it.
    resize(twips(clientWidth), twips(clientHeight) + menuBar()->sizeHint().height());
    // move() places the corner of the window's outer frame, title bar included, whereas resize()
    // counts only the area inside that frame.
    move(twips(windowLeft), twips(windowTop));
}

// The controls, the menu entries and the timer have this window as an ancestor, so Qt deletes them
// with it; nothing is deleted by hand.
frmMain::~frmMain() = default;

// Creates the central widget with its controls, then the helpers that have no place in the table.
// The members for the controls are still null afterwards; findControls() sets them.
void frmMain::buildWindow()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // Set on the client widget, so the controls inside inherit it while the menu bar, which lies
    // outside, does not.
    client->setFont(formFont());
    // The window takes ownership of the widget. Later steps reach it through centralWidget(), so
    // this has to precede findControls() and everything after it.
    setCentralWidget(client);
    buildControls(client, controls);
    client->installEventFilter(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Sets the period in milliseconds only; the timer does not run until it is started.
    Timer1->setInterval(1000);
    Inet1 = new Inet(this);
    Inet1->setObjectName(QStringLiteral("Inet1"));
    m_diagnostics = new CheckDiagnostics(this);
}

// Makes a single pass over the table, so a menu's row must stand above the rows that name it as
// parent. For example, mnuLogOptions is created inside mnuReports before its five check entries
// look it up.
void frmMain::buildMenus()
{
    for (const MenuSpec &spec : menus) {
        // The search covers the whole tree below the window, so submenus are found as well. The
        // parent must be spelt exactly as in its own row: a null result puts a Menu row on the
        // menu bar, and entry and separator rows use the pointer unchecked.
        QMenu *parentMenu = spec.parent ? findChild<QMenu *>(QString::fromLatin1(spec.parent)) : nullptr;
        // Separator rows have no caption; fromLatin1() turns nullptr into a null string.
        const QString caption = QString::fromLatin1(spec.caption);
        QAction *entry = nullptr;
        switch (spec.kind) {
        case MenuKind::Menu: {
            QMenu *menu = parentMenu ? parentMenu->addMenu(caption) : menuBar()->addMenu(caption);
            // Without this name, findChild() could not find the menu for the rows below it.
            menu->setObjectName(QString::fromLatin1(spec.name));
            break;
        }
        case MenuKind::Separator:
            parentMenu->addSeparator();
            break;
        case MenuKind::Command:
            // A menu bar title that is a command of its own, with no menu under it.
            entry = menuBar()->addAction(caption);
            break;
        case MenuKind::Entry:
        case MenuKind::CheckEntry:
            entry = parentMenu->addAction(caption);
            break;
        }
        // Menu and Separator rows stop here, since their member and handler are null.
        if (!entry)
            continue;
        entry->setObjectName(QString::fromLatin1(spec.name));
        // addAction() made the menu or the menu bar the parent. Now the window owns the entry
        // directly; it still appears in its menu, because a widget's list of actions does not
        // depend on the parent.
        entry->setParent(this);
        if (spec.shortcut)
            entry->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut)));
        // Check entries start checked. Setting the mark from code does not run the handler,
        // because setChecked() emits toggled and the connection below uses triggered.
        if (spec.kind == MenuKind::CheckEntry) {
            entry->setCheckable(true);
            entry->setChecked(true);
        }
        // Stores the action through the row's member pointer: for the "F2" row this amounts to
        // mnuGotoUrl = entry.
        this->*spec.member = entry;
        // triggered also carries the checked state, but the handlers take no argument, so Qt drops
        // it. A handler that needs the state can read it from its action.
        connect(entry, &QAction::triggered, this, spec.handler);
    }
}

// Fetches each control by object name and widget type, so both must agree with the controls table:
// a PictureButton row is fetched as QToolButton, an ExactTextBox row as ExactTextEdit. Renaming a
// row or changing its kind means changing the matching line here.
void frmMain::findControls()
{
    const QWidget *client = centralWidget();
    // The table lists these buttons in tab order, 2, 3, 0, 1. The index in the name, not the place
    // of the row, decides the array slot, so reordering the rows does not change which button is
    // which.
    for (int i = 0; i < 4; ++i)
        Command6[i] = control<QToolButton>(client, qPrintable(QStringLiteral("Command6(%1)").arg(i)));
    Data2 = control<RecordNavigator>(client, "Data2");
    text1 = control<ExactTextEdit>(client, "text1");
    Frame2 = control<QGroupBox>(client, "Frame2");
    Text2 = control<ExactTextEdit>(client, "Text2");
    Frame5 = control<QGroupBox>(client, "Frame5");
    Check1 = control<QCheckBox>(client, "Check1");
    Check2 = control<QCheckBox>(client, "Check2");
    Option5 = control<QRadioButton>(client, "Option5");
    Option6 = control<QRadioButton>(client, "Option6");
    Check4 = control<QCheckBox>(client, "Check4");
    Check3 = control<QCheckBox>(client, "Check3");
    Frame3 = control<QGroupBox>(client, "Frame3");
    Option1 = control<QRadioButton>(client, "Option1");
    Option2 = control<QRadioButton>(client, "Option2");
    Option3 = control<QRadioButton>(client, "Option3");
    Option4 = control<QRadioButton>(client, "Option4");
    Frame1 = control<QGroupBox>(client, "Frame1");
    Label2 = control<QLabel>(client, "Label2");
    text3 = control<QLabel>(client, "text3");
    Label3 = control<QLabel>(client, "Label3");
    text4 = control<QLabel>(client, "text4");
    Label4 = control<QLabel>(client, "Label4");
    text5 = control<QLabel>(client, "text5");
    Data1 = control<RecordNavigator>(client, "Data1");
    Command9 = control<QPushButton>(client, "Command9");
    Command10 = control<QPushButton>(client, "Command10");
    Frame4 = control<QGroupBox>(client, "Frame4");
    rtf = control<QLineEdit>(client, "rtf");
    Image1[0] = control<QLabel>(client, "Image1(0)");
    Image1[1] = control<QLabel>(client, "Image1(1)");
    Label5 = control<QLabel>(client, "Label5");
    ProgressBar1 = control<QProgressBar>(client, "ProgressBar1");
    Command8 = control<QToolButton>(client, "Command8");
    cmdStop = control<QToolButton>(client, "cmdStop");
    Command1 = control<QToolButton>(client, "Command1");
    cmdCheck = control<QToolButton>(client, "cmdCheck");
    Command2 = control<QToolButton>(client, "Command2");
}

// Sets what the table has no column for: style, fonts, accessible names, tool tips and stacking.
// The # selectors in the style sheet match object names, so a renamed Frame2 or Option5 would
// silently lose its rule.
void frmMain::styleControls()
{
    // Frame captions sit on the frame's top line, and the captions of check boxes and
    // option buttons start close to their boxes, as the window's small controls need.
    centralWidget()->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"
                       "QGroupBox#Frame2::title, QGroupBox#Frame4::title { color: #0000ff; }"
                       "QCheckBox, QRadioButton { spacing: 2px; }"
                       "QRadioButton#Option5, QRadioButton#Option6 { background-color: palette(window); }"));

    // A downloaded page can be one line of megabytes: wrapping it would take minutes.
    text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Page source is read at length: a fixed font a size up from the captions.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // formFont() has to be sized in points: a font sized in pixels reports a pointSize() of -1,
    // and adding 1 would give 0, which is no valid size.
    fixed.setPointSize(formFont().pointSize() + 1);
    // Shaping every line of every page a run fetches costs more than the fetch; a
    // fixed font shows plain page source alike without it.
    fixed.setStyleStrategy(QFont::PreferNoShaping);
    // setFont() copies the font, so the size and the style strategy have to be set before this
    // call.
    text1->setFont(fixed);
    text1->setAccessibleName(QStringLiteral("Downloaded page"));

    // A bar that is always present keeps the width left for the text constant when the code grows
    // past the height of the box.
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setAccessibleName(QStringLiteral("Code to search for"));
    // The placeholder shows only while the box is empty and is not part of its text, so reading
    // the box still gives an empty string.
    Text2->setPlaceholderText(QString::fromLatin1(noCodeText));

    setTextColor(rtf, statusRed);
    // Read-only rather than disabled, so the status text can still be selected and copied.
    rtf->setReadOnly(true);
    rtf->setAccessibleName(QStringLiteral("Status"));

    setTextColor(Label5, captionBlue);
    // "11 s of 60 s": shown while a fetch waits for its outcome.
    ProgressBar1->setFormat(QStringLiteral("%v s of %m s"));
    // Hides the text but keeps the format set above, which takes effect once the text is made
    // visible.
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Time"));

    // The tool tips that say what the window does not show: the shown partner's status
    // and last check, and which logging options are on.
    setToolTipSource(Data1->captionLabel(), [this] { return recordToolTip(); });
    setToolTipSource(Check3, [this] { return loggingToolTip(); });

    // The two options lie over "Auto-Send Email" and hide it: clicks on their captions go
    // to them. The check box stays in the tab order.
    Option5->raise();
    // Raised last, Option6 lies on top where the two options overlap: Option5 reaches down to 120
    // + 255 = 375, while Option6 begins at 360.
    Option6->raise();
}

// Needs both the controls and the menu entries to exist, and is meant to run before
// connectControls(), so that the states set here count as a starting point and not as choices by
// the user.
void frmMain::setInitialStates()
{
    Command6[3]->setEnabled(false);
    cmdStop->setEnabled(false);
    Command1->setEnabled(false);
    cmdCheck->setEnabled(false);
    // This blocks the menu entry only. A double click on the bare client area goes through
    // formDoubleClicked(), which does not look at the entry's state.
    mnuViewReport->setEnabled(false);

    // A QButtonGroup is exclusive by default: checking one button clears the previous one, and
    // clicking the chosen button does not clear it.
    checkGroup = new QButtonGroup(this);
    for (QRadioButton *option : {Option1, Option2, Option3, Option4})
        checkGroup->addButton(option);
    // From here on exactly one of the four is chosen.
    Option1->setChecked(true);
    // Neither automation option is chosen at start; once one is, one of them stays chosen.
    automationGroup = new QButtonGroup(this);
    automationGroup->addButton(Option5);
    automationGroup->addButton(Option6);

    ProgressBar1->setValue(0);
}

// Buttons use clicked, which a change of state from code does not emit. Check boxes and options
// use toggled, which setChecked() emits too whenever the state really changes, so code that sets
// one of them also runs its handler.
void frmMain::connectControls()
{
    // The index is captured by value, so each button keeps its own number; a reference would
    // dangle once the loop has ended.
    for (int i = 0; i < 4; ++i)
        connect(Command6[i], &QToolButton::clicked, this, [this, i] { command6Clicked(i); });
    connect(cmdCheck, &QToolButton::clicked, this, &frmMain::cmdCheckClicked);
    connect(cmdStop, &QToolButton::clicked, this, &frmMain::cmdStopClicked);
    connect(Command1, &QToolButton::clicked, this, &frmMain::command1Clicked);
    connect(Command2, &QToolButton::clicked, this, &frmMain::command2Clicked);
    connect(Command8, &QToolButton::clicked, this, &frmMain::command8Clicked);
    connect(Command9, &QPushButton::clicked, this, &frmMain::command9Clicked);
    connect(Command10, &QPushButton::clicked, this, &frmMain::command10Clicked);
    connect(Check1, &QCheckBox::toggled, this, &frmMain::check1Toggled);
    connect(Check2, &QCheckBox::toggled, this, &frmMain::check2Toggled);
    connect(Check3, &QCheckBox::toggled, this, &frmMain::check3Toggled);
    connect(Check4, &QCheckBox::toggled, this, &frmMain::check4Toggled);
    // A change of option calls two handlers: going from Option1 to Option3 runs
    // option1Toggled(false) and option3Toggled(true). Each handler therefore has to look at its
    // argument before acting on a choice.
    connect(Option1, &QRadioButton::toggled, this, &frmMain::option1Toggled);
    connect(Option2, &QRadioButton::toggled, this, &frmMain::option2Toggled);
    connect(Option3, &QRadioButton::toggled, this, &frmMain::option3Toggled);
    connect(Option4, &QRadioButton::toggled, this, &frmMain::option4Toggled);
    connect(Option5, &QRadioButton::toggled, this, &frmMain::option5Toggled);
    connect(Option6, &QRadioButton::toggled, this, &frmMain::option6Toggled);
    connect(Timer1, &QTimer::timeout, this, &frmMain::timer1Tick);
    // The keyboard's ways through the partners and out of a fetch, while the focus is
    // in this window: its own dialogs keep Esc and their tab keys.
    Data1->takeKeys(centralWidget());
    auto *stopKey = new QShortcut(QKeySequence(Qt::Key_Escape), centralWidget());
    stopKey->setObjectName(QStringLiteral("stopKey"));
    // With the central widget as the shortcut's parent, this limits Esc to times when that widget
    // or something inside it has the focus.
    stopKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(stopKey, &QShortcut::activated, this, &frmMain::escapePressed);
}

// Ending: the close box, "Quit the program" and "E&xit" all ask first.
bool frmMain::confirmEnd()
{
    // A refusal leaves m_ending false, so the next attempt to end asks again.
    if (!confirm(this, QStringLiteral("You are about to exit Quillox. Continue?")))
        return false;
    // Set before endProcess() because a replacement may return. The caller's close() then reaches
    // closeEvent(), which sees the flag and does not ask a second time.
    m_ending = true;
    // The default function never returns, so what follows here and in the callers runs only with a
    // replacement.
    endProcess();
    return true;
}

// With the close box m_ending is still false, so the question is asked here. After a confirmed
// quit button or exit entry it is already true and the event is accepted at once. Ignoring the
// event keeps the window open.
void frmMain::closeEvent(QCloseEvent *event)
{
    if (m_ending || confirmEnd())
        event->accept();
    else
        event->ignore();
}

void frmMain::command2Clicked()
{
    // close() sends a close event, which passes without a question because confirmEnd() has set
    // m_ending.
    if (confirmEnd())
        close();
}

void frmMain::mnuExitClicked()
{
    if (confirmEnd())
        close();
}

// A double click on the bare client area, not on a control or a frame, shows the report.
bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::MouseButtonDblClick) {
        // The cast is valid because the type was tested first: Qt delivers MouseButtonDblClick as
        // a QMouseEvent.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A double click that a frame or label does not accept is passed on to its parent, with
        // the position converted, and so arrives here as well. childAt() then finds that control,
        // and the click does not open the report.
        if (!centralWidget()->childAt(mouse->position().toPoint())) {
            formDoubleClicked();
            // Returning true ends the handling here; the client widget itself does not receive the
            // event.
            return true;
        }
    }
    // Everything else goes to the base class, so other events reach the client widget as usual.
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::formDoubleClicked()
{
    Form2::showReport(this);
}

void frmMain::mnuViewReportClicked()
{
    Form2::showReport(this);
}

void frmMain::mnuCheckHistoryClicked()
{
    // The history is opened for the partner that is current at this moment. The row comes from the
    // cursor but the address comes from the label text3. partners is used unchecked, so the cursor
    // has to exist before the entry can be chosen.
    CheckHistoryWindow::showFor(this, partners->database(), partners->currentRowId(), text3->text());
}
