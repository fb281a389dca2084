/*
 * Copies six mail texts between a dialog's line edits and a settings record, one function per
 * direction, so both directions must pair the same box with the same field.
 */
#include "settings/mailboxes.h"

#include <QLineEdit>

void showMailSettings(const MailBoxes &boxes, const AppSettings &settings)
{
    boxes.popHost->setText(settings.popHost);
    boxes.popUserName->setText(settings.popUserName);
    boxes.popPassword->setText(settings.popPassword);
    boxes.smtpHost->setText(settings.smtpHost);
    boxes.senderEmail->setText(settings.senderEmail);
    boxes.senderName->setText(settings.senderName);
}

// Takes each text exactly as the box holds it; only the record in memory changes.
void takeMailSettings(const MailBoxes &boxes, AppSettings &settings)
{
    settings.popHost = boxes.popHost->text();
    settings.popUserName = boxes.popUserName->text();
    settings.popPassword = boxes.popPassword->text();
    settings.smtpHost = boxes.smtpHost->text();
    settings.senderEmail = boxes.senderEmail->text();
    settings.senderName = boxes.senderName->text();
}
