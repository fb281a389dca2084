#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The check history in links.mdb: one row per verdict and per failed fetch, newest
// first by row number (the stamps are text and never sorted on). A file opened
// read-only, or made without the table, has no history: reads give nothing and
// writes fail quietly.
struct CheckRecord
{
    qint64 id = -1;      // row number
    qint64 partner = -1; // the partner's row number in links
    QString page;
    QString checkedAt; // ISO 8601 local time with its offset
    QString outcome;   // "found", "missing" or "failed"
    int httpStatus = 0;
    QString finalUrl;
    int redirects = 0;
    qint64 bytes = 0;
    qint64 milliseconds = 0;
    std::optional<QString> flags; // the analysis's words joined by ","; none until it ran
};

namespace CheckHistory {

inline constexpr const char *found = "found";
inline constexpr const char *missing = "missing";
inline constexpr const char *failed = "failed";

// Adds a row and returns its number, or -1.
qint64 add(const QString &databasePath, const CheckRecord &record);

// The number of a row that a run's transaction adds: -1 until it is added, and when it
// could not be. Read through the store only after another use of the file (setFlags'
// transaction, say), which waits for a commit left behind.
using RowTicket = std::shared_ptr<qint64>;
// Adds a row in the transaction open on the file: left to the commit thread when the
// transaction commits behind (LinkDatabase::Transaction::leaveBehind), else now.
RowTicket addInTransaction(const QString &databasePath, const CheckRecord &record);
// Sets the flags of a row once the analysis is done.
bool setFlags(const QString &databasePath, qint64 id, const QString &flags);
// The same for the row of a ticket, in the transaction open on the file as
// addInTransaction() adds rows.
void setFlagsInTransaction(const QString &databasePath, const RowTicket &row, const QString &flags);

// A partner's checks, newest first, at most limit of them.
QList<CheckRecord> forPartner(const QString &databasePath, qint64 partner, int limit = 10000);
// The latest check of every partner whose latest check has words, newest first.
QList<CheckRecord> linksThatDoNotCount(const QString &databasePath, int limit = 100000);

}
