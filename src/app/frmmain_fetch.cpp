// The page fetch of the main window: the fetch command, the transfer component's state
// events, the one-second timer that guards the name look-up and connect phases, and
// the three outcomes of a fetch (completed, failed, timed out).
#include "app/frmmain.h"

#include "base/runstate.h"
#include "fetch/inet.h"
#include "fetch/pageaddress.h"
#include "store/cursor.h"
#include "ui/databaseproblem.h"
#include "ui/dialogseam.h"
#include "ui/exacttextedit.h"
#include "ui/pacedhourglass.h"
#include "ui/updatethrottle.h"
#include "settings/appsettings.h"
#include "app/eventpause.h"
#include "app/form2.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int chunkSize = 8192;
// A run downloads up to this many pages at once, and opens at most this many
// connections to one partner site at once.
constexpr int pagesInFlight = 16;
constexpr int connectionsPerSite = 2;
// A connection timeout of 0 would time out at once, and a negative one (the settings
// file may hold one) never: both stand for "wait long".
constexpr qint16 replacementTimeout = Inet::unsetRequestTimeout;

}

void frmMain::buildTransfer()
{
    Inet1->setTransferLimits(pagesInFlight, connectionsPerSite);
    connect(Inet1, &Inet::StateChanged, this, &frmMain::inetStateChanged);
}

void frmMain::buildBusyIndicators()
{
    m_hourglass = new PacedHourglass(this);
    m_busyIconDisplay = new UpdateThrottle(
        UpdateThrottle::pictureIntervalMs, [this] { Image1[1]->setVisible(m_busyIconShown); }, this);
}

void frmMain::buildStatusLine()
{
    m_statusDisplay = new UpdateThrottle(
        UpdateThrottle::pictureIntervalMs,
        [this] {
            m_showingStatus = true;
            rtf->setText(m_statusText);
            m_showingStatus = false;
        },
        this);
    // A text put into the line directly replaces one still waiting to be shown.
    connect(rtf, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_showingStatus)
            return;
        m_statusDisplay->cancel();
        if (text != m_statusText) {
            m_statusText = text;
            emit statusTextChanged(text);
        }
    });
}

void frmMain::setStatusText(const QString &text)
{
    if (text != m_statusText) {
        m_statusText = text;
        emit statusTextChanged(text);
    }
    m_statusDisplay->request();
}

// The mouse pointer of the fetch and the check; at most one hourglass of our own.
void frmMain::showHourglass()
{
    m_hourglass->show();
}

void frmMain::showArrow()
{
    m_hourglass->hide();
}

// The busy icon of a page being received, shown at the pace the window repaints: a
// run receives pages faster than the eye sees the icon come and go.
void frmMain::showBusyIcon(bool shown)
{
    m_busyIconShown = shown;
    m_busyIconDisplay->request();
}

// Turning the timer on does not restart a running count.
void frmMain::startTimer1()
{
    if (!Timer1->isActive())
        Timer1->start();
}

void frmMain::command1Clicked()
{
    fetchPage(true);
}

void frmMain::mnuGotoUrlClicked()
{
    fetchPage(true);
}

void frmMain::fetchPage(bool startedByUser)
{
    if (startedByUser)
        tellDatabaseProblemOnce(this);
    RunState &run = runState();
    AppSettings &settings = appSettings();
    run.autoCheckLinks = Check1->isChecked() ? 1 : 0;
    run.autoSendEmail = Option5->isChecked() ? 1 : 0;
    if (Option6->isChecked())
        run.mailDeclined = 1;
    run.loggingEnabled = Check3->isChecked() ? 1 : 0;
    if (settings.connectionTimeout <= 0)
        settings.connectionTimeout = replacementTimeout;

    run.stopRequest = 0;
    cmdStop->setEnabled(true);
    Command6[3]->setEnabled(true);
    Inet1->setRequestTimeout(settings.connectionTimeout);
    ProgressBar1->setMaximum(settings.connectionTimeout);
    if (partners->position() == -1 && !partners->reread())
        return;
    setStatusText(QStringLiteral("Sorting Database...."));
    if (startedByUser) {
        m_rowsAhead.clear(); // a fetch of the user's own starts afresh
        applyRunSelection();
    }
    // A run over an empty selection (no pending partner, say) has nothing to fetch.
    if (!partners->hasCurrent()) {
        setStatusText(QString());
        if (run.runMode != QLatin1String("one"))
            endRun(FetchOutcome::Failed);
        return;
    }

    showHourglass();
    const QString address = text3->text();
    text1->setExactText(QString());
    setStatusText(QStringLiteral("Contacting host...."));
    startTimer1();
    ++m_fetchNumber;
    awaitOutcome(true);
    // A page not fetched ahead ends the downloads ahead: they are asked for anew.
    if (!Inet1->isFetchedAhead(address))
        m_rowsAhead.clear();
    Inet1->setUrl(address);
    Inet1->Execute(address, fetchOperationText(address));
    fetchNextPagesAhead();

    // The page of the request just started arrives with state 12; asking for it here
    // returns at once with an empty text.
    const QPointer<frmMain> alive(this);
    const std::optional<QString> page = Inet1->OpenURL(address);
    if (!alive)
        return;
    if (!page) {
        fetchFailed();
        return;
    }
    text1->setExactText(*page);
    setStatusText(QStringLiteral("Checking Link...."));
    // An empty page box has nothing to check: checking it would find the code missing
    // and might mail the partner about a page not yet received.
    cmdCheck->setEnabled(!text1->exactText().isEmpty());
    Timer1->stop();
    ProgressBar1->setValue(0);
    showArrow();
}

