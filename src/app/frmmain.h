#pragma once

#include "editor/editorhost.h"
#include "mail/composerhost.h"
#include "reader/readerhost.h"
#include "robot/robothost.h"

#include <QMainWindow>

#include <functional>

class CheckStep;
class CheckDiagnostics;
class Cursor;
class ExactTextEdit;
class FieldBinder;
class Inet;
class PacedHourglass;
class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class RecordNavigator;
class UpdateThrottle;
struct CheckResult;
struct ReportRow;

// The main window: it shows the current link partner and holds every control through
// which a check is started, watched and stopped. The editors, the composer, the mail
// reader and the web robot reach it only through PartnerEditorHost, ComposerHost,
// MailReaderHost and RobotHost; the controls are public, and named as
// the window's controls, so that the tests and the screenshot tool can drive and fill
// them.
class frmMain final :
    public QMainWindow,
    public ComposerHost,
    public PartnerEditorHost,
    public MailReaderHost,
    public RobotHost
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // The start of the program before the window is shown: the link database, the
    // template, the settings, the first partner. False when the user chose to quit
    // while no settings file could be written.
    bool startup();

    // The cursors behind Data1 (the partners) and Data2 (the templates), and the
    // labels and code box bound to the current partner.
    Cursor *partners = nullptr;
    Cursor *templates = nullptr;
    FieldBinder *partnerFields = nullptr;

    // Records a verdict on the current partner: done, and datechecked as date,
    // separator (" ; " for a check, "; " after a notification) and time. The status
    // line then reads "Database updated...." or, when the store refused, its reason.
    bool markPartner(const QString &done, const QString &separator);
    // "Record: 3/12". An empty selection never keeps a caption that names a partner:
    // it says which partners are missing ("No pending links"), and the page box and
    // the caption's tool tip say what to do; at startup an empty table leaves the
    // caption as it was.
    void setRecordCaption();
    // The check marks of the five "Logging options" entries, from the settings.
    void showLoggingMarks();

    // What the mail composer needs from the main window.
    QString partnerEmail() const override;
    QString partnerCode() const override;
    qint64 partnerRow() const override;
    PartnerMarker partnerMarker() override;
    void setStatus(const QString &text) override;
    void composerClosed() override;

    // What the partner editor needs from the main window.
    void usePartner(qint64 row, const PartnerTexts &texts) override;
    void requeryPartners() override;

    // What the mail reader needs from the main window.
    bool runInProgress() const override;
    void showPartner(qint64 row) override;

    // What the web robot needs from the main window.
    void partnerPageChanged(qint64 row, const QString &page) override;

    // Ends the process once the user confirmed the exit question. The real one ends it
    // at once, even from inside a handler that lets events run, so that nothing resumes
    // and writes anything afterwards; tests replace it.
    static std::function<void()> endProcess;
    // True once the user confirmed the exit question (seen only when endProcess returns).
    bool isEnding() const { return m_ending; }
    // A fetch was started and its outcome (page, failure or time-out) has not come yet.
    bool fetchInProgress() const { return m_awaitingOutcome; }

    // The text "Connect to Internet" downloads: connectTestAddress on the maker's site;
    // tests put an address on 127.0.0.1 here.
    static QString connectAddress;

    // Toolbar: Command6(0) "Edit Database", (1) "View file in external browser",
    // (2) "Goto this URL", (3) "Check the page for existing code".
    QToolButton *Command6[4] = {};
    RecordNavigator *Data2 = nullptr; // the template cursor's navigator
    ExactTextEdit *text1 = nullptr;   // the page box: the page source as received

    QGroupBox *Frame2 = nullptr;
    ExactTextEdit *Text2 = nullptr; // the code box

    QGroupBox *Frame5 = nullptr;     // "Automation:"
    QCheckBox *Check1 = nullptr;     // "Auto-Check Links"
    QCheckBox *Check2 = nullptr;     // "Auto-Send Email", lies under Option5 and Option6
    QRadioButton *Option5 = nullptr; // "Auto send email"
    QRadioButton *Option6 = nullptr; // "Don't send email"
    QCheckBox *Check4 = nullptr;     // "Incl.Search code"
    QCheckBox *Check3 = nullptr;     // "Enable Logging"

    QGroupBox *Frame3 = nullptr;             // "Check:"
    QRadioButton *Option1 = nullptr;         // "This link"
    QRadioButton *Option2 = nullptr;         // "All links"
    QRadioButton *Option3 = nullptr;         // "Pending links"
    QRadioButton *Option4 = nullptr;         // "Notified links"
    QButtonGroup *checkGroup = nullptr;      // Option1 to Option4
    QButtonGroup *automationGroup = nullptr; // Option5 and Option6

    QGroupBox *Frame1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *text3 = nullptr; // page address of the current partner
    QLabel *Label3 = nullptr;
    QLabel *text4 = nullptr; // its e-mail address
    QLabel *Label4 = nullptr;
    QLabel *text5 = nullptr;          // its name
    RecordNavigator *Data1 = nullptr; // the partner cursor's navigator; its caption is
                                      // the record caption "Record: 3/12"
    QPushButton *Command9 = nullptr;  // "&Edit field"
    QPushButton *Command10 = nullptr; // "Refresh DB"

    QGroupBox *Frame4 = nullptr; // "Status:"
    QLineEdit *rtf = nullptr;    // the status line
    QLabel *Image1[2] = {};      // idle icon, and the busy icon drawn over it
    QLabel *Label5 = nullptr;    // "Time:"
    QProgressBar *ProgressBar1 = nullptr;

    QToolButton *Command8 = nullptr; // "Connect to Internet"
    QToolButton *cmdStop = nullptr;  // "Stop checking links"
    QToolButton *Command1 = nullptr; // "Connnect and Download HTML Page for viewing"
    QToolButton *cmdCheck = nullptr; // "Check the page for existing code"
    QToolButton *Command2 = nullptr; // "Quit the program"

    QTimer *Timer1 = nullptr; // one-second ticks of a fetch, off at start
    Inet *Inet1 = nullptr;    // the HTTP transfer component

    // The menu entries, in menu order. The menu table (frmmain.cpp) makes each one and
    // connects it to its handler: a new entry is a row there, a member here and a
    // handler below.
    QAction *mnuGotoUrl = nullptr;
    QAction *mnuCheck = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuUndo = nullptr;
    QAction *mnuCut = nullptr;
    QAction *mnuCopy = nullptr;
    QAction *mnuPaste = nullptr;
    QAction *mnuEditDatabase = nullptr;
    QAction *mnuFindMovedLink = nullptr;
    QAction *mnuWebRobot = nullptr;
    QAction *mnusend = nullptr;
    QAction *mnuCustomize = nullptr;
    QAction *mnuReadMail = nullptr;
    QAction *mnuViewReport = nullptr;
    QAction *mnuCheckHistory = nullptr;
    QAction *mnuViewLog = nullptr;
    QAction *mnuDeleteLog = nullptr;
    QAction *mnuCreateLog = nullptr;
    QAction *mnuunfound = nullptr;
    QAction *mnuFound = nullptr;
    QAction *mnuMailstatus = nullptr;
    QAction *mnuDatestamp = nullptr;
    QAction *mnuTimestamp = nullptr;
    QAction *mnuoptions = nullptr;
    QAction *mnuUs = nullptr;
    QAction *mnuHelp = nullptr;

