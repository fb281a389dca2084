#pragma once

#include <QList>

class QAction;
class QMenu;
class QWidget;
struct AppSettings;

// The check log commands of the main window's "&Reports" menu.

// "&Delete logfile": asks "Are you sure?"; Yes deletes quillox.log. With no log to
// delete nothing is asked and nothing changes.
void deleteLogfileCommand(QWidget *parent);

// "&Create New logfile": asks "Current logfile will be deleted...proceed?"; Yes
// replaces quillox.log by an empty file, creating it when missing.
void createNewLogfileCommand(QWidget *parent);

// Adds the five checkable "Logging options" entries (mnuunfound, mnuFound,
// mnuMailstatus, mnuDatestamp, mnuTimestamp) to `submenu`, marked from `settings`.
// Choosing an entry sets its field from the entry's new mark, in memory only.
QList<QAction *> addLoggingOptionActions(QMenu *submenu, AppSettings &settings);

// Sets the marks from `settings` (after the settings file was read, and when the
// options dialog is confirmed). Changes no setting.
void showLoggingOptionMarks(const QList<QAction *> &actions, const AppSettings &settings);
