#pragma once

#include <QString>

struct AppSettings;

// The settings as a program without windows reads them: nobody can answer the
// Connection Options dialog or unlock a keyring, so each step says why it cannot go on
// (one line naming the file) instead of asking; empty when all is well.

// quillox.ini at path read into settings as the main window reads it at its start; an
// old version's clear-text password in its third line is taken as the password.
QString readSettingsUnattended(const QString &path, AppSettings &settings);

// The mail password for the SMTP login, as the main window has it: the POP user name
// with the password of quillox.ini's third line or from the secret store, waited for
// at most waitMs. None is needed without a user name.
QString readMailPasswordUnattended(AppSettings &settings, int waitMs);