signals:
    // Every text the status line is given, in order, also those it shows too briefly
    // to be seen.
    void statusTextChanged(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void findControls();
    void styleControls();
    void setInitialStates();
    void connectControls();
    bool confirmEnd();
    void bindPartners();
    void buildTransfer();
    void partnersMoved();
    void showEmptySelection();
    QString recordToolTip() const;
    QString loggingToolTip() const;

    // One handler per control event.
    void command6Clicked(int index);
    void cmdCheckClicked();
    void cmdStopClicked();
    void command1Clicked();
    void command2Clicked();
    void command8Clicked();
    void command9Clicked();
    void command10Clicked();
    void check1Toggled(bool checked);
    void check2Toggled(bool checked);
    void check3Toggled(bool checked);
    void check4Toggled(bool checked);
    void option1Toggled(bool selected);
    void option2Toggled(bool selected);
    void option3Toggled(bool selected);
    void option4Toggled(bool selected);
    void option5Toggled(bool selected);
    void option6Toggled(bool selected);
    void timer1Tick();
    void formDoubleClicked();
    void escapePressed();

    // The page fetch: the command, the transfer's state events and its outcomes.
    enum class FetchOutcome { Completed, Failed, TimedOut, Stopped };
    void fetchPage(bool startedByUser);
    void fetchFailed();
    void inetStateChanged(int state);
    void requestFailed();
    void requestStopped();
    void requestCompleted();
    void connectTimedOut();
    void recordUnreachable(const QString &reason);
    void awaitOutcome(bool awaiting);
    bool takeOutcome();
    void startTimer1();
    void showHourglass();
    void showArrow();
    void showBusyIcon(bool shown);
    void buildBusyIndicators();
    void buildStatusLine();
    void setStatusText(const QString &text);

    // The code check and its verdicts.
    void codeCheck();
    void codeFound(CheckStep &step);
    void codeMissing(CheckStep &step);
    void sendAutomatically(CheckStep &step);
    int addCheckedRow(const CheckResult &result, const QString &verdict);
    int addReportRow(ReportRow row);

    // What a check adds to its verdict (frmmain_diagnostics): the check history and the
    // link analysis, whose words mark the report row.
    void keepHistory(CheckStep &step);
    void markReportRowWith(CheckStep &step, int row);
    void recordUnreachablePage();

    // Runs over several partners.
    void applyRunSelection();
    void fetchNextPagesAhead();
    void continueRun(CheckStep &step);
    void scheduleAdvance(FetchOutcome outcome);
    void advanceRun(FetchOutcome outcome);
    void endRun(FetchOutcome outcome);

    // The menu entries' handlers, in menu order.
    void mnuGotoUrlClicked();
    void mnuCheckClicked();
    void mnuExitClicked();
    void mnuUndoClicked();
    void mnuCutClicked();
    void mnuCopyClicked();
    void mnuPasteClicked();
    void mnuEditDatabaseClicked();
    void mnuFindMovedLinkClicked();
    void mnuWebRobotClicked();
    void mnusendClicked();
    void mnuCustomizeClicked();
    void mnuReadMailClicked();
    void mnuViewReportClicked();
    void mnuCheckHistoryClicked();
    void mnuViewLogClicked();
    void mnuDeleteLogClicked();
    void mnuCreateLogClicked();
    void mnuunfoundClicked();
    void mnuFoundClicked();
    void mnuMailstatusClicked();
    void mnuDatestampClicked();
    void mnuTimestampClicked();
    void mnuoptionsClicked();
    void mnuUsClicked();
    void mnuHelpClicked();

    struct MenuSpec;
    static const MenuSpec menus[];

    bool m_ending = false;
    // Every fetch start takes the next number; a fetch has one outcome, whichever of
    // completion, failure and time-out comes first, and later news of it is dropped.
    quint64 m_fetchNumber = 0;
    QList<qint64> m_rowsAhead;  // partners whose pages were last handed to fetchAhead()
    quint64 m_stoppedFetch = 0; // the fetch whose request the stop command cancelled
    bool m_awaitingOutcome = false;
    bool m_receivingPage = false; // the chunks of a completed request are being taken
    bool m_captionShown = false;  // the record caption has named a partner
    PacedHourglass *m_hourglass = nullptr;
    bool m_busyIconShown = true;
    UpdateThrottle *m_busyIconDisplay = nullptr;
    // The status line's latest text. While texts follow each other faster than the eye
    // can read, m_statusDisplay shows the latest in rtf a moment later.
    QString m_statusText;
    UpdateThrottle *m_statusDisplay = nullptr;
    bool m_showingStatus = false;
    CheckDiagnostics *m_diagnostics = nullptr;
};
