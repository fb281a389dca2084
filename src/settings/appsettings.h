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
    qint16 connectionTimeout = 0; // seconds; 0 means not set
    qint16 logUnfoundLinks = 0;
    qint16 logFoundLinks = 0;
    qint16 logMailStatus = 0;
    qint16 logDateStamp = 0;
    qint16 logTimeStamp = 0;
    qint16 logUrlOfLink = 0; // reserved, always 0
};

AppSettings &appSettings();
// Also forgets what is known about the password (tests start each case afresh).
void resetAppSettings();

// Whether popPassword is the real password: read from quillox.ini or the password
// store, or typed by the user in this run. After a failed store read it is not, and
// the stored password must not be overwritten with the empty one held instead.
struct PopPasswordState
{
    bool known = false;
    bool storeProblemTold = false; // the user hears of an unusable store once per run
};

PopPasswordState &popPasswordState();
