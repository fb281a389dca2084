#include "store/addedtables.h"

#include <QList>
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
    QList<const AddedTables::Statement *> missing;
    for (const AddedTables::Statement &statement : AddedTables::statements) {
        if (!present.contains(QString::fromLatin1(statement.name)))
            missing.append(&statement);
    }
    if (missing.isEmpty())
        return;
    // Created together; one that fails (a trigger on a file without links) leaves out
    // only itself.
    const bool inTransaction = db.transaction();
    for (const AddedTables::Statement *statement : missing) {
        QSqlQuery create(db);
        create.exec(QString::fromLatin1(statement->sql));
    }
    if (inTransaction)
        db.commit();
}
