#pragma once

#include <QString>

// The settings record persisted in quillox.ini, one value per line in this order.
// At process start every text is empty and every number 0.
struct AppSettings
{
    QString popHost;
    QString popUserName;
    QString popPassword;
    QString smtpHost;
    QString senderEmail;
    QString senderName;
    qint16 connectionTimeout = 0;   // seconds; 0 means not set
    qint16 logUnfoundLinks = 0;
    qint16 logFoundLinks = 0;
    qint16 logMailStatus = 0;
    qint16 logDateStamp = 0;
    qint16 logTimeStamp = 0;
    qint16 logUrlOfLink = 0;        // reserved, always 0
};

AppSettings &appSettings();
void resetAppSettings();
