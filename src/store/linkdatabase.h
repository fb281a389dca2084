#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

struct sqlite3_stmt;

// The link database file is opened shared and writable, never created by opening:
// the install step creates it. Committed marks survive a crash (write-ahead log), and
// another program holding the file makes Quillox wait briefly instead of failing.
// A file that cannot be written (a read-only file or folder) is opened read-only, so
// the partners still show and every write fails with the store's reason.
namespace LinkDatabase {

// The connection for a database file, opened on first use; invalid when the file is
// missing or cannot be opened. One connection per file is shared by every cursor.
QSqlDatabase connection(const QString &path);

// The names of the columns of table in the database file at path, in table order;
// empty when the file cannot be opened or holds no such table.
QStringList columns(const QString &path, const QString &table);

// Whether the open file at path takes writes: false when it is missing, or could be
// opened only for reading (a read-only file or folder).
bool isWritable(const QString &path);

// Why the last open of path failed, naming the file ("The partner database \"...\"
// cannot be opened: file is not a database."), for messages; empty while it is open.
QString openError(const QString &path);

// Why the database at path cannot be used, the first time it is asked after the file
// failed to open; empty while it opens, and once told, until it has opened again.
QString takeProblemToTell(const QString &path);

// Closes every connection (tests, and before the program ends).
void closeAll();

// Returns once every commit left to the commit thread is done. A check calls it before
// it writes anything outside the file: the check log must never show a partner checked
// after one whose mark may still be lost.
void waitForCommitsBehind();

// The sql prepared on SQLite's own handle of the connection for path, kept until the
// connections close; null when it cannot be prepared. For the reads and writes a run
// makes for every partner, where Qt's driver costs several times SQLite's own work.
// Bind, step and reset (sqlite3_reset) it after use, so that no read stays open on the
// file.
// error, when given, receives why it cannot be prepared.
sqlite3_stmt *preparedRead(const QString &path, const QString &sql, QString *error = nullptr);

// Binds value to the parameter at index (from 1) as Qt's driver binds it: a null text
// (or an invalid value) as NULL, text as text, numbers as numbers, bytes as a blob. The
// value must outlive the statement's step.
void bindValue(sqlite3_stmt *statement, int index, const QVariant &value);

// Why the last step of statement failed, in the words Qt's driver uses.
QString stepError(sqlite3_stmt *statement);

// Writes made while it lives are committed together when it ends (a verdict's mark and
// its history row). Without an open file it does nothing.
class Transaction
{
public:
    enum class Commit {
        Now,    // before the destructor returns
        Behind, // on the store's commit thread, on a machine where that pays (the
                // next use of the file waits for it); else now
    };

    explicit Transaction(const QString &path, Commit commit = Commit::Now);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Inside a transaction on path that leaves its commit behind, step is left to the
    // commit thread too, to run before the commit in the order given; true then. False
    // when no such transaction is open: the caller makes the write itself.
    static bool leaveBehind(const QString &path, std::function<void()> step);

private:
    QString m_path;
    bool m_open = false;
    Commit m_commit = Commit::Now;
    std::vector<std::function<void()>> m_stepsBehind;
};

}
