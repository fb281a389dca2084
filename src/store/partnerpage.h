#pragma once

#include <QString>

// Puts a new page address into one partner's row of links, but only while the row
// still holds the address it held when the caller looked: a partner edited or
// deleted meanwhile is left alone.
enum class PageReplacement { Replaced, PartnerChanged, Failed };

PageReplacement replacePartnerPage(const QString &databasePath, qint64 row, const QString &oldPage,
                                   const QString &newPage, QString *error = nullptr);
