// Runs over several partners: the run mode and automation controls, the selection a
// run starts with, the step from one partner to the next after every fetch outcome,
// the end of a run, and the stop command.
#include "app/frmmain.h"

#include "base/runstate.h"
#include "fetch/inet.h"
#include "store/cursor.h"
#include "store/openlinkdatabase.h"
#include "ui/dialogseam.h"
#include "diagnostics/checkdiagnostics.h"
#include "check/checkstep.h"
#include "app/frmstop.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

qint16 flag(bool on)
{
    return on ? 1 : 0;
}

bool isSingleFetch()
{
    return runState().runMode == QLatin1String("one");
}

}

// "View &Report" follows the run mode: on for "All links", off for "This link"; the
// pending and notified modes leave it as it was.
void frmMain::option1Toggled(bool selected)
{
    if (!selected)
        return;
    runState().runMode = QStringLiteral("one");
    mnuViewReport->setEnabled(false);
}

void frmMain::option2Toggled(bool selected)
{
    if (!selected)
        return;
    runState().runMode = QStringLiteral("all-in-one");
    mnuViewReport->setEnabled(true);
}

// Pending and notified runs share their mode; they differ in the selection they make.
void frmMain::option3Toggled(bool selected)
{
    if (selected)
        runState().runMode = QStringLiteral("annars");
}

void frmMain::option4Toggled(bool selected)
{
    if (selected)
        runState().runMode = QStringLiteral("annars");
}

void frmMain::option5Toggled(bool selected)
{
    runState().autoSendEmail = flag(selected);
}

void frmMain::option6Toggled(bool selected)
{
    runState().mailDeclined = flag(selected);
}

void frmMain::check1Toggled(bool checked)
{
    runState().autoCheckLinks = flag(checked);
}

void frmMain::check2Toggled(bool checked)
{
    runState().autoSendEmail = flag(checked);
}

void frmMain::check3Toggled(bool checked)
{
    runState().loggingEnabled = flag(checked);
}

void frmMain::check4Toggled(bool checked)
{
    runState().includeSearchCode = flag(checked);
}

// A pending or notified run first selects its partners and starts at the first.
void frmMain::applyRunSelection()
{
    if (runState().runMode != QLatin1String("annars"))
        return;
    const char *query = Option4->isChecked() ? Queries::notifiedLinks : Queries::pendingLinks;
    partners->setQuery(QString::fromLatin1(query));
    partners->reread();
}

// A run that checks every page and goes on without asking takes the next partners'
// pages while this one is checked, as many as the transfer may have in flight; the
// next fetches take those downloads over. A run that may ask about mailing a partner
// does not: a page could be old by the answer.
void frmMain::fetchNextPagesAhead()
{
    const RunState &run = runState();
    if (isSingleFetch() || run.autoCheckLinks != 1 || run.stopRequest == 2)
        return;
    if (run.autoSendEmail != 1 && run.mailDeclined != 1)
        return;
    const int next = partners->position() + 1;
    if (next <= 0)
        return;
    // A partner handed over at an earlier page is still on its way: its address need
    // not be read again, nor its page asked for twice.
    const int limit = Inet1->aheadLimit();
    const int end = std::min<qsizetype>(partners->count(), qsizetype(next) + limit);
    for (int index = next; index < end; ++index) {
        const qint64 row = partners->rowIdAt(index);
        if (m_rowsAhead.contains(row))
            continue;
        const QString address = partners->fieldAt(index, QStringLiteral("page"));
        if (!address.isEmpty())
            Inet1->fetchAhead(address);
        m_rowsAhead.append(row);
    }
    while (m_rowsAhead.size() > limit)
        m_rowsAhead.removeFirst();
}

// A check within a run reads the next partner in its mark's transaction and leaves the
// commit to the store's thread: the window moves on meanwhile.
void frmMain::continueRun(CheckStep &step)
{
    if (!isSingleFetch())
        step.continueRun(partners->database(), [this] { partners->readNextAhead(); });
}

// The next fetch starts once the handler of this outcome has returned, so a run over
// any number of partners never deepens the stack. A fetch started in between (the
// user pressed F2) has taken the run over: this step is dropped.
void frmMain::scheduleAdvance(FetchOutcome outcome)
{
    if (isSingleFetch())
        return;
    const quint64 fetch = m_fetchNumber;
    QMetaObject::invokeMethod(
        this,
        [this, outcome, fetch] {
            if (fetch == m_fetchNumber)
                advanceRun(outcome);
        },
        Qt::QueuedConnection);
}

void frmMain::advanceRun(FetchOutcome outcome)
{
    if (isSingleFetch())
        return;
    // Pages whose analysis is behind are not let pile up.
    const QPointer<frmMain> alive(this);
    m_diagnostics->waitForRoom();
    if (!alive || isSingleFetch())
        return;
    if (partners->atEnd() || partners->position() + 1 == partners->count()) {
        endRun(outcome);
        return;
    }
    if (runState().stopRequest == 2)
        return;
    if (partners->moveNext())
        fetchPage(false);
}

void frmMain::endRun(FetchOutcome outcome)
{
    if (outcome == FetchOutcome::Completed)
        Inet1->Cancel();
    m_rowsAhead.clear();
    notice(this, QStringLiteral("You have reached the last entry in the database."));
    partners->reread();
    partners->moveLast();
}

void frmMain::cmdStopClicked()
{
    if (isSingleFetch())
        runState().stopRequest = 1;
    else
        frmStop::ask(this, [this](const QString &text) { setStatusText(text); });
    cmdStop->setEnabled(false);
    // The request is cancelled whatever the answer, "Cancel" included: its state 11
    // lets a run go on with the next partner unless the whole run was stopped, and
    // records no verdict.
    Timer1->stop();
    showHourglass();
    if (m_awaitingOutcome)
        m_stoppedFetch = m_fetchNumber;
    Inet1->Cancel();
    m_rowsAhead.clear();
    ProgressBar1->setValue(0);
    showArrow();
}

// Esc while a page is on its way does what the stop button does; at any other time it
// does nothing, so it never opens the stop dialog after a run.
void frmMain::escapePressed()
{
    if (cmdStop->isEnabled() && (m_awaitingOutcome || m_receivingPage))
        cmdStopClicked();
}
