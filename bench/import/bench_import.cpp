// Imports 100,000 page/e-mail pairs through the partner editor's "&Import text file"
// (offscreen, the real code path) into a fresh links.mdb, and the same pairs as CSV with
// sqlite3's .import into another fresh one; prints both times.
//
//   build/bench/import/bench_import [pairs]

#include "base/runstate.h"
#include "store/linkdatabase.h"
#include "ui/dialogseam.h"
#include "editor/frmlinks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sqlite3.h>

namespace {

// Answers the import's file dialog with the pairs file and records the messages.
class BenchDialogs final : public DialogSeam
{
public:
    QString file;
    QStringList messages;

    QMessageBox::StandardButton message(QWidget *, QMessageBox::Icon, const QString &text,
                                        QMessageBox::StandardButtons) override
    {
        messages << text;
        return QMessageBox::Ok;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return file;
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    bool openUrl(const QUrl &) override { return false; }
    bool startDetached(const QString &, const QStringList &, std::function<void(int)>) override
    {
        return false;
    }
};

void createDatabase(const QString &path)
{
    QFile schema(QStringLiteral(QUILLOX_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly))
        qFatal("no schema file");
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    if (sqlite3_exec(db, schema.readAll().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("schema failed");
    sqlite3_close(db);
}

int partnerCount(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from links", -1, &stmt, nullptr);
    const int n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

void writePairs(const QString &txt, const QString &csv, int pairs)
{
    QFile text(txt), comma(csv);
    if (!text.open(QIODevice::WriteOnly) || !comma.open(QIODevice::WriteOnly))
        qFatal("cannot write the pairs");
    QTextStream t(&text), c(&comma);
    c << "page,email\r\n";
    for (int i = 1; i <= pairs; ++i) {
        const QString page = QStringLiteral("http://www.partner%1.example/links/page%1.html").arg(i);
        const QString email = QStringLiteral("webmaster%1@partner%1.example").arg(i);
        t << page << "\r\n" << email << "\r\n";
        c << page << ',' << email << "\r\n";
    }
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    QTemporaryDir dir;
    const QString txt = dir.filePath(QStringLiteral("pairs.txt"));
    const QString csv = dir.filePath(QStringLiteral("pairs.csv"));
    writePairs(txt, csv, pairs);

    // The editor's import, as the user starts it from the File menu.
    const QString editorDb = dir.filePath(QStringLiteral("links.mdb"));
    createDatabase(editorDb);
    BenchDialogs dialogs;
    dialogs.file = txt;
    setDialogs(&dialogs);
    runState().databasePath = editorDb;
    frmlinks::openAtStartup();
    frmlinks *editor = frmlinks::instance(false);
    QElapsedTimer timer;
    timer.start();
    editor->mnuImport->trigger();
    const qint64 editorMs = timer.elapsed();
    frmlinks::discard();
    LinkDatabase::closeAll();
    setDialogs(nullptr);

    // sqlite3's own CSV import of the same pairs.
    const QString sqliteDb = dir.filePath(QStringLiteral("sqlite.mdb"));
    createDatabase(sqliteDb);
    timer.restart();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {sqliteDb, QStringLiteral(".import --csv %1 pairs").arg(csv),
                  QStringLiteral("insert into links (page, email) select page, email from pairs;"),
                  QStringLiteral("drop table pairs;")});
    sqlite.waitForFinished(-1);
    const qint64 sqliteMs = timer.elapsed();

    QTextStream out(stdout);
    out << "pairs:                 " << pairs << "\n"
        << "editor import:         " << editorMs << " ms, " << partnerCount(editorDb)
        << " partners, message: " << dialogs.messages.join(QStringLiteral(" / ")) << "\n"
        << "sqlite3 .import (CSV): " << sqliteMs << " ms, " << partnerCount(sqliteDb) << " partners"
        << (sqlite.exitCode() ? " (sqlite3 failed)" : "") << "\n";
    return 0;
}
