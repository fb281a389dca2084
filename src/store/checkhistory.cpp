#include "store/checkhistory.h"

#include <QSqlQuery>
#include <QVariant>

#include "store/linkdatabase.h"

namespace {

const QString columns = QStringLiteral(
    "rowid, partner, page, checked_at, outcome, http_status, final_url, redirects, bytes, ms, flags");

// No words is an empty text, never NULL: NULL says the analysis has not run.
QString nonNull(const QString &flags)
{
    return flags.isNull() ? QStringLiteral("") : flags;
}

CheckRecord recordOf(const QSqlQuery &q)
{
    CheckRecord r;
    r.id = q.value(0).toLongLong();
    r.partner = q.value(1).toLongLong();
    r.page = q.value(2).toString();
    r.checkedAt = q.value(3).toString();
    r.outcome = q.value(4).toString();
    r.httpStatus = q.value(5).toInt();
    r.finalUrl = q.value(6).toString();
    r.redirects = q.value(7).toInt();
    r.bytes = q.value(8).toLongLong();
    r.milliseconds = q.value(9).toLongLong();
    if (!q.value(10).isNull())
        r.flags = q.value(10).toString();
    return r;
}

QList<CheckRecord> select(const QString &databasePath, const QString &sql, const QVariantList &values)
{
    QList<CheckRecord> records;
    const QSqlDatabase db = LinkDatabase::connection(databasePath);
    if (!db.isOpen())
        return records;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return records;
    for (const QVariant &value : values)
        q.addBindValue(value);
    if (!q.exec())
        return records;
    while (q.next())
        records.append(recordOf(q));
    return records;
}

}

namespace CheckHistory {

qint64 add(const QString &databasePath, const CheckRecord &record)
{
    const QSqlDatabase db = LinkDatabase::connection(databasePath);
    if (!db.isOpen())
        return -1;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into checks (partner, page, checked_at, outcome, http_status, final_url, "
                             "redirects, bytes, ms, flags) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(record.partner);
    q.addBindValue(record.page);
    q.addBindValue(record.checkedAt);
    q.addBindValue(record.outcome);
    q.addBindValue(record.httpStatus);
    q.addBindValue(record.finalUrl);
    q.addBindValue(record.redirects);
    q.addBindValue(record.bytes);
    q.addBindValue(record.milliseconds);
    q.addBindValue(record.flags ? QVariant(nonNull(*record.flags)) : QVariant(QMetaType(QMetaType::QString)));
    if (!q.exec())
        return -1;
    return q.lastInsertId().toLongLong();
}

bool setFlags(const QString &databasePath, qint64 id, const QString &flags)
{
    if (id < 0)
        return false;
    const QSqlDatabase db = LinkDatabase::connection(databasePath);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update checks set flags = ? where rowid = ?"));
    q.addBindValue(nonNull(flags));
    q.addBindValue(id);
    return q.exec();
}

QList<CheckRecord> forPartner(const QString &databasePath, qint64 partner, int limit)
{
    return select(databasePath,
                  QStringLiteral("select %1 from checks where partner = ? order by rowid desc limit ?").arg(columns),
                  {partner, limit});
}

QList<CheckRecord> linksThatDoNotCount(const QString &databasePath, int limit)
{
    // The latest row of each partner comes from the partner index alone.
    return select(databasePath,
                  QStringLiteral("select %1 from checks where rowid in "
                                 "(select max(rowid) from checks group by partner) "
                                 "and flags <> '' order by rowid desc limit ?").arg(columns),
                  {limit});
}

}
