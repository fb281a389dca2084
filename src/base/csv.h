#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated values as RFC 4180 has them: UTF-8, CR LF after every record, a
// field quoted when it holds a comma, a quote or a line break, its quotes doubled. A
// value that a spreadsheet would run as a formula (one starting with "=", "+", "-",
// "@", a tab or a carriage return) is written with a leading "'", so opening an export
// never runs what a partner's page put into it; so is a value that starts with "'"
// itself, so that reading a file back takes exactly one "'" off every value that has
// one.
namespace Csv {

QString guardFormula(const QString &value);
// The value as it was before guardFormula(): one leading "'" taken off.
QString unguardFormula(const QString &value);
QByteArray record(const QStringList &fields);

// The header and the rows as a file, written whole or not at all: a failed write
// leaves any earlier file as it was. The file opens with a UTF-8 byte order mark, by
// which spreadsheets know the encoding. False with the reason in error on failure.
bool writeFile(const QString &path, const QStringList &header, const QList<QStringList> &rows,
               QString *error);

// One record of a file and the line it starts on (from 1): a quoted field may hold
// line breaks, so a record may go on over several lines.
struct Record
{
    int line = 0;
    QStringList fields;
};

struct Parse
{
    QList<Record> records;
    // Empty when the whole text was read; else why the record on errorLine is not
    // comma-separated values, and records holds those before it.
    QString error;
    int errorLine = 0;
};

// Reads text (a byte order mark already taken off) as RFC 4180 records. Line breaks
// may be CR LF, LF or CR; an empty line is no record. Fields are returned as they
// stand, guards and all.
Parse parse(const QString &text);

}
