// The code check of the main window: is the partner's code in the page last fetched,
// and what follows from the verdict (the mark, the report row, the notification, the
// log entry).
#include "app/frmmain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "app/codematch.h"
#include "app/eventpause.h"
#include "app/exacttextedit.h"
#include "app/form1.h"
#include "app/runstate.h"
#include "log/checklog.h"
#include "mail/newmessage.h"
#include "store/checkhistory.h"

void frmMain::cmdCheckClicked()
{
    codeCheck();
}

void frmMain::mnuCheckClicked()
{
    codeCheck();
}

void frmMain::codeCheck()
{
    if (runState().endOfSetReached == 1)
        return;
    const QPointer<frmMain> alive(this);
    letEventsRun();
    letEventsRun();
    if (!alive)
        return;
    setStatusText(QStringLiteral("Checking page for existing code"));
    // The page as received, unless the user edited the box since; the code likewise.
    const QString code = trimBlanks(Text2->exactText());
    const QString page = text1->exactText();
    const qsizetype position = findCode(page, code);
    if (position >= 0)
        codeFound(position, code, page);
    else
        codeMissing();
}

void frmMain::codeFound(qsizetype position, const QString &code, const QString &page)
{
    RunState &run = runState();
    run.pendingFound = 1;
    text1->setFocus();
    text1->selectExact(int(position), int(code.size()));
    setStatusText(QStringLiteral("Found code..."));
    const qint64 historyRow = markWithHistory(QStringLiteral("CC"), CheckHistory::found);
    analyseFoundLink(historyRow, addReportRow(true), code, page);
    // No notification goes out for a page that carries the code.
    run.mailDeclined = 1;
    writeLogEntry();
    run.mailDeclined = 0;
    clearPendingLogEvents(run);
}

void frmMain::codeMissing()
{
    RunState &run = runState();
    run.pendingNotFound = 1;
    recordCheck(CheckHistory::missing);
    if (run.mailDeclined == 1) {
        // "Don't send email": neither a prompt nor a mail.
    } else if (run.autoSendEmail == 1) {
        const QPointer<frmMain> alive(this);
        sendAutomatically();
        if (!alive)
            return;
        setStatusText(QStringLiteral("Code not found"));
        run.mailDeclined = 0;
    } else {
        setStatusText(QStringLiteral("Code not found"));
        showArrow();
        Form1::ask(this);
    }
    addReportRow(false);
    writeLogEntry();
    showArrow();
    run.mailDeclined = 0;
    clearPendingLogEvents(run);
    setStatusText(QString());
}

// The hidden composer sends at once. The check waits, letting events run, until it
// has closed (sent, or failed and told the user), so that a run never moves on while
// a mail is in transit.
void frmMain::sendAutomatically()
{
    const QPointer<NewMessage> composer = NewMessage::openAutomatic(*this, this);
    const QPointer<frmMain> alive(this);
    auto sending = [&] {
        return alive && composer && NewMessage::current() == composer
               && composer->sendStage() != NewMessage::SendStage::Idle;
    };
    while (sending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A send that could not even start leaves the hidden composer open: it is over.
    if (alive && composer && NewMessage::current() == composer)
        composer->close();
    letEventsRun();
}
