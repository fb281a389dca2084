/*
 * Carries one notification through the mail component as a small state machine. A call to send
 * fills the component and enters Connecting; each Done then moves the stage on through Sending and
 * Finishing to Idle, while an AsyncError on the way jumps to Finishing. The result collects in
 * m_outcome and goes out with finished after the disconnect, except for a refused start, which
 * only the return value of send reports.
 */
#include "mail/notificationsender.h"

#include "base/clock.h"
#include "base/runstate.h"
#include "settings/appsettings.h"
#include "mail/mail1.h"
#include "mail/notification.h"

#include <QPointer>

namespace {

const QString hostNotFoundText = QStringLiteral("Remote Mail Host could not be found. Please make sure your "
                                                "settings are correct within the OPTIONS menu.");

}

NotificationFields automaticNotification(const QString &email, const QString &code, const RunState &run)
{
    NotificationFields fields;
    fields.to = email;
    fields.subject = QStringLiteral("Quillox checking....");
    // The extension is joined on before the conversion, so that its CR LF breaks become LF
    // together with those of the template.
    fields.body
        = lfLineBreaks(notificationBody(run.mailHeader, code, run.mailFooter, run.includeSearchCode == 1)
                       + bodyExtension(run.mailMenuUsed == 1));
    return fields;
}

QString sendFailureText(const SendOutcome &outcome)
{
    if (outcome.delivered)
        return {};
    if (outcome.refusedAtStart)
        return outcome.errorCode == Mail1::hostNotFound ? hostNotFoundText : QString();
    return outcome.error
        + QStringLiteral("\n\nThe mail was not sent, and the partner's status was not changed.\n"
                         "Check the mail server: \"SMTP Host:\" under Options, Mail Options.");
}

NotificationSender::NotificationSender(PartnerMarker marker, QObject *parent)
    : QObject(parent)
    , m_mail(new Mail1(this))
    , m_marker(std::move(marker))
{
    // The component is a child of this object, so it lives exactly as long as the slots connected
    // here.
    connect(m_mail, &Mail1::Done, this, &NotificationSender::stepDone);
    connect(m_mail, &Mail1::AsyncError, this, &NotificationSender::stepFailed);
    // The Debug trace is not shown or kept anywhere.
}

NotificationSender::~NotificationSender() = default;

bool NotificationSender::send(const NotificationFields &fields, const AppSettings &settings)
{
    m_outcome = {};
    m_mail->setRecipient(fields.to);
    m_mail->setSubject(fields.subject);
    m_mail->setSender(settings.senderName, settings.senderEmail);
    m_mail->setCopyRecipients(fields.copyTo);
    m_mail->setBlindCopyRecipients(fields.blindCopyTo);
    m_mail->appendHeaderLine(QStringLiteral("X-Mailer: Vellomire"));
    m_mail->setHost(settings.smtpHost);
    m_mail->setCredentials(settings.popUserName, settings.popPassword);
    m_mail->setQuotedSender(settings.senderName, settings.senderEmail);
    m_mail->setMessageIdentifier(messageIdentifier(now()));
    // With files attached, the text needs a part of its own at position 0, ahead of them. Entering
    // that part directs setBodyText to it instead of the message as a whole.
    if (m_mail->partCount() > 0) {
        m_mail->setPartPosition(0);
        m_mail->addPart();
        m_mail->enterPart();
        m_mail->setBodyText(fields.body);
        m_mail->leavePart();
    } else {
        m_mail->setBodyText(fields.body);
    }
    // Set before the call because Done may arrive while connectToHost still runs, and stepDone
    // ignores it in Idle.
    m_stage = Stage::Connecting;
    // Events go on while the host is looked up: the window that owns this sender may go
    // away meanwhile, or leave it to finish alone.
    const QPointer<NotificationSender> alive(this);
    const bool connecting = m_mail->connectToHost();
    // Tested before any member is touched, since a sender deleted during the call has lost m_stage
    // and m_outcome too.
    if (!alive)
        return false;
    if (!connecting) {
        m_stage = Stage::Idle;
        m_outcome.refusedAtStart = true;
        m_outcome.errorCode = m_mail->lastError().code;
        m_outcome.error = m_mail->lastError().message;
        // If finishAlone ran during the lookup, it found a send under way and tied the deletion to
        // finished. That signal is not emitted on this path, so the deletion is arranged here.
        if (m_alone)
            deleteLater();
        return false;
    }
    return true;
}

void NotificationSender::stepDone()
{
    switch (m_stage) {
    case Stage::Connecting:
        m_stage = Stage::Sending;
        m_mail->transferMessage();
        break;
    case Stage::Sending:
        // The partner is marked before the disconnect, so trouble in closing the connection cannot
        // cost a delivered message its mark.
        accepted();
        m_stage = Stage::Finishing;
        m_mail->disconnectFromHost();
        break;
    case Stage::Finishing:
        m_stage = Stage::Idle;
        emit finished(m_outcome);
        break;
    case Stage::Idle:
        break;
    }
}

void NotificationSender::stepFailed(int code, const QString &message)
{
    // Once the message is accepted the stage is Finishing, and a late error must not overwrite a
    // delivered outcome.
    if (m_stage == Stage::Idle || m_stage == Stage::Finishing)
        return;
    m_outcome.errorCode = code;
    m_outcome.error = message;
    // Finishing makes the Done of the disconnect emit finished, so a failure is reported by the
    // same path as a success.
    m_stage = Stage::Finishing;
    m_mail->disconnectFromHost();
}

// Every step runs, whether the marking worked or not; a mark the store refused is not
// reported as done: its reason stays visible.
void NotificationSender::accepted()
{
    m_outcome.delivered = true;
    emit statusChanged(QStringLiteral("Updating Database...."));
    QString error;
    // An empty marker counts as a failed mark with no reason given.
    m_outcome.marked = m_marker && m_marker(m_partnerRow, QStringLiteral("CM"), notifiedStamp(now()), &error);
    m_outcome.markError = error;
    emit statusChanged(QStringLiteral("Mail sent"));
    emit statusChanged(m_outcome.marked ? QStringLiteral("Database updated....") : error);
}

void NotificationSender::finishAlone()
{
    m_alone = true;
    // Without a parent, the sender is no longer destroyed along with its window.
    setParent(nullptr);
    if (!isSending()) {
        deleteLater();
        return;
    }
    connect(this, &NotificationSender::finished, this, &QObject::deleteLater);
}
