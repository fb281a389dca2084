/*
 * Stores mail events in the link database and reads back a partner's newest one. Both functions go
 * through the shared connection, which first waits for commits left behind. A batch is stored in
 * one transaction, while a lookup gives a failed query the same empty answer as no event.
 */
#include "store/mailevents.h"

#include "store/linkdatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace MailEvents {

bool record(const QString &databasePath, const QList<Event> &events, QString *error)
{
    QSqlDatabase db = LinkDatabase::connection(databasePath);
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!db.isOpen())
        return fail(LinkDatabase::openError(databasePath));
    // Tested after the connection, so even an empty list reports a file that cannot be opened.
    if (events.isEmpty())
        return true;
    if (!db.transaction())
        return fail(db.lastError().text());
    // An ignored duplicate counts as success and keeps its old rowid, so storing it again does not
    // make it the newest.
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("insert or ignore into mail_events (partner, email, received_at, kind, file) "
                       "values (?, ?, ?, ?, ?)"));
    for (const Event &event : events) {
        // Values bind by position, and each exec() starts the count again, so this order must
        // match the column list.
        insert.addBindValue(event.partner);
        insert.addBindValue(event.email);
        insert.addBindValue(event.receivedAt.toString(Qt::ISODate));
        insert.addBindValue(event.kind);
        insert.addBindValue(event.file);
        if (!insert.exec()) {
            const QString reason = insert.lastError().text();
            insert.finish();
            db.rollback();
            return fail(reason);
        }
    }
    insert.finish();
    if (!db.commit()) {
        // Copied before the rollback, which could replace the connection's last error.
        const QString reason = db.lastError().text();
        db.rollback();
        return fail(reason);
    }
    return true;
}

std::optional<Event> latestFor(const QString &databasePath, qint64 partner)
{
    QSqlDatabase db = LinkDatabase::connection(databasePath);
    if (!db.isOpen() || partner < 0)
        return std::nullopt;
    // Newest is the last row stored: the text of received_at is never sorted on.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select email, received_at, kind, file from mail_events "
                                 "where partner = ? order by rowid desc limit 1"));
    query.addBindValue(partner);
    if (!query.exec() || !query.next())
        return std::nullopt;
    Event event;
    event.partner = partner;
    event.email = query.value(0).toString();
    event.receivedAt = QDateTime::fromString(query.value(1).toString(), Qt::ISODate);
    event.kind = query.value(2).toString();
    event.file = query.value(3).toString();
    return event;
}

}
