#pragma once

class QWidget;

// Says why the partner database cannot be used (the store's reason, naming the file),
// once: the first time a command needs the database after it failed to open. The
// start itself stays silent, so a window over a missing or broken database simply
// starts empty; the commands that follow fail with the same reason.
void tellDatabaseProblemOnce(QWidget *parent);
