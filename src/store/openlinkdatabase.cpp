#include "store/openlinkdatabase.h"

#include "base/runstate.h"
#include "store/cursor.h"

void OpenLinkDatabase(const LinkDatabaseSteps &steps)
{
    const QString path = runState().databasePath;

    steps.data1->setDatabase(path);
    steps.data1->setQuery(QString::fromLatin1(Queries::allLinks));
    steps.data1->reread();

    if (steps.loadPartnerEditor)
        steps.loadPartnerEditor();
    if (steps.loadTemplateEditor)
        steps.loadTemplateEditor();

    steps.data2->setDatabase(path);
    steps.data2->setQuery(QString::fromLatin1(Queries::allMail));
    steps.data2->reread();

    if (steps.data2->hasCurrent()) {
        runState().mailHeader = steps.data2->field(QStringLiteral("header"));
        runState().mailFooter = steps.data2->field(QStringLiteral("footer"));
    }
}
