#pragma once

#include <QList>
#include <QString>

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
// Sets the flags of a row once the analysis is done.
bool setFlags(const QString &databasePath, qint64 id, const QString &flags);

// A partner's checks, newest first, at most limit of them.
QList<CheckRecord> forPartner(const QString &databasePath, qint64 partner, int limit = 10000);
// The latest check of every partner whose latest check has words, newest first.
QList<CheckRecord> linksThatDoNotCount(const QString &databasePath, int limit = 100000);

}
