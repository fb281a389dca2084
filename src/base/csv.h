#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated values as RFC 4180 has them: UTF-8, CR LF after every record, a
// field quoted when it holds a comma, a quote or a line break, its quotes doubled. A
// value that a spreadsheet would run as a formula (one starting with "=", "+", "-",
// "@", a tab or a carriage return) is written with a leading "'", so opening an export
// never runs what a partner's page put into it.
namespace Csv {

QString guardFormula(const QString &value);
QByteArray record(const QStringList &fields);

// The header and the rows as a file, written whole or not at all: a failed write
// leaves any earlier file as it was. The file opens with a UTF-8 byte order mark, by
// which spreadsheets know the encoding. False with the reason in error on failure.
bool writeFile(const QString &path, const QStringList &header, const QList<QStringList> &rows,
               QString *error);

}
