#pragma once

#include <QString>

struct AppSettings;

// What quillox-check needs before it touches a partner, each answering why not in one
// line that names the file (empty when all is well).

// links.mdb: there, a database, and writable when writes are to come.
QString databaseProblem(const QString &path, bool writes);

// quillox.ini read into settings as the main window reads it at its start.
QString settingsProblem(const QString &path, AppSettings &settings);

// The mail password for the SMTP login, as the main window has it: the POP user name
// with the password from quillox.ini's third line (an old version's) or from the
// secret store, waited for at most waitMs. None is needed without a user name.
QString mailPasswordProblem(AppSettings &settings, int waitMs);
