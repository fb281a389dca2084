#pragma once

#include <QString>

// The partner "Find moved link" looks for: its row and page address as the link
// database held them when the robot started, and the code the check looks for.
struct RobotPartner
{
    qint64 row = -1;
    QString page;
    QString code;
};

// What the web robot needs of the main window, which implements it.
class RobotHost
{
public:
    virtual ~RobotHost() = default;

    // "Use this page" wrote page into the partner with this rowid: the main window
    // shows it when that partner is the one shown.
    virtual void partnerPageChanged(qint64 row, const QString &page) = 0;
};
