/*
 * Gives tests a scratch application folder and raw SQLite access to the database in it. The query
 * helpers all end in run, which opens its own connection, executes one statement and closes again,
 * so no lock or handle outlives a call. The constructor resets state shared by the process, points
 * the application folder at the temporary one and then builds links.mdb, which the partner helpers
 * need. Failures checked during setup, SQL and writing end in qFatal, which aborts the test
 * program instead of failing one check.
 */
#include "appfixture.h"

#include "base/appfolder.h"
#include "base/clock.h"
#include "base/runstate.h"
#include "settings/appsettings.h"
#include "settings/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

namespace {

// Binds by position. SQLite numbers parameters from 1 while the list starts at 0, hence i + 1.
void bind(sqlite3_stmt *stmt, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        // Tested first, because an empty QVariant turned into a string would be stored as '' and
        // not as NULL.
        if (v.isNull()) {
            sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            // Integers must stay integers. SQLite orders any integer before any text, so a count
            // bound as text would make the "i < ?" in addPartners true for every i and the
            // recursion would not end.
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            const QByteArray text = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, as text is gone at the end of this
            // block, before the statement is stepped.
            sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
}

QList<QVariantMap> run(const QString &file, const QString &sql, const QVariantList &params)
{
    sqlite3 *db = nullptr;
    QList<QVariantMap> out;
    // A missing file is created, so a mistyped path shows up as a missing table and not as a
    // failure to open.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        qFatal("cannot open %s", qPrintable(file));
    }
    // Waits up to five seconds for a lock held by another connection, such as one the program's
    // store has open.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    // Only the first statement in the text is compiled; anything after its semicolon is not run.
    if (sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("bad test sql %s: %s", text.constData(), sqlite3_errmsg(db));
    bind(stmt, params);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantMap row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            // NULL comes back as an empty QVariant, distinct from ''. Other values come back as
            // strings, so an integer 3 is read as "3".
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                row.insert(name, QVariant());
            else
                row.insert(name,
                           QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                             sqlite3_column_bytes(stmt, c)));
        }
        out.append(row);
    }
    // The loop stops at anything but a row, so a broken constraint or a lock that timed out is
    // caught here.
    if (rc != SQLITE_DONE)
        qFatal("test sql failed %s: %s", text.constData(), sqlite3_errmsg(db));
    // The statement has to be finalized first, since sqlite3_close refuses a connection that still
    // has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

}

QList<QVariantMap> sqliteRows(const QString &file, const QString &sql, const QVariantList &params)
{
    return run(file, sql, params);
}

void sqliteExec(const QString &file, const QString &sql, const QVariantList &params)
{
    run(file, sql, params);
}

AppFixture::AppFixture(bool withDatabase)
{
    if (!m_dir.isValid())
        qFatal("no scratch folder");
    resetRunState();
    resetAppSettings();
    setClock({});
    setAppFolder(m_dir.path());
    if (!withDatabase)
        return;
    QFile schema(QStringLiteral(QUILLOX_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly))
        qFatal("no schema file");
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(databasePath()).constData(), &db);
    char *error = nullptr;
    // sqlite3_exec runs every statement in the script, unlike run, which stops after one.
    if (sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("schema failed: %s", error);
    sqlite3_close(db);
}

AppFixture::~AppFixture()
{
    // The clock outlives the fixture, so one set by a test would otherwise still apply after it.
    setClock({});
}

QString AppFixture::folder() const
{
    return m_dir.path();
}

QString AppFixture::path(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}

void AppFixture::exec(const QString &sql, const QVariantList &params) const
{
    sqliteExec(databasePath(), sql, params);
}

QList<QVariantMap> AppFixture::rows(const QString &sql, const QVariantList &params) const
{
    return sqliteRows(databasePath(), sql, params);
}

void AppFixture::addPartner(const QVariantMap &fields) const
{
    // The order must match the columns of the insert below. Keys in fields that are not in this
    // list are ignored.
    static const QStringList columns{"page", "email", "name", "code", "done", "datechecked"};
    QVariantList values;
    for (const QString &c : columns)
        values << (fields.contains(c) ? fields.value(c) : QVariant());
    exec(QStringLiteral("insert into links (page, email, name, code, done, datechecked) "
                        "values (?, ?, ?, ?, ?, ?)"),
         values);
}

void AppFixture::addPartners(int count) const
{
    // The recursive query yields 1 before it tests the limit, so a count of 0 would still add a
    // row.
    if (count <= 0)
        return;
    // With count 3 it starts at 1, adds 2 and 3, and stops because 3 < 3 is false. Numbering
    // restarts at 1 on each call, so a second call repeats the same pages.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                        "insert into links (page, email, name, code, done, datechecked) "
                        "select 'http://127.0.0.1/p' || i || '.html', 'p' || i || '@example.com', "
                        "'Partner ' || i, '<a href=\"http://our.example/\">Our site</a>', 'N', '' from n"),
         {count});
}

void AppFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile f(path(name));
    // A short write counts as a failure too, so a test never goes on with half a file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

QByteArray AppFixture::readFile(const QString &name) const
{
    QFile f(path(name));
    // A file that cannot be opened reads as empty, so callers cannot tell it from an existing
    // empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void AppFixture::writeDefaultSettings() const
{
    // The lines carry no keys, so their position matters: the empty third line has to stay.
    writeFile(QStringLiteral("quillox.ini"),
              "pop.example.invalid\r\nuser\r\n\r\n127.0.0.1:1\r\nwebmaster@example.com\r\n"
              "Web Master\r\n 60 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n");
}

void AppFixture::writeSettings(const AppSettings &settings) const
{
    // Writes the same file as writeDefaultSettings, so the later of the two calls wins.
    writeFile(QStringLiteral("quillox.ini"), serialiseSettings(settings, SettingsSaveChoices{}));
}
