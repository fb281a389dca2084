/*
 * Walks the rows of one table as a list of row numbers and reads or writes the fields of the row
 * it stands on. setQuery only turns the record source into a query for row numbers; reread runs
 * it, and from then on position and movement are worked out on that list, while values are fetched
 * by row number when asked for. Edits gather in a buffer between edit or addNew and update.
 * Successful writes drop the loaded values, so that the next read goes to the file again. Rows
 * that others add stay unseen until the next reread.
 */
#include "store/cursor.h"

#include "store/linkdatabase.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <sqlite3.h>

namespace {

// "Select * from [links]  where [done]='P'" -> "select rowid from [links]  where [done]='P'"
const QRegularExpression &selectAll()
{
    // Group 1 is the table as written, group 2 the name inside brackets, group 3 a bare name; just
    // one of the last two is filled.
    static const QRegularExpression re(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+(\\[([^\\]]+)\\]|(\\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString quotedName(const QString &name)
{
    // A name cannot be bound as a parameter, so it goes into the SQL text in quotes, with quotes
    // inside it doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))
        + QLatin1Char('"');
}

QVariant columnValue(sqlite3_stmt *read, int column)
{
    // The type is asked before any value is fetched, as fetching may convert the column and change
    // what SQLite reports.
    switch (sqlite3_column_type(read, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(read, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(read, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(read, column)),
                          sqlite3_column_bytes(read, column));
    default: {
        // As UTF-16, the way Qt's driver reads text, so odd bytes come out the same.
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(read, column));
        // The text is fetched first, so that the byte count is that of its UTF-16 form; "abc"
        // gives 6 bytes and thus 3 characters.
        return QString(text, sqlite3_column_bytes16(read, column) / 2);
    }
    }
}

}

Cursor::Cursor(QObject *parent)
    : QObject(parent)
{ }

void Cursor::setDatabase(const QString &path)
{
    // The row list and the query stay as they are; reread must run before the cursor shows rows of
    // the new file.
    m_database = path;
    forgetLoadedRows();
    forgetAhead();
}

void Cursor::setQuery(const QString &text, const QVariantList &values)
{
    m_query = text;
    m_values = values;
    // The kept statement texts contain the table's name, so they go when the table may change.
    m_rowSql.clear();
    m_updateSql.clear();
    const QRegularExpressionMatch match = selectAll().match(text);
    if (match.hasMatch()) {
        m_table = match.captured(2).isEmpty() ? match.captured(3) : match.captured(2);
        // Everything from the table name on is kept, with its conditions and order. In "Select *
        // from [links] where ..." the match is 21 characters long and the name 7, so the rest
        // starts at 14, at the opening bracket.
        m_rowQuery = QStringLiteral("select rowid from ")
            + text.mid(match.capturedLength(0) - match.capturedLength(1));
    } else if (QRegularExpression(QStringLiteral("^\\w+$")).match(text.trimmed()).hasMatch()) {
        // A bare table name as the record source: the whole table.
        m_table = text.trimmed();
        m_rowQuery = QStringLiteral("select rowid from ") + quotedName(m_table);
    } else {
        // Any other text leaves both empty; reread then reports that the query cannot be run, and
        // addNew refuses.
        m_table.clear();
        m_rowQuery.clear();
    }
}

bool Cursor::fail(const QString &message)
{
    // Returns false so that a caller can report and leave in one statement.
    m_error = message;
    emit dataError(message);
    return false;
}

// Without a row to stand on, the store's reason when the database cannot be opened:
// "No current record." alone would hide why nothing works.
QString Cursor::noRecordReason() const
{
    if (!m_database.isEmpty() && !LinkDatabase::connection(m_database).isOpen())
        return LinkDatabase::openError(m_database);
    return noCurrentRecord;
}

bool Cursor::reread()
{
    // Sent while the old row and its buffer still stand, so that a listener can store what was
    // typed; cancelUpdate then drops whatever is left.
    emit aboutToLeave();
    cancelUpdate();
    m_rows.clear();
    m_index = -1;
    forgetLoadedRows();
    // Filled again only when the query has run. After a failure no column is known, so setField
    // and fieldAt turn down every name.
    m_columns.clear();
    forgetAhead();
    bool ok = true;
    if (m_rowQuery.isEmpty()) {
        ok = fail(QStringLiteral("The query \"%1\" cannot be run.").arg(m_query));
    } else {
        QSqlDatabase db = LinkDatabase::connection(m_database);
        if (!db.isOpen()) {
            ok = fail(LinkDatabase::openError(m_database));
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.prepare(m_rowQuery)) {
                ok = fail(q.lastError().text());
            } else {
                // The values are bound in the order setQuery got them, one for each placeholder in
                // the text.
                for (const QVariant &v : std::as_const(m_values))
                    q.addBindValue(v);
                if (!q.exec()) {
                    ok = fail(q.lastError().text());
                } else {
                    while (q.next())
                        m_rows.append(q.value(0).toLongLong());
                    m_columns = LinkDatabase::columns(m_database, m_table);
                }
            }
        }
    }
    // Set on an empty or failed selection too: atEnd and atStart both test for an empty list
    // first, so index 0 then counts as no row. moved is sent in either case, so that listeners
    // drop the old row.
    m_index = 0;
    emit moved();
    return ok;
}

bool Cursor::setIndex(int index)
{
    emit aboutToLeave();
    cancelUpdate();
    // The range has one place before the first row and one past the last: with 3 rows it runs from
    // -1 to 3.
    m_index = qBound(-1, index, int(m_rows.size()));
    emit moved();
    return true;
}

bool Cursor::moveFirst()
{
    if (m_rows.isEmpty())
        return fail(noRecordReason());
    return setIndex(0);
}

bool Cursor::moveLast()
{
    if (m_rows.isEmpty())
        return fail(noRecordReason());
    return setIndex(int(m_rows.size()) - 1);
}

bool Cursor::moveNext()
{
    // The last row may still be left, which puts the index one past the end, so a loop can run
    // until atEnd; only a further step fails. movePrevious mirrors this at -1.
    if (atEnd())
        return fail(noRecordReason());
    return setIndex(m_index + 1);
}

bool Cursor::movePrevious()
{
    if (atStart())
        return fail(noRecordReason());
    return setIndex(m_index - 1);
}

bool Cursor::moveTo(int index)
{
    if (index < 0 || index >= m_rows.size())
        return fail(noRecordReason());
    return setIndex(index);
}

bool Cursor::moveToRow(qint64 rowId)
{
    // A linear search through the list; indexOf gives -1 for a row outside this selection, even if
    // the table has it.
    const int index = int(m_rows.indexOf(rowId));
    if (index < 0)
        return fail(QStringLiteral("The record is not in this selection."));
    return setIndex(index);
}

bool Cursor::atEnd() const
{
    return m_rows.isEmpty() || m_index >= m_rows.size();
}

bool Cursor::atStart() const
{
    return m_rows.isEmpty() || m_index < 0;
}

void Cursor::loadCurrent() const
{
    const qint64 id = currentRowId();
    if (id == m_currentLoaded)
        return;
    // The row read ahead is taken over only if it is the one now needed and was read recently
    // enough; otherwise it is read afresh below.
    if (id >= 0 && id == m_nextLoaded && !m_nextRead.hasExpired(nextKeptMs)) {
        m_currentValues = std::exchange(m_nextValues, {});
        m_currentLoaded = id;
        m_nextLoaded = -1;
        return;
    }
    m_currentValues.clear();
    // Noted before the read, so a row that is gone from the file is not looked up again for every
    // field; its fields come out empty.
    m_currentLoaded = id;
    if (id >= 0)
        readRow(rowSql(QStringLiteral("*")), id, &m_currentValues);
}

void Cursor::readNextAhead() const
{
    // Past the last row there is no number to read, and nothing is marked as loaded. The time is
    // taken in every case, as loadCurrent checks the number before it.
    const qint64 id = rowIdAt(m_index + 1);
    m_nextValues.clear();
    m_nextLoaded = id >= 0 && readRow(rowSql(QStringLiteral("*")), id, &m_nextValues) ? id : -1;
    m_nextRead.start();
}

// The statement that reads columns of one row of the table, made once: a run reads a
// row for every partner it passes.
const QString &Cursor::rowSql(const QString &columns) const
{
    // The column text goes in unquoted, which lets "*" through. Both parts are put in by one arg
    // call, so a percent sign in a table name is not taken for a place marker.
    auto found = m_rowSql.find(columns);
    if (found == m_rowSql.end())
        found = m_rowSql.insert(
            columns, QStringLiteral("select %1 from %2 where rowid = ?").arg(columns, quotedName(m_table)));
    return found.value();
}

// Reads the first row of a one-row query by row identity into values, a value per
// column as Qt's driver gives it (text, integer, real, bytes, or null).
bool Cursor::readRow(const QString &sql, qint64 rowId, QVariantList *values) const
{
    sqlite3_stmt *read = LinkDatabase::preparedRead(m_database, sql);
    if (!read)
        return false;
    // The number is bound anew on each call, since the same kept statement serves every row.
    sqlite3_bind_int64(read, 1, rowId);
    const bool found = sqlite3_step(read) == SQLITE_ROW;
    if (found) {
        const int columns = sqlite3_column_count(read);
        // Values are appended, so the caller must pass an empty list; both callers clear theirs
        // first.
        values->reserve(columns);
        for (int i = 0; i < columns; ++i)
            values->append(columnValue(read, i));
    }
    // A statement left open would hold its read of the file.
    sqlite3_reset(read);
    return found;
}

QString Cursor::field(const QString &name) const
{
    // Typed values come before stored ones. While editing, a field that was not set falls through
    // to the stored row; for a new row it is empty, as the index still points at the row stood on
    // before.
    if (m_mode != Mode::Browse) {
        for (auto it = m_buffer.begin(); it != m_buffer.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value().toString();
        if (m_mode == Mode::Add)
            return {};
    }
    loadCurrent();
    // The position in m_columns is used as the position in a "select *" row, so both must have the
    // same order. An unknown name gives -1, for which value() returns an empty variant.
    return m_currentValues.value(columnIndex(name)).toString();
}

QString Cursor::fieldAt(int index, const QString &name) const
{
    if (index < 0 || index >= m_rows.size() || !validColumn(name))
        return {};
    const int column = columnIndex(name);
    // A block serves one column only, and only for a limited time, so changes made elsewhere show
    // up after a while. With from 20 and 10 values, indexes 20 to 29 are answered from it.
    const bool kept = m_ahead.column == column && index >= m_ahead.from
        && index < m_ahead.from + m_ahead.values.size() && !m_ahead.read.hasExpired(aheadKeptMs);
    if (!kept && !readAhead(index, column))
        return {};
    return m_ahead.values.at(index - m_ahead.from);
}

// One statement for a block of rows: the rows of a selection need not be in row order,
// so they are named one by one (a short block names no row for the rest).
bool Cursor::readAhead(int index, int column) const
{
    forgetAhead();
    static const QString rowList = [] {
        QStringList marks;
        for (int i = 0; i < aheadRows; ++i)
            marks << QStringLiteral("?");
        return marks.join(QLatin1Char(','));
    }();
    const QString sql = QStringLiteral("select rowid, %1 from %2 where rowid in (%3)")
                            .arg(quotedName(m_columns.at(column)), quotedName(m_table), rowList);
    sqlite3_stmt *read = LinkDatabase::preparedRead(m_database, sql);
    if (!read)
        return false;
    // Added in the wider type, so that an index near the top of int cannot overflow before the
    // smaller value is taken.
    const int end = int(std::min<qsizetype>(m_rows.size(), qsizetype(index) + aheadRows));
    for (int i = index; i < end; ++i)
        sqlite3_bind_int64(read, i - index + 1, m_rows.at(i));
    // The kept statement may still hold numbers from an earlier block; null replaces them and
    // matches no row. With 10 rows and index 8, the first two places get rows 8 and 9 and the rest
    // get null.
    for (int i = end - index; i < aheadRows; ++i)
        sqlite3_bind_null(read, i + 1);
    // SQLite returns the rows in an order of its own, so they are collected by number and then
    // laid out in list order.
    QHash<qint64, QString> byRow;
    while (sqlite3_step(read) == SQLITE_ROW)
        byRow.insert(sqlite3_column_int64(read, 0), columnValue(read, 1).toString());
    // A statement left open would hold its read of the file.
    sqlite3_reset(read);
    m_ahead.values.clear();
    // A row deleted meanwhile gets an empty text rather than being left out, since fieldAt finds a
    // value by its distance from the block's start.
    for (int i = index; i < end; ++i)
        m_ahead.values.append(byRow.value(m_rows.at(i)));
    m_ahead.column = column;
    m_ahead.from = index;
    m_ahead.read.start();
    return true;
}

bool Cursor::isNull(const QString &name) const
{
    loadCurrent();
    const int column = columnIndex(name);
    // An unknown column, or a row that could not be read, counts as null.
    return column < 0 || column >= m_currentValues.size() || m_currentValues.at(column).isNull();
}

bool Cursor::validColumn(const QString &name) const
{
    return columnIndex(name) >= 0;
}

int Cursor::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Cursor::edit()
{
    // Only fields set from here on enter the buffer, so update writes those and leaves the row's
    // other columns alone. A second call drops what was set before it.
    if (!hasCurrent())
        return fail(noRecordReason());
    m_mode = Mode::Edit;
    m_buffer.clear();
    return true;
}

bool Cursor::addNew()
{
    // Comes before the mode changes, so that a listener can still store an edit of the row being
    // left.
    emit aboutToLeave();
    if (!LinkDatabase::connection(m_database).isOpen())
        return fail(LinkDatabase::openError(m_database));
    if (m_table.isEmpty())
        return fail(QStringLiteral("The database is not open."));
    // The index does not move; the mode alone makes field() answer for the new row, and moved
    // tells listeners to read it.
    m_mode = Mode::Add;
    m_buffer.clear();
    emit moved();
    return true;
}

bool Cursor::setField(const QString &name, const QString &value)
{
    if (m_mode == Mode::Browse)
        return fail(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (!validColumn(name))
        return fail(QStringLiteral("Item not found in this collection: %1").arg(name));
    // Stored under the table's own spelling of the name: the map's keys are case-sensitive, and
    // "Done" and "done" would otherwise become two entries for one column.
    for (const QString &column : std::as_const(m_columns))
        if (column.compare(name, Qt::CaseInsensitive) == 0)
            m_buffer.insert(column, value);
    return true;
}

bool Cursor::update()
{
    if (m_mode == Mode::Browse)
        return fail(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    // Mode and buffer are copied and cleared before anything is written, so the cursor is already
    // browsing when a failure is reported from updateRow.
    const Mode mode = m_mode;
    const QVariantMap fields = m_buffer;
    m_mode = Mode::Browse;
    m_buffer.clear();
    if (mode == Mode::Edit)
        return updateRow(currentRowId(), fields);

    QSqlQuery q(LinkDatabase::connection(m_database));
    QStringList names, marks;
    // Names here and values below come from the same map in its key order, so each placeholder
    // meets its own value.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        names << quotedName(it.key());
        marks << QStringLiteral("?");
    }
    // A new row with nothing set is still added, since an empty column list would not be valid
    // SQL.
    const QString sql = names.isEmpty()
        ? QStringLiteral("insert into %1 default values").arg(quotedName(m_table))
        : QStringLiteral("insert into %1 (%2) values (%3)")
              .arg(quotedName(m_table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    bool stored = q.prepare(sql);
    if (stored) {
        for (const QVariant &v : fields)
            q.addBindValue(v);
        stored = q.exec();
    }
    if (!stored) {
        // The new row is still being added: leaving it tries once more, and nothing
        // typed for it can land on the row the cursor stood on before.
        m_mode = Mode::Add;
        m_buffer = fields;
        return fail(q.lastError().text());
    }
    // The new row goes to the end of the list whatever the query's order or condition, and the
    // index stays; lastModified tells the caller which row it is.
    m_lastModified = q.lastInsertId().toLongLong();
    // A cursor that stood past the end (an empty selection) now stands on the new row.
    m_rows.append(m_lastModified);
    forgetLoadedRows();
    return true;
}

void Cursor::cancelUpdate()
{
    m_mode = Mode::Browse;
    m_buffer.clear();
}

bool Cursor::updateRow(qint64 rowId, const QVariantMap &fields)
{
    if (rowId < 0)
        return fail(noRecordReason());
    // Nothing to set counts as success, and an update without a set list would not be valid SQL.
    if (fields.isEmpty())
        return true;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!validColumn(it.key()))
            return fail(QStringLiteral("Item not found in this collection: %1").arg(it.key()));
        // A block read ahead for this column may hold the old value; blocks of other columns stay
        // good.
        if (columnIndex(it.key()) == m_ahead.column)
            forgetAhead();
    }
    // A run writes the same fields of one partner after another: their statement is
    // made once.
    const QStringList names = fields.keys();
    // The map gives its keys sorted, so the same set of fields finds the same statement whatever
    // order they were set in.
    auto made = m_updateSql.find(names);
    if (made == m_updateSql.end()) {
        QStringList sets;
        for (const QString &name : names)
            sets << quotedName(name) + QStringLiteral(" = ?");
        made = m_updateSql.insert(names,
                                  QStringLiteral("update %1 set %2 where rowid = ?")
                                      .arg(quotedName(m_table), sets.join(QLatin1Char(','))));
    }
    QString error;
    sqlite3_stmt *write = LinkDatabase::preparedRead(m_database, made.value(), &error);
    if (!write)
        return fail(error);
    int index = 0;
    for (const QVariant &v : fields)
        LinkDatabase::bindValue(write, ++index, v);
    // The row number takes the last placeholder: with two fields it is the third.
    sqlite3_bind_int64(write, ++index, rowId);
    const bool stored = sqlite3_step(write) == SQLITE_DONE;
    // The reason is taken before the reset, while the failed step is still the statement's latest
    // result.
    if (!stored)
        error = LinkDatabase::stepError(write);
    sqlite3_reset(write);
    // The statement is kept for the next partner, so this one's values are not left bound in it.
    sqlite3_clear_bindings(write);
    if (!stored)
        return fail(error);
    m_lastModified = rowId;
    forgetLoadedRows();
    return true;
}

bool Cursor::remove()
{
    if (!hasCurrent())
        return fail(noRecordReason());
    cancelUpdate();
    QSqlQuery q(LinkDatabase::connection(m_database));
    q.prepare(QStringLiteral("delete from %1 where rowid = ?").arg(quotedName(m_table)));
    q.addBindValue(currentRowId());
    if (!q.exec())
        return fail(q.lastError().text());
    // The index stays, so the cursor stands on the row that followed: of rows 5, 7 and 9, removing
    // 7 at index 1 leaves it on 9. After the last row is removed it stands past the end.
    m_rows.removeAt(m_index);
    forgetLoadedRows();
    // The rows behind the removed one have moved up by one, so a block found by index would give
    // them their neighbours' values.
    forgetAhead();
    emit moved();
    return true;
}

Cursor::Appender::Appender(Cursor &cursor, const QStringList &columns)
    : m_cursor(cursor)
    , m_columns(int(columns.size()))
{
    // A constructor cannot return a failure: each early exit leaves m_sql empty, which append
    // turns down, and m_error says why.
    if (cursor.m_table.isEmpty()) {
        m_error = QStringLiteral("The database is not open.");
        return;
    }
    QStringList names, marks;
    for (const QString &column : columns) {
        const int index = cursor.columnIndex(column);
        if (index < 0) {
            m_error = QStringLiteral("Item not found in this collection: %1").arg(column);
            return;
        }
        // The table's own spelling is used, and the order of the given columns fixes the order
        // append expects its values in.
        names << quotedName(cursor.m_columns.at(index));
        marks << QStringLiteral("?");
    }
    m_sql = QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(quotedName(cursor.m_table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

bool Cursor::Appender::append(const QStringList &values)
{
    if (m_sql.isEmpty() || values.size() != m_columns)
        return false;
    // Kept prepared on SQLite's own handle while the connection holds, as the reads of a
    // run are: Qt's driver would cost more than the insert itself.
    sqlite3_stmt *insert = LinkDatabase::preparedRead(m_cursor.m_database, m_sql);
    if (!insert) {
        const QString reason = LinkDatabase::openError(m_cursor.m_database);
        m_error = reason.isEmpty() ? QStringLiteral("The database is not open.") : reason;
        return false;
    }
    for (int i = 0; i < m_columns; ++i) {
        const QString &value = values.at(i);
        // A null string is stored as NULL, while an empty but non-null one is stored as empty
        // text.
        if (value.isNull())
            sqlite3_bind_null(insert, i + 1);
        else
            sqlite3_bind_text16(insert, i + 1, value.utf16(), int(value.size() * 2), SQLITE_STATIC);
    }
    const bool stored = sqlite3_step(insert) == SQLITE_DONE;
    if (stored) {
        // The insert goes past QSqlQuery, so the new number is asked from the statement's own
        // connection, before another insert there can change it.
        m_cursor.m_lastModified = sqlite3_last_insert_rowid(sqlite3_db_handle(insert));
        m_cursor.m_rows.append(m_cursor.m_lastModified);
        m_cursor.forgetLoadedRows();
    } else {
        // Read before the reset and clearing below, so that it is the message of this step.
        m_error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(insert)));
    }
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    return stored;
}
