#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

// What a cursor answers when it is asked for a row while it stands on none.
inline constexpr QLatin1String noCurrentRecord("No current record.");

// A cursor runs a query on the link database, keeps the rows it returned (its
// selection) and stands on one of them. The selection holds row identities, not copies
// of the rows, so 100,000 partners open, count and move instantly; a field is read from
// the table when asked, so a changed field shows at once. The selection keeps its rows
// until it is re-read, also when a row no longer matches the query.
//
// Queries are the program's own texts of the form "Select * from <table> ...": the
// cursor runs them with the row identity in place of "*", which does not change which
// rows they select or in what order.
class Cursor : public QObject
{
    Q_OBJECT

public:
    explicit Cursor(QObject *parent = nullptr);

    void setDatabase(const QString &path);
    QString database() const { return m_database; }
    // The query the next re-read runs; values for its "?" placeholders are bound.
    void setQuery(const QString &text, const QVariantList &values = {});
    QString query() const { return m_query; }
    QString table() const { return m_table; }

    // Runs the query again; the cursor stands on the first row, or on none.
    bool reread();

    bool moveFirst();
    bool moveLast();
    bool moveNext();     // from the last row: past the end
    bool movePrevious(); // from the first row: before the start
    bool moveTo(int index);
    bool moveToRow(qint64 rowId); // a bookmark jump; false when not in the selection

    bool atEnd() const;   // past the last row (also for an empty selection)
    bool atStart() const; // before the first row (also for an empty selection)
    bool hasCurrent() const { return m_index >= 0 && m_index < m_rows.size(); }
    int position() const { return hasCurrent() ? m_index : -1; }
    int count() const { return int(m_rows.size()); }
    qint64 currentRowId() const { return hasCurrent() ? m_rows.at(m_index) : -1; }
    qint64 rowIdAt(int index) const { return index >= 0 && index < m_rows.size() ? m_rows.at(index) : -1; }
    bool contains(qint64 rowId) const { return m_rows.contains(rowId); }

    // A field of the current row; a missing value reads as empty text.
    QString field(const QString &name) const;
    // Reads the row after the current one now for the move to it that follows within
    // a few milliseconds: a run reads its next partner inside the transaction of this
    // partner's mark, where the read needs no transaction of its own.
    void readNextAhead() const;
    bool isNull(const QString &name) const;
    // A field of the row at index in the selection, read without moving there. A run's
    // downloads ahead ask for one row after the other: the rows from index on are read
    // together, and what was read is answered from memory for a while (aheadKeptMs),
    // unless this cursor wrote the field or re-read its selection meanwhile. The current
    // row's fields (field()) are read anew on every move (or by readNextAhead() just
    // before it).
    QString fieldAt(int index, const QString &name) const;
    static constexpr int aheadRows = 64;
    static constexpr int aheadKeptMs = 1000;
    static constexpr int nextKeptMs = 50; // for readNextAhead()

    // Changing rows: edit (or addNew), setField, update. update() writes one row.
    bool edit();
    bool addNew(); // a new row, stored by update()
    bool setField(const QString &name, const QString &value);
    bool update();
    void cancelUpdate();
    bool isAdding() const { return m_mode == Mode::Add; }
    qint64 lastModified() const { return m_lastModified; }
    // Deletes the current row; the cursor then stands on the row after it, or past the end.
    bool remove();

    // Writes fields of any row by identity, without moving (a verdict recorded for the
    // partner a message was written for).
    bool updateRow(qint64 rowId, const QVariantMap &fields);

    // Adds many rows to the cursor's table through one statement prepared once: an
    // import, where addNew(), setField() and update() for each row would build and
    // prepare the statement anew. Each row stored joins the selection and becomes
    // lastModified(), as a row stored by update() does; the cursor does not move and
    // raises no signal.
    class Appender
    {
    public:
        // The columns are named as setField() names them, letter case ignored.
        Appender(Cursor &cursor, const QStringList &columns);
        // Stores a row of values, one per column; a null text is stored as NULL.
        // False, with the store's reason in error(), when the row is refused or the
        // table, a column or the file cannot be used.
        bool append(const QStringList &values);
        QString error() const { return m_error; }

    private:
        Cursor &m_cursor;
        QString m_sql;
        int m_columns = 0;
        QString m_error;
    };

    QString lastError() const { return m_error; }

signals:
    // Before the cursor leaves its row (a move, a re-read, adding): bound boxes store
    // what the user changed into the row being left.
    void aboutToLeave();
    // After another row (or none) has become current.
    void moved();
    // A failure of one of the cursor's own actions.
    void dataError(const QString &message);

private:
    enum class Mode { Browse, Edit, Add };

    bool fail(const QString &message);
    QString noRecordReason() const;
    bool setIndex(int index);
    void loadCurrent() const;
    bool readRow(const QString &sql, qint64 rowId, QVariantList *values) const;
    const QString &rowSql(const QString &columns) const;
    bool validColumn(const QString &name) const;
    int columnIndex(const QString &name) const;

    QString m_database;
    QString m_query;
    QString m_rowQuery;
    QString m_table;
    QVariantList m_values;
    QVector<qint64> m_rows;
    int m_index = -1; // -1 before the start, count() past the end
    Mode m_mode = Mode::Browse;
    QVariantMap m_buffer; // fields set since edit()/addNew()
    qint64 m_lastModified = -1;
    QStringList m_columns;
    mutable QHash<QString, QString> m_rowSql;        // by the columns read
    mutable QHash<QStringList, QString> m_updateSql; // by the fields written
    // A field of rows read ahead together by fieldAt(): the column, the index of the
    // first row, the values in selection order, and when they were read.
    struct AheadBlock
    {
        int column = -1;
        int from = 0;
        QStringList values;
        QElapsedTimer read;
    };
    bool readAhead(int index, int column) const;
    void forgetAhead() const { m_ahead.column = -1; }
    mutable AheadBlock m_ahead;
    mutable QVariantList m_currentValues; // of the current row, in column order
    mutable qint64 m_currentLoaded = -1;
    mutable QVariantList m_nextValues; // of the row after it, read by readNextAhead()
    mutable qint64 m_nextLoaded = -1;
    mutable QElapsedTimer m_nextRead;
    // Rows read are read again when next needed: after a write, a re-read, a new file.
    void forgetLoadedRows() const
    {
        m_currentLoaded = -1;
        m_nextLoaded = -1;
    }
    QString m_error;
};
