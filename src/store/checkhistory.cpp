#include "store/checkhistory.h"

#include "base/clock.h"
#include "store/linkdatabase.h"

#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

namespace {

const QString columns = QStringLiteral(
    "rowid, partner, page, checked_at, outcome, http_status, final_url, redirects, bytes, ms, flags");

// No words is an empty text, never NULL: NULL says the analysis has not run.
QString nonNull(const QString &flags)
{
    return flags.isNull() ? QStringLiteral("") : flags;
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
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

// A run writes a row and its flags for every partner: the statements are kept prepared
// on SQLite's own handle, where Qt's driver would cost more than the write.
sqlite3_stmt *insertStatement(const QString &databasePath)
{
    return LinkDatabase::preparedRead(
        databasePath,
        QStringLiteral("insert into checks (partner, page, checked_at, outcome, http_status, "
                       "final_url, redirects, bytes, ms, flags) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
}

sqlite3_stmt *flagsStatement(const QString &databasePath)
{
    return LinkDatabase::preparedRead(databasePath,
                                      QStringLiteral("update checks set flags = ? where rowid = ?"));
}

// Adds the row with the kept insert; its number, or -1.
qint64 insertRow(sqlite3_stmt *insert, const CheckRecord &record)
{
    sqlite3_bind_int64(insert, 1, record.partner);
    bindText(insert, 2, record.page);
    bindText(insert, 3, record.checkedAt);
    bindText(insert, 4, record.outcome);
    sqlite3_bind_int(insert, 5, record.httpStatus);
    bindText(insert, 6, record.finalUrl);
    sqlite3_bind_int(insert, 7, record.redirects);
    sqlite3_bind_int64(insert, 8, record.bytes);
    sqlite3_bind_int64(insert, 9, record.milliseconds);
    if (record.flags)
        bindText(insert, 10, nonNull(*record.flags));
    else
        sqlite3_bind_null(insert, 10);
    const bool stored = sqlite3_step(insert) == SQLITE_DONE;
    const qint64 id = stored ? sqlite3_last_insert_rowid(sqlite3_db_handle(insert)) : -1;
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    return id;
}

bool stepFlags(sqlite3_stmt *update, qint64 id, const QString &flags)
{
    bindText(update, 1, nonNull(flags));
    sqlite3_bind_int64(update, 2, id);
    const bool stored = sqlite3_step(update) == SQLITE_DONE;
    sqlite3_reset(update);
    sqlite3_clear_bindings(update);
    return stored;
}

}

namespace CheckHistory {

RowTicket add(const QString &databasePath, CheckRecord record, const QDateTime &checkedAt)
{
    auto ticket = std::make_shared<qint64>(-1);
    sqlite3_stmt *insert = insertStatement(databasePath);
    if (!insert)
        return ticket;
    // Bound and stepped in one go where the transaction's writes are made (on the
    // commit thread when it commits behind): nothing can bind the kept statement anew
    // in between.
    auto addRow = [insert, ticket, record = std::move(record), checkedAt]() mutable {
        if (checkedAt.isValid())
            record.checkedAt = isoLocalText(checkedAt);
        *ticket = insertRow(insert, record);
    };
    if (!LinkDatabase::Transaction::leaveBehind(databasePath, addRow))
        addRow();
    return ticket;
}

bool setFlags(const QString &databasePath, const RowTicket &row, const QString &flags)
{
    sqlite3_stmt *update = flagsStatement(databasePath);
    if (!update || !row)
        return false;
    // The row's number is known once its insert has run, which comes first either way.
    auto step = [update, row, flags] { return *row >= 0 && stepFlags(update, *row, flags); };
    return LinkDatabase::Transaction::leaveBehind(databasePath, step) || step();
}

QList<CheckRecord> forPartner(const QString &databasePath, qint64 partner, int limit)
{
    return select(
        databasePath,
        QStringLiteral("select %1 from checks where partner = ? order by rowid desc limit ?").arg(columns),
        {partner, limit});
}

QList<CheckRecord> linksThatDoNotCount(const QString &databasePath, int limit)
{
    // The latest row of each partner comes from the partner index alone.
    return select(databasePath,
                  QStringLiteral("select %1 from checks where rowid in "
                                 "(select max(rowid) from checks group by partner) "
                                 "and flags <> '' order by rowid desc limit ?")
                      .arg(columns),
                  {limit});
}

}
