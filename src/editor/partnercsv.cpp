/*
 * Copies the links table to a CSV file and adds the records of such a file to it. Export collects
 * every row in memory before it writes the file. Import goes from bytes to text to parsed records,
 * then matches the header to the table's columns and checks each record's field count, all before
 * insertRows opens the transaction. A failure on either path returns early with its message and a
 * row count of 0.
 */
#include "editor/partnercsv.h"

#include "base/csv.h"
#include "store/linkdatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

namespace {

const QString table = QStringLiteral("links");
// More than years of partners with long codes; a file beyond it is not read at all.
constexpr qint64 maxImportBytes = 256 * 1024 * 1024;

QString quotedName(const QString &name)
{
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString failureOf(const QSqlQuery &query)
{
    const QSqlError error = query.lastError();
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

CsvTransfer failed(const QString &error)
{
    return {false, 0, error};
}

// The line of the first byte that is not UTF-8, counted from 1; 0 when all are.
int firstLineNotUtf8(const QByteArray &bytes)
{
    int line = 1;
    // A line feed byte never occurs inside a multi-byte UTF-8 sequence, so splitting here cuts no
    // valid character.
    for (const QByteArray &piece : bytes.split('\n')) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(piece);
        Q_UNUSED(text);
        if (decoder.hasError())
            return line;
        ++line;
    }
    return 0;
}

// The header's names as the table's own columns; empty with why in error otherwise.
QStringList columnsNamed(const QStringList &header, const QStringList &tableColumns, QString *error)
{
    QStringList columns;
    for (const QString &name : header) {
        const QString wanted = name.trimmed();
        QString column;
        for (const QString &existing : tableColumns) {
            // The table's own spelling is kept, not the header's, so only names the table has go
            // on into the SQL text.
            if (existing.compare(wanted, Qt::CaseInsensitive) == 0)
                column = existing;
        }
        if (column.isEmpty()) {
            *error = QStringLiteral("line 1: the header names \"%1\", which is no column of the partners")
                         .arg(name);
            return {};
        }
        // Compared after matching, so "Email" and "EMAIL" in one header count as the same column.
        if (columns.contains(column)) {
            *error = QStringLiteral("line 1: the header names \"%1\" twice").arg(column);
            return {};
        }
        columns << column;
    }
    return columns;
}

// Adds the records in one transaction; the number added, or -1 with why in error and
// nothing added. An empty field stays empty (NULL), as a column the header leaves out.
int insertRows(QSqlDatabase db, const QStringList &columns, const QList<Csv::Record> &records, QString *error)
{
    QStringList names;
    for (const QString &column : columns)
        names << quotedName(column);
    if (!db.transaction()) {
        *error = db.lastError().databaseText();
        return -1;
    }
    QSqlQuery insert(db);
    // Two columns give "insert into links ("Page","Email") values (?,?)"; prepared once, it is
    // executed again for each record.
    bool ok = insert.prepare(
        QStringLiteral("insert into links (%1) values (%2)")
            .arg(names.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')));
    if (!ok)
        *error = failureOf(insert);
    for (qsizetype r = 0; ok && r < records.size(); ++r) {
        const Csv::Record &record = records.at(r);
        // Values are bound by position, which relies on the caller having checked that each record
        // has as many fields as there are columns.
        for (int i = 0; i < record.fields.size(); ++i) {
            const QString value = Csv::unguardFormula(record.fields.at(i));
            // The null is typed as a string, and it is bound afresh for each record, so no value
            // carries over from the one before.
            insert.bindValue(i, value.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(value));
        }
        ok = insert.exec();
        if (!ok)
            *error = QStringLiteral("line %1: %2").arg(record.line).arg(failureOf(insert));
    }
    // Resets the statement so that it is no longer active when the transaction ends.
    insert.finish();
    // A failed commit takes the same way out as a failed insert, so the rollback below also ends
    // that transaction.
    if (ok && !db.commit()) {
        ok = false;
        *error = db.lastError().databaseText();
    }
    if (!ok) {
        db.rollback();
        return -1;
    }
    return int(records.size());
}

}

CsvTransfer exportPartnersCsv(const QString &databasePath, const QString &path)
{
    const QSqlDatabase db = LinkDatabase::connection(databasePath);
    if (!db.isOpen())
        return failed(LinkDatabase::openError(databasePath));
    const QStringList columns = LinkDatabase::columns(databasePath, table);
    if (columns.isEmpty())
        return failed(QStringLiteral("the database holds no table of partners"));
    QStringList selected;
    for (const QString &column : columns)
        selected << quotedName(column);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select %1 from links order by rowid").arg(selected.join(u','))))
        return failed(failureOf(query));
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        // NULL and an empty string both become an empty string here, so the export does not keep
        // them apart, and an import stores both as NULL.
        for (int i = 0; i < columns.size(); ++i)
            row << query.value(i).toString();
        rows << row;
    }
    QString error;
    if (!Csv::writeFile(path, columns, rows, &error))
        return failed(error);
    return {true, int(rows.size()), {}};
}

CsvTransfer importPartnersCsv(const QString &databasePath, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    if (file.size() > maxImportBytes)
        return failed(QStringLiteral("the file is larger than %1 MiB").arg(maxImportBytes / (1024 * 1024)));
    QByteArray bytes = file.readAll();
    // The byte order mark is no part of the first column's name.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Checked before decoding, since fromUtf8 puts replacement characters in place of bad bytes
    // without reporting them.
    if (const int line = firstLineNotUtf8(bytes))
        return failed(QStringLiteral("line %1: the text is not UTF-8").arg(line));
    const Csv::Parse parse = Csv::parse(QString::fromUtf8(bytes));
    // No records together with a parse error falls through to the next check, which can name the
    // line. Past both checks there is at least the header record, which the first() call below
    // needs.
    if (parse.records.isEmpty() && parse.error.isEmpty())
        return failed(QStringLiteral("the file holds no header row"));
    if (!parse.error.isEmpty())
        return failed(QStringLiteral("line %1: %2").arg(parse.errorLine).arg(parse.error));

    const QSqlDatabase db = LinkDatabase::connection(databasePath);
    if (!db.isOpen())
        return failed(LinkDatabase::openError(databasePath));
    QString error;
    const QStringList columns
        = columnsNamed(parse.records.first().fields, LinkDatabase::columns(databasePath, table), &error);
    if (columns.isEmpty())
        return failed(error);
    // All records are checked before the first insert. With three header names, a record of two
    // fields ends the import here with its line number.
    for (const Csv::Record &record : parse.records.mid(1)) {
        if (record.fields.size() != columns.size())
            return failed(QStringLiteral("line %1: the record has %2 fields, the header names %3")
                              .arg(record.line)
                              .arg(record.fields.size())
                              .arg(columns.size()));
    }

    // A file with only a header adds 0 rows and succeeds; failure is -1, so the two stay distinct.
    const int added = insertRows(db, columns, parse.records.mid(1), &error);
    if (added < 0)
        return failed(error);
    return {true, added, {}};
}
