#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The records of a CSV file as Python's csv module reads them (UTF-8 with or without a
// byte order mark, strict quoting): an independent reader for what the program writes.
QList<QStringList> readCsvWithPython(const QString &path);