// The request itself runs on and still brings its outcome.
void frmMain::fetchFailed()
{
    if (runState().loggingEnabled == 1) {
        setStatusText(QStringLiteral("URL not found!"));
        markPartner(QStringLiteral("P"), QStringLiteral(" ; "));
    }
    showArrow();
    Timer1->stop();
    ProgressBar1->setValue(0);
    setStatusText(QString());
    cmdStop->setEnabled(true);
}

// The first outcome of the current fetch is handled; whatever comes after it is news
// of a fetch already decided (a state 11 after a time-out, say) and is dropped.
bool frmMain::takeOutcome()
{
    if (!m_awaitingOutcome)
        return false;
    awaitOutcome(false);
    return true;
}

// While a fetch waits for its outcome the progress bar shows its count in seconds, so a
// long wait for a slow host does not look like a program that hangs. The bar repaints
// itself at once when its text is switched, twice for every page of a run: here it is
// painted with the rest of the window instead.
void frmMain::awaitOutcome(bool awaiting)
{
    m_awaitingOutcome = awaiting;
    if (ProgressBar1->isTextVisible() == awaiting)
        return;
    ProgressBar1->setUpdatesEnabled(false);
    ProgressBar1->setTextVisible(awaiting);
    ProgressBar1->setUpdatesEnabled(true);
}

void frmMain::inetStateChanged(int state)
{
    if (!m_awaitingOutcome)
        return;
    RunState &run = runState();
    switch (state) {
    case Inet::NoState:
        break;
    case Inet::Resolving:
        showBusyIcon(false);
        setStatusText(QStringLiteral("Looking for IP address"));
        ProgressBar1->setValue(0);
        run.timerTicks = 0;
        startTimer1();
        break;
    case Inet::Resolved:
        setStatusText(QStringLiteral("Found IP address"));
        Timer1->stop();
        break;
    case Inet::Connecting:
        setStatusText(QStringLiteral("Connecting to remote computer"));
        ProgressBar1->setValue(0);
        run.timerTicks = 0;
        startTimer1();
        break;
    case Inet::Connected:
        ProgressBar1->setValue(0);
        run.timerTicks = 0;
        Timer1->stop();
        setStatusText(QStringLiteral("Connected"));
        break;
    case Inet::Requesting:
        setStatusText(QStringLiteral("Sending request..."));
        break;
    case Inet::RequestSent:
        setStatusText(QStringLiteral("Request sent..."));
        break;
    case Inet::ReceivingResponse:
        setStatusText(QStringLiteral("Recieving response from host computer"));
        Timer1->stop();
        ProgressBar1->setValue(0);
        break;
    case Inet::ResponseReceived:
        setStatusText(QStringLiteral("Downloading......"));
        Timer1->stop();
        break;
    case Inet::Disconnecting:
        setStatusText(QStringLiteral("Disconnecting from remote computer"));
        ProgressBar1->setValue(0);
        return;
    case Inet::Disconnected:
        setStatusText(QStringLiteral("Disconnected...."));
        break;
    case Inet::Error:
        if (!takeOutcome())
            return;
        if (m_stoppedFetch == m_fetchNumber)
            requestStopped();
        else
            requestFailed();
        break;
    case Inet::ResponseCompleted: {
        if (!takeOutcome())
            return;
        const QPointer<frmMain> alive(this);
        requestCompleted();
        if (!alive)
            return;
        break;
    }
    default:
        return;
    }
    showArrow();
    ProgressBar1->setValue(0);
}

