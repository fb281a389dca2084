#include "store/linkdatabase.h"

#include "store/addedtables.h"
#include "store/committhread.h"
#include "store/mailevents.h"
#include "store/pattern.h"
#include "store/walcheckpointer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace LinkDatabase {

// Every use of a connection starts here: a commit left to the commit thread ends
// before anything else touches the file through the connection.
void waitForCommitsBehind()
{
    CommitThread::shared().wait();
}

namespace {

QHash<QString, QString> &errors()
{
    static QHash<QString, QString> map;
    return map;
}

// Connections whose failure to open the user has been told of.
QSet<QString> &told()
{
    static QSet<QString> names;
    return names;
}

// The raw statements of every connection, by connection name and text.
QHash<QString, QHash<QString, sqlite3_stmt *>> &preparedReads()
{
    static QHash<QString, QHash<QString, sqlite3_stmt *>> statements;
    return statements;
}

// The log copiers of the writable connections, by connection name.
QHash<QString, std::shared_ptr<WalCheckpointer>> &checkpointers()
{
    static QHash<QString, std::shared_ptr<WalCheckpointer>> copiers;
    return copiers;
}

// What a connection holds beside Qt's handle, let go before the handle closes.
void releaseConnection(const QString &name)
{
    for (sqlite3_stmt *statement : preparedReads().take(name))
        sqlite3_finalize(statement);
    checkpointers().remove(name);
}

void releaseAllConnections()
{
    waitForCommitsBehind();
    for (const QString &name : preparedReads().keys())
        releaseConnection(name);
    checkpointers().clear();
}

// SQLite refuses to close a handle with statements still prepared on it, so they are
// finalized (and the log copiers stopped) before Qt closes the connections as the
// program ends. Qt's own clean-up is set up as its first connection opens; routines set
// up later run earlier, so this is set up once a connection is open.
void releaseConnectionsAtExit()
{
    static const bool registered = [] {
        qAddPostRoutine(releaseAllConnections);
        return std::atexit(releaseAllConnections) == 0;
    }();
    Q_UNUSED(registered);
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Asked for by every read and write of a run: the name of the last full path is kept.
QString connectionName(const QString &path)
{
    static QString lastPath;
    static QString lastName;
    if (path != lastPath || lastName.isEmpty()) {
        const QString name = QStringLiteral("links:") + QFileInfo(path).absoluteFilePath();
        if (!QFileInfo(path).isAbsolute())
            return name; // depends on the working folder
        lastPath = path;
        lastName = name;
    }
    return lastName;
}

// How the file is opened: shared and writable; read-only when the file or its folder
// cannot be written; and, in a folder where not even the write-ahead log's shared
// memory file can be made, as a file that nobody changes while it is open.
enum class Access { ReadWrite, ReadOnly, Immutable };

struct OpenFailure
{
    QString reason;    // empty: the file is open
    bool busy = false; // another program holds the file
};

// SQLite's own words ("file is not a database"), without the driver's.
OpenFailure failureOf(const QSqlError &error)
{
    constexpr int sqliteBusy = 5;
    constexpr int sqliteLocked = 6;
    const int primary = error.nativeErrorCode().toInt() & 0xff;
    const QString reason = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return {reason.isEmpty() ? QStringLiteral("The database cannot be opened.") : reason,
            primary == sqliteBusy || primary == sqliteLocked};
}

OpenFailure open(QSqlDatabase &db, const QString &path, Access access)
{
    // mode=rw opens without creating a missing file; a URI keeps odd characters of the
    // path from being read as options.
    static const char *const options[] = {"?mode=rw", "?mode=ro", "?mode=ro&immutable=1"};
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + QLatin1String(options[int(access)]);
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return failureOf(db.lastError());
    QSqlQuery probe(db);
    // The first statement really touches the file: an unreadable or foreign file fails here.
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        const OpenFailure failure = failureOf(probe.lastError());
        probe.finish();
        db.close();
        return failure;
    }
    probe.finish();
    if (access == Access::ReadWrite) {
        probe.exec(QStringLiteral("pragma journal_mode=wal"));
        // In write-ahead mode a commit is on disk as soon as it returns, so a killed or
        // crashed program loses no mark; only a power cut may take back the last marks,
        // never the file's consistency. Syncing every mark would cost a run more than
        // fetching the page.
        probe.exec(QStringLiteral("pragma synchronous=normal"));
        if (sqlite3 *handle = sqliteHandle(db)) {
            checkpointers().insert(db.connectionName(),
                                   std::make_shared<WalCheckpointer>(handle, uri.toUtf8()));
            releaseConnectionsAtExit();
        }
        // Tables of later versions that a file made before them lacks; a file that
        // cannot take them (locked, say) works on without them.
        createAddedTables(db);
    }
    registerPatternFunction(db);
    return {};
}

}

QSqlDatabase connection(const QString &path)
{
    waitForCommitsBehind();
    const QString name = connectionName(path);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    releaseConnection(name);
    QSqlDatabase db = QSqlDatabase::contains(name)
        ? QSqlDatabase::database(name, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!QFileInfo::exists(path)) {
        errors().insert(name, QStringLiteral("The file %1 does not exist.").arg(path));
        return db;
    }
    // The reason of the writable open is the one worth telling. A file that another
    // program holds is never read as unchanging.
    QString why;
    for (Access access : {Access::ReadWrite, Access::ReadOnly, Access::Immutable}) {
        const OpenFailure failure = open(db, path, access);
        if (failure.reason.isEmpty()) {
            errors().remove(name);
            told().remove(name);
            return db;
        }
        if (why.isEmpty())
            why = failure.reason;
        if (failure.busy)
            break;
    }
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    errors().insert(name,
                    QStringLiteral("The partner database \"%1\" cannot be opened: %2")
                        .arg(QDir::toNativeSeparators(path), why));
    return db;
}

