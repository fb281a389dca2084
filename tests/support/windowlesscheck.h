#pragma once

#include "settings/appsettings.h"
#include "check/checkrun.h"
#include "check/checkstep.h"

#include <QList>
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

// A checker without windows run over the partners of the file at databasePath to its
// end (30 s at most), from a fresh run state; the outcomes it told, in partner order.
// error, when given, receives why the run did not start or did not end.
QList<PartnerOutcome> runWithoutWindow(const QString &databasePath, AppSettings settings,
                                       const CheckRunOptions &options, QString *error = nullptr);
