#include "store/partnerpage.h"

#include "store/linkdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

PageReplacement replacePartnerPage(const QString &databasePath, qint64 row, const QString &oldPage,
                                   const QString &newPage, QString *error)
{
    const QSqlDatabase db = LinkDatabase::connection(databasePath);
    if (!db.isValid() || !db.isOpen()) {
        if (error)
            *error = LinkDatabase::openError(databasePath);
        return PageReplacement::Failed;
    }
    // One statement compares and writes, so nothing can change the row in between. A
    // page that was never set reads as empty text, as the cursors show it.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("update links set page = ? where rowid = ? and coalesce(page, '') = ?"));
    query.addBindValue(newPage);
    query.addBindValue(row);
    query.addBindValue(oldPage);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return PageReplacement::Failed;
    }
    return query.numRowsAffected() == 1 ? PageReplacement::Replaced : PageReplacement::PartnerChanged;
}
