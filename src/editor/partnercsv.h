#pragma once

#include <QString>

// The partners of links.mdb as comma-separated values (RFC 4180, UTF-8): a header row
// naming the columns of links in table order, then one record per partner in the order
// of the table. Values a spreadsheet would run as a formula are guarded with a leading
// "'" on export, and the import takes exactly one "'" off every value that has one.

struct CsvTransfer
{
    bool ok = false;
    int rows = 0;  // exported or added
    QString error; // why not, naming the line of a bad record
};

// Writes every partner to path, whole or not at all.
CsvTransfer exportPartnersCsv(const QString &databasePath, const QString &path);

// Adds a partner for every record of the file at path, in one transaction: every
// record or none. The header names the columns the records fill (each a column of
// links, in any order and letter case); the others stay empty. Existing partners are
// never changed. The first bad record (a field count that differs from the header's,
// text that is not comma-separated values or not UTF-8) is told with the line it
// starts on, and nothing is added.
CsvTransfer importPartnersCsv(const QString &databasePath, const QString &path);
