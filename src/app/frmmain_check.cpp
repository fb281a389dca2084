// The code check of the main window: is the partner's code in the page last fetched,
// and what follows from the verdict. The steps themselves (the verdict, the mark, the
// automatic notification, the log entry) need no window and live in check/checkstep;
// the window shows them: the status texts, the selection of the found code, the
// prompt and the report.
#include "app/frmmain.h"

#include "base/runstate.h"
#include "fetch/inet.h"
#include "store/cursor.h"
#include "store/partnermark.h"
#include "ui/dialogseam.h"
#include "ui/exacttextedit.h"
#include "settings/appsettings.h"
#include "diagnostics/linkwords.h"
#include "mail/newmessage.h"
#include "mail/notificationsender.h"
#include "check/checkstep.h"
#include "app/eventpause.h"
#include "app/form1.h"
#include "app/form2.h"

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
    CheckStep step({text1->exactText(), Text2->exactText(), text3->text(), text4->text(),
                    partners->currentRowId(), Inet1->lastDetails()},
                   runState(), appSettings(), cursorMarker(*partners));
    keepHistory(step);
    continueRun(step);
    if (step.found())
        codeFound(step);
    else
        codeMissing(step);
}

void frmMain::codeFound(CheckStep &step)
{
    const CheckResult &result = step.result();
    text1->setFocus();
    text1->selectExact(int(result.position), int(result.length));
    setStatusText(QStringLiteral("Found code..."));
    setStatusText(step.recordFound() ? QStringLiteral("Database updated....") : result.markError);
    markReportRowWith(step, addCheckedRow(result, QStringLiteral("Code found on the page")));
    step.finish([this](const QString &text) { setStatusText(text); });
}

void frmMain::codeMissing(CheckStep &step)
{
    switch (step.mailPath()) {
    case MailPath::None:
        break;
    case MailPath::Automatic: {
        const QPointer<frmMain> alive(this);
        sendAutomatically(step);
        if (!alive)
            return;
        setStatusText(QStringLiteral("Code not found"));
        break;
    }
    case MailPath::Ask: {
        setStatusText(QStringLiteral("Code not found"));
        showArrow();
        bool delivered = false;
        Form1::ask(this, &delivered);
        step.mailEnded(delivered);
        break;
    }
    }
    addCheckedRow(step.result(),
                  step.result().mailDelivered
                      ? QStringLiteral("Code not found on the page: notification sent")
                      : QStringLiteral("Code not found on the page: no notification sent"));
    step.finish([this](const QString &text) { setStatusText(text); });
    showArrow();
    setStatusText(QString());
}

// An open composer is discarded first, as the automatic notification replaces it. The
// check waits, letting events run, until the notification has gone or failed (and the
// user was told), so that a run never moves on while a mail is in transit.
void frmMain::sendAutomatically(CheckStep &step)
{
    NewMessage::discard();
    const QPointer<NotificationSender> sender = new NotificationSender(cursorMarker(*partners), this);
    connect(sender, &NotificationSender::statusChanged, this, &frmMain::setStatusText);
    const QPointer<frmMain> alive(this);
    showHourglass();
    if (step.sendNotification(*sender)) {
        while (alive && sender && sender->isSending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!alive || !sender)
        return;
    const SendOutcome outcome = sender->outcome();
    delete sender;
    step.mailEnded(outcome.delivered);
    showArrow();
    const QString failure = sendFailureText(outcome);
    if (!failure.isEmpty())
        notice(this, failure);
    letEventsRun();
}

// The row of a checked page: ticked for a found code, and marked where the verdict
// itself may mislead (an empty code passes every page).
int frmMain::addCheckedRow(const CheckResult &result, const QString &verdict)
{
    ReportRow row{result.input.pageAddress, verdict, LinkWords::sentences(result.words())};
    row.ticked = result.found;
    return addReportRow(std::move(row));
}

int frmMain::addReportRow(ReportRow row)
{
    return Form2::instance(this)->addRow(std::move(row));
}
