#pragma once

#include "settings/appsettings.h"
#include "check/checkstep.h"

#include <QStringList>

class Cursor;
struct RunState;

// One code check as a program without windows runs it: the partner under the cursor,
// the page as fetched, the run state and settings of its own. A missing code is mailed
// when run.autoSendEmail is 1 (waiting for the server here) and declined otherwise,
// since nobody can be asked; the check history is kept. statuses collects every
// status text the steps give.
// Settings for checks whose log entries show every line the writer has (all logging
// options on), mailing from Web Master <webmaster@mysite.example> through smtpHost.
AppSettings loggingEverything(const QString &smtpHost);

CheckResult checkWithoutWindow(Cursor &partners, const QString &page, RunState &run,
                               const AppSettings &settings, QStringList *statuses = nullptr);
