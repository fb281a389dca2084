/*
 * Shows the store's reason in a warning box; an empty reason means no box.
 */
#include "ui/databaseproblem.h"

#include "base/runstate.h"
#include "store/linkdatabase.h"
#include "ui/dialogseam.h"

void tellDatabaseProblemOnce(QWidget *parent)
{
    const QString problem = LinkDatabase::takeProblemToTell(runState().databasePath);
    if (!problem.isEmpty())
        notice(parent, problem, QMessageBox::Warning);
}
