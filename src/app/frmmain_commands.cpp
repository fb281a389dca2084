// The main window's commands of its own: the toolbar's browser button, "&Edit field" and
// the two editors, "Connect to Internet", the "&Edit" menu, the About box, "&Help", the
// check log entries of the "&Reports" menu, "&Options" and the Mail menu's "&Read mail".
#include "app/frmmain.h"

#include "base/appfolder.h"
#include "base/makersite.h"
#include "base/runstate.h"
#include "fetch/browseraddress.h"
#include "fetch/inet.h"
#include "store/cursor.h"
#include "ui/databaseproblem.h"
#include "ui/dialogseam.h"
#include "ui/exacttextedit.h"
#include "ui/windowtools.h"
#include "settings/appsettings.h"
#include "settings/frmoptions.h"
#include "editor/frmlinks.h"
#include "editor/frmmail.h"
#include "log/logcommands.h"
#include "log/logfile.h"
#include "log/loggingoptions.h"
#include "reader/mailreader.h"
#include "robot/webrobot.h"
#include "app/om.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>

namespace {

// The connection test may wait this long for the maker's site.
constexpr int connectRequestTimeout = 90;

// The desktop's viewer for a document: the user's default program for its type.
const QString documentOpener = QStringLiteral("xdg-open");

void viewPageInBrowser(frmMain &window)
{
    const BrowserAddress address = browserAddress(window.text3->text());
    if (!address.refusal.isEmpty()) {
        window.setStatus(address.refusal);
        return;
    }
    // Nothing is reported when the desktop cannot open it.
    dialogs().openUrl(address.url);
}

// The "&Edit" entries send the focused control the very keys they stand for, so each
// control does exactly what its own Ctrl+Z, Ctrl+X, Ctrl+C and Ctrl+V do. A control
// that takes no such key lets the key reach the menu's shortcut again: that second
// round does nothing, as the key itself would.
void sendEditKey(QWidget *window, QKeySequence::StandardKey which)
{
    static bool sending = false;
    QWidget *focused = window->focusWidget();
    if (sending || !focused)
        return;
    const QKeyCombination key = QKeySequence(which)[0];
    sending = true;
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QCoreApplication::sendEvent(focused, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
    QCoreApplication::sendEvent(focused, &release);
    sending = false;
}

// A checkable entry has already changed its mark when its handler runs.
void takeLoggingOption(const QAction *entry)
{
    for (const LoggingOption &option : loggingOptions()) {
        if (entry->objectName() == QLatin1String(option.objectName))
            setLoggingOption(appSettings(), option, entry->isChecked());
    }
}

}

QString frmMain::connectAddress = QString::fromLatin1(connectTestAddress);

// The toolbar: each button does what its menu entry does; "Goto this URL" empties the
// status line first.
void frmMain::command6Clicked(int index)
{
    switch (index) {
    case 0:
        mnuEditDatabaseClicked();
        break;
    case 1:
        viewPageInBrowser(*this);
        break;
    case 2:
        setStatusText(QString());
        mnuGotoUrlClicked();
        break;
    case 3:
        mnuCheckClicked();
        break;
    }
}

// "&Edit field": the partner editor, modal, on the partner shown here, its boxes filled
// with what this window shows (the partner editor may have put texts here that the
// database does not hold yet).
void frmMain::command9Clicked()
{
    tellDatabaseProblemOnce(this);
    frmlinks::editField({text3->text(), text4->text(), text5->text(), Text2->exactText()},
                        partners->currentRowId());
}

void frmMain::mnuEditDatabaseClicked()
{
    tellDatabaseProblemOnce(this);
    frmlinks::showEditor();
}

void frmMain::mnuCustomizeClicked()
{
    tellDatabaseProblemOnce(this);
    frmmail::showEditor();
}

void frmMain::mnuReadMailClicked()
{
    MailReader::showReader(this);
}

// The robot looks for the code as the check would find it in the code box, from the
// root of the site of the page the database holds for the partner shown.
void frmMain::mnuFindMovedLinkClicked()
{
    const qint64 row = partners->currentRowId();
    WebRobot::findMovedLink(
        this, this,
        {row, row >= 0 ? partners->field(QStringLiteral("page")) : QString(), Text2->exactText()});
}

void frmMain::mnuWebRobotClicked()
{
    WebRobot::showRobot(this, this);
}

// "Connect to Internet": shows a short text from the maker's site in the page box and
// opens the way to the first fetch.
void frmMain::command8Clicked()
{
    Command1->setEnabled(true);
    runState().connectInProgress = 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Inet1->setRequestTimeout(connectRequestTimeout);
    text1->clear();
    // Fails while a fetch is still running, or when the site cannot be reached.
    if (const std::optional<QString> text = Inet1->OpenURL(connectAddress)) {
        text1->setPlainText(*text);
    } else {
        setNormalPointer();
        notice(this, QStringLiteral("Still Executing last request......"), QMessageBox::Warning);
    }
    Inet1->setRequestTimeout(appSettings().connectionTimeout);
    setStatusText(QString());
    setNormalPointer();
    runState().connectInProgress = 0;
}

void frmMain::mnuUndoClicked()
{
    sendEditKey(this, QKeySequence::Undo);
}

void frmMain::mnuCutClicked()
{
    sendEditKey(this, QKeySequence::Cut);
}

void frmMain::mnuCopyClicked()
{
    sendEditKey(this, QKeySequence::Copy);
}

void frmMain::mnuPasteClicked()
{
    sendEditKey(this, QKeySequence::Paste);
}

void frmMain::mnuUsClicked()
{
    om::showAbout(this);
}

// The help is an HTML document beside the program, shown by the desktop's own viewer;
// the window does not wait for it.
void frmMain::mnuHelpClicked()
{
    const QString help = appFile(QStringLiteral("quillox.html"));
    if (!QFileInfo(help).isFile()) {
        notice(this, QStringLiteral("The help file \"%1\" is missing.").arg(QDir::toNativeSeparators(help)),
               QMessageBox::Warning);
        return;
    }
    // The opener may start and then find no viewer for the file: it says so by its
    // exit status, which comes once the window has gone on.
    const QPointer<frmMain> window(this);
    const auto openerFailed = [window, help](int exitStatus) {
        if (window)
            notice(window,
                   QStringLiteral("The help could not be shown: \"%1\" could not open \"%2\" "
                                  "(exit status %3).")
                       .arg(documentOpener, QDir::toNativeSeparators(help))
                       .arg(exitStatus),
                   QMessageBox::Warning);
    };
    if (!dialogs().startDetached(documentOpener, {help}, openerFailed))
        notice(this,
               QStringLiteral("The help could not be shown: \"%1\" could not be started "
                              "to open \"%2\".")
                   .arg(documentOpener, QDir::toNativeSeparators(help)),
               QMessageBox::Warning);
}

void frmMain::mnuViewLogClicked()
{
    logfile::showLog(this);
}

void frmMain::mnuDeleteLogClicked()
{
    deleteLogfileCommand(this);
}

void frmMain::mnuCreateLogClicked()
{
    createNewLogfileCommand(this);
}

QString frmMain::loggingToolTip() const
{
    return loggingOptionsSummary(appSettings());
}

void frmMain::mnuunfoundClicked()
{
    takeLoggingOption(mnuunfound);
}

void frmMain::mnuFoundClicked()
{
    takeLoggingOption(mnuFound);
}

void frmMain::mnuMailstatusClicked()
{
    takeLoggingOption(mnuMailstatus);
}

void frmMain::mnuDatestampClicked()
{
    takeLoggingOption(mnuDatestamp);
}

void frmMain::mnuTimestampClicked()
{
    takeLoggingOption(mnuTimestamp);
}

// The dialog saves the settings itself; the window takes the new marks, the request
// timeout and, after Apply, the progress bar's maximum.
void frmMain::mnuoptionsClicked()
{
    frmOptions::open(this, [this](frmOptions *dialog) {
        connect(dialog, &frmOptions::loggingMarksChanged, this, [this] { showLoggingMarks(); });
        connect(dialog, &frmOptions::requestTimeoutChanged, Inet1, &Inet::setRequestTimeout);
        connect(dialog, &frmOptions::progressMaximumChanged, ProgressBar1, &QProgressBar::setMaximum);
    });
}
