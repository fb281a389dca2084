/*
 * Points the link cursor and then the mail cursor at the run's database file, with the two
 * optional editor steps in between.
 */
#include "store/openlinkdatabase.h"

#include "base/runstate.h"
#include "store/cursor.h"

void OpenLinkDatabase(const LinkDatabaseSteps &steps)
{
    const QString path = runState().databasePath;

    steps.data1->setDatabase(path);
    steps.data1->setQuery(QString::fromLatin1(Queries::allLinks));
    steps.data1->reread();

    // Calling an empty std::function throws std::bad_function_call, so an editor step left unset
    // is passed over.
    if (steps.loadPartnerEditor)
        steps.loadPartnerEditor();
    if (steps.loadTemplateEditor)
        steps.loadTemplateEditor();

    loadMailTemplate(*steps.data2, path, runState());
}

void loadMailTemplate(Cursor &data2, const QString &path, RunState &run)
{
    data2.setDatabase(path);
    data2.setQuery(QString::fromLatin1(Queries::allMail));
    data2.reread();
    if (data2.hasCurrent()) {
        run.mailHeader = data2.field(QStringLiteral("header"));
        run.mailFooter = data2.field(QStringLiteral("footer"));
    }
}