QStringList columns(const QString &path, const QString &table)
{
    const QSqlDatabase db = connection(path);
    if (!db.isOpen())
        return {};
    const QSqlRecord record = db.record(table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

bool isWritable(const QString &path)
{
    const QSqlDatabase db = connection(path);
    sqlite3 *handle = db.isOpen() ? sqliteHandle(db) : nullptr;
    return handle && sqlite3_db_readonly(handle, "main") == 0;
}

QString openError(const QString &path)
{
    return errors().value(connectionName(path));
}

QString takeProblemToTell(const QString &path)
{
    const QString name = connectionName(path);
    if (connection(path).isOpen() || told().contains(name))
        return {};
    told().insert(name);
    return openError(path);
}

void closeAll()
{
    waitForCommitsBehind();
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("links:")))
            continue;
        releaseConnection(name);
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    errors().clear();
    told().clear();
}

// A statement still kept belongs to an open connection: closing or reopening one
// finalizes its statements first.
sqlite3_stmt *preparedRead(const QString &path, const QString &sql, QString *error)
{
    waitForCommitsBehind();
    const QString name = connectionName(path);
    if (sqlite3_stmt *prepared = preparedReads().value(name).value(sql))
        return prepared;
    const QSqlDatabase db = connection(path);
    if (!db.isOpen()) {
        if (error)
            *error = openError(path);
        return nullptr;
    }
    releaseConnectionsAtExit();
    sqlite3 *handle = sqliteHandle(db);
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (!handle
        || sqlite3_prepare_v3(handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                              &statement, nullptr)
            != SQLITE_OK) {
        if (error)
            *error = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                            : QStringLiteral("The database is not open.");
        sqlite3_finalize(statement);
        return nullptr;
    }
    preparedReads()[name].insert(sql, statement);
    return statement;
}

void bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(statement, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QString: {
        const auto *text = static_cast<const QString *>(value.constData());
        if (text->isNull())
            sqlite3_bind_null(statement, index);
        else
            sqlite3_bind_text16(statement, index, text->utf16(), int(text->size() * 2), SQLITE_STATIC);
        return;
    }
    case QMetaType::QByteArray: {
        const auto *bytes = static_cast<const QByteArray *>(value.constData());
        if (bytes->isNull())
            sqlite3_bind_null(statement, index);
        else
            sqlite3_bind_blob(statement, index, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
        return;
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        sqlite3_bind_int(statement, index, value.toInt());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(statement, index, value.toDouble());
        return;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        return;
    default: {
        const QString text = value.toString();
        sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

QString stepError(sqlite3_stmt *statement)
{
    return QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)))
        + QStringLiteral(" Unable to fetch row");
}

namespace {

// One of the kept statements "begin", "commit", "rollback"; true when it ran.
bool runKept(const QString &path, const QString &sql)
{
    sqlite3_stmt *statement = preparedRead(path, sql);
    if (!statement)
        return false;
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    return done;
}

// The one transaction open on its connection that leaves its commit behind.
Transaction *&openBehind()
{
    static Transaction *open = nullptr;
    return open;
}

// Hands the steps and the commit to the commit thread; false when the commit's kept
// statements cannot be had, and the steps are left to the caller.
bool commitBehind(const QString &path, std::vector<std::function<void()>> &steps)
{
    sqlite3_stmt *commit = preparedRead(path, QStringLiteral("commit"));
    sqlite3_stmt *rollback = preparedRead(path, QStringLiteral("rollback"));
    if (!commit || !rollback)
        return false;
    CommitThread::shared().post([commit, rollback, steps = std::move(steps)] {
        for (const auto &step : steps)
            step();
        const bool done = sqlite3_step(commit) == SQLITE_DONE;
        sqlite3_reset(commit);
        if (!done) {
            sqlite3_step(rollback);
            sqlite3_reset(rollback);
        }
    });
    return true;
}

}

// Kept statements: a run begins and commits one transaction per partner.
Transaction::Transaction(const QString &path, Commit commit)
    : m_path(path)
    , m_commit(commit == Commit::Behind && CommitThread::pays() ? Commit::Behind : Commit::Now)
{
    // Inside a transaction already (the mark's), the writes join it. The handle comes
    // with the kept statement: a run begins a transaction for every partner, and asking
    // Qt for the connection costs more than the statement.
    sqlite3_stmt *begin = preparedRead(path, QStringLiteral("begin"));
    sqlite3 *handle = begin ? sqlite3_db_handle(begin) : nullptr;
    m_open = handle && sqlite3_get_autocommit(handle) && runKept(path, QStringLiteral("begin"));
    if (m_open && m_commit == Commit::Behind) {
        openBehind() = this;
        // A run's mark takes its history row and a few words' updates.
        m_stepsBehind.reserve(4);
    }
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    if (m_commit == Commit::Behind) {
        openBehind() = nullptr;
        if (commitBehind(m_path, m_stepsBehind))
            return;
        // Without its kept statements, a commit made now is still a commit.
        for (const auto &step : m_stepsBehind)
            step();
    }
    if (!runKept(m_path, QStringLiteral("commit")))
        runKept(m_path, QStringLiteral("rollback"));
}

bool Transaction::leaveBehind(const QString &path, std::function<void()> step)
{
    Transaction *open = openBehind();
    if (!open || connectionName(open->m_path) != connectionName(path))
        return false;
    open->m_stepsBehind.push_back(std::move(step));
    return true;
}

}
