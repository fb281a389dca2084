// The code check of the main window: is the partner's code in the page last fetched,
// and what follows from the verdict (the mark, the report row, the notification, the
// log entry).
#include "app/frmmain.h"

#include "base/runstate.h"
#include "fetch/codematch.h"
#include "ui/exacttextedit.h"
#include "log/checklog.h"
#include "mail/newmessage.h"
#include "app/eventpause.h"
#include "app/form1.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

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
    const qsizetype position = findCode(text1->exactText(), code);
    if (position >= 0)
        codeFound(position, code.size());
    else
        codeMissing();
}

void frmMain::codeFound(qsizetype position, qsizetype length)
{
    RunState &run = runState();
    run.pendingFound = 1;
    text1->setFocus();
    text1->selectExact(int(position), int(length));
    setStatusText(QStringLiteral("Found code..."));
    markPartner(QStringLiteral("CC"), QStringLiteral(" ; "));
    addReportRow(true);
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
