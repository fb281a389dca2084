#pragma once

#include "settings/appsettings.h"
#include "check/checkstep.h"

#include <QStringList>

class Cursor;
struct RunState;

// Settings for checks whose log entries show every line the writer has (all logging
// options on), mailing from Web Master <webmaster@mysite.example> through smtpHost.
AppSettings loggingEverything(const QString &smtpHost);

// One code check as a program without windows runs it (check/windowlesscheck.h), the
// check history kept in one analyser for the test process. statuses collects every
// status text the steps give.
CheckResult checkWithoutWindow(Cursor &partners, const QString &page, RunState &run,
                               const AppSettings &settings, QStringList *statuses = nullptr);