void frmMain::requestFailed()
{
    const QString reason
        = QString::number(Inet1->responseCode()) + QStringLiteral(" ; ") + Inet1->responseInfo();
    setStatusText(reason);
    recordUnreachable(reason);
    scheduleAdvance(FetchOutcome::Failed);
}

// The user stopped this page: nothing failed, so nothing is recorded for it (no mark,
// no log entry, no report row). A stop of the whole run ends it here and leaves
// "Link checking stopped...." in the status line; any other answer goes on with the
// next partner.
void frmMain::requestStopped()
{
    Timer1->stop();
    ProgressBar1->setValue(0);
    if (runState().stopRequest == 2)
        return;
    setStatusText(QString());
    scheduleAdvance(FetchOutcome::Stopped);
}

// A page that could not be fetched: logged as a time-out, and while logging is on the
// partner is marked pending and listed in the report, the reason in the row's tool tip.
void frmMain::recordUnreachable(const QString &reason)
{
    ProgressBar1->setValue(0);
    Timer1->stop();
    recordUnreachablePage();
    if (runState().loggingEnabled == 1)
        addReportRow({text3->text(), QStringLiteral("Page not downloaded: ") + reason});
}

void frmMain::requestCompleted()
{
    const RunState &run = runState();
    const quint64 fetch = m_fetchNumber;
    const QPointer<frmMain> alive(this);
    // Events run between chunks: a stop of the whole run, or a newer fetch started
    // meanwhile, ends this one where it stands.
    auto interrupted = [&] { return !alive || run.stopRequest == 2 || fetch != m_fetchNumber; };
    fetchNextPagesAhead();
    showBusyIcon(true);
    setStatusText(QStringLiteral("Downloading......"));
    qsizetype received = 0;
    // Esc stops a page that is still being taken in chunks, as the stop button does.
    m_receivingPage = true;
    QString chunk = Inet1->GetChunk(chunkSize);
    letEventsRun();
    while (!chunk.isEmpty()) {
        if (!alive)
            return;
        showBusyIcon(true);
        setStatusText(QStringLiteral("Downloading......"));
        received += chunk.size();
        letEventsRun();
        if (!alive)
            return;
        chunk = Inet1->GetChunk(chunkSize);
        letEventsRun();
        if (interrupted()) {
            if (alive)
                m_receivingPage = false;
            return;
        }
        setStatusText(QString());
        letEventsRun();
    }
    if (!alive)
        return;
    m_receivingPage = false;
    if (fetch != m_fetchNumber)
        return;
    // The chunks, one after the other, are the completed page: it is taken whole, shared
    // rather than copied again, since a copy of a page of megabytes costs more than
    // checking it.
    const QString page = Inet1->completedPage().left(received);

    showBusyIcon(false);
    text1->setExactText(page);
    cmdCheck->setEnabled(!page.isEmpty());
    ProgressBar1->setValue(0);
    setStatusText(QStringLiteral("URL downloaded"));
    setStatusText(QStringLiteral("Completed recieving data"));
    showArrow();
    if (run.autoCheckLinks == 1
        || confirm(this, QStringLiteral("URL downloaded and ready for checking. Check Code now?"))) {
        setStatusText(QStringLiteral("Checking page for existing code"));
        codeCheck();
        if (!alive)
            return;
    }
    showBusyIcon(false);
    scheduleAdvance(FetchOutcome::Completed);
}

void frmMain::timer1Tick()
{
    RunState &run = runState();
    if (run.connectInProgress == 1)
        return;
    const qint16 limit = appSettings().connectionTimeout;
    if (run.timerTicks < limit) {
        ProgressBar1->setMaximum(limit);
        ProgressBar1->setValue(run.timerTicks);
        ++run.timerTicks;
        return;
    }
    Timer1->stop();
    if (takeOutcome())
        connectTimedOut();
}

// The host did not answer within the connection timeout. The request is not
// cancelled; what it still reports is dropped.
void frmMain::connectTimedOut()
{
    setStatusText(QStringLiteral("Connection timeout....."));
    recordUnreachable(QStringLiteral("no answer within %1 s (the connection timeout)")
                          .arg(appSettings().connectionTimeout));
    showArrow();
    scheduleAdvance(FetchOutcome::TimedOut);
}
