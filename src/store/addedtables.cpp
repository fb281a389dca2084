#include "store/addedtables.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

void createAddedTables(QSqlDatabase &db)
{
    // Only what is missing is run: a file that has everything is not written at all.
    QSet<QString> present;
    {
        QSqlQuery names(db);
        names.setForwardOnly(true);
        if (names.exec(QStringLiteral("select name from sqlite_master"))) {
            while (names.next())
                present.insert(names.value(0).toString());
        }
    }
    for (const AddedTables::Statement &statement : AddedTables::statements) {
        if (present.contains(QString::fromLatin1(statement.name)))
            continue;
        QSqlQuery create(db);
        create.exec(QString::fromLatin1(statement.sql));
    }
}
