#pragma once

#include <QDateTime>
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

// The number of a row being added: -1 until it is added, and when it could not be.
// Inside a transaction that commits behind, it is known once the commit thread has
// added it: read it through the store only after another use of the file (setFlags'
// statement, say), which waits for that commit.
using RowTicket = std::shared_ptr<qint64>;
// Adds a row in the transaction open on the file, if any: left to the commit thread
// when that transaction commits behind (LinkDatabase::Transaction::leaveBehind), else
// added now. A valid checkedAt replaces the record's checked_at, its text made where
// the row is written: a run's commit thread makes it, as it would cost the window more
// than the rest of the row.
RowTicket add(const QString &databasePath, CheckRecord record, const QDateTime &checkedAt = {});
// Sets the flags of the ticket's row once the analysis is done, the same way; false
// when the row could not be written now.
bool setFlags(const QString &databasePath, const RowTicket &row, const QString &flags);

// A partner's checks, newest first, at most limit of them.
QList<CheckRecord> forPartner(const QString &databasePath, qint64 partner, int limit = 10000);
// The latest check of every partner whose latest check has words, newest first.
QList<CheckRecord> linksThatDoNotCount(const QString &databasePath, int limit = 100000);

}
