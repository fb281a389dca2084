#pragma once

#include "settings/appsettings.h"

class QLineEdit;

// The six mail boxes that both settings dialogs show, one per text field of the record.
struct MailBoxes
{
    QLineEdit *popHost;
    QLineEdit *popUserName;
    QLineEdit *popPassword;
    QLineEdit *smtpHost;
    QLineEdit *senderEmail;
    QLineEdit *senderName;
};

void showMailSettings(const MailBoxes &boxes, const AppSettings &settings);
void takeMailSettings(const MailBoxes &boxes, AppSettings &settings);
