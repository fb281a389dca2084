// Imports 100,000 page/e-mail pairs through the partner editor's "&Import text file"
// (the real code path) into a fresh links.mdb, and the same pairs as CSV with sqlite3's
// .import into another fresh one, in alternating rounds; prints every round and the
// medians. Offscreen unless a platform is given; on a real display:
//
//   Xvfb :7 & QT_QPA_PLATFORM=xcb DISPLAY=:7 build/bench/import/bench_import [pairs [rounds]]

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

#include <algorithm>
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

int rowCount(const QString &path, const char *table = "links")
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, QByteArray("select count(*) from ") + table, -1, &stmt, nullptr);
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

struct Round
{
    qint64 ms = 0;
    int partners = 0;
    QString outcome;
};

// The editor's import, as the user starts it from the File menu.
Round editorImport(const QString &dir, const QString &txt)
{
    const QString editorDb = dir + QStringLiteral("/links.mdb");
    QFile::remove(editorDb);
    createDatabase(editorDb);
    BenchDialogs dialogs;
    dialogs.file = txt;
    setDialogs(&dialogs);
    runState().databasePath = editorDb;
    frmlinks::openAtStartup();
    frmlinks *editor = frmlinks::instance(false);
    editor->show();
    QElapsedTimer timer;
    timer.start();
    editor->mnuImport->trigger();
    Round round;
    round.ms = timer.elapsed();
    frmlinks::discard();
    LinkDatabase::closeAll();
    setDialogs(nullptr);
    round.partners = rowCount(editorDb);
    round.outcome = dialogs.messages.join(QStringLiteral(" / "));
    return round;
}

// sqlite3's own CSV import of the same pairs into a table of their two columns beside
// links, in a fresh links.mdb: the bare import, without the copy into links that would
// make the reference slower.
Round sqliteImport(const QString &dir, const QString &csv)
{
    const QString sqliteDb = dir + QStringLiteral("/sqlite.mdb");
    QFile::remove(sqliteDb);
    createDatabase(sqliteDb);
    QElapsedTimer timer;
    timer.start();
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {sqliteDb, QStringLiteral(".import --csv %1 pairs").arg(csv)});
    sqlite.waitForFinished(-1);
    Round round;
    round.ms = timer.elapsed();
    round.partners = rowCount(sqliteDb, "pairs");
    round.outcome = sqlite.exitCode() ? QStringLiteral("sqlite3 failed") : QString();
    return round;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int rounds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;

    QTemporaryDir dir;
    const QString txt = dir.filePath(QStringLiteral("pairs.txt"));
    const QString csv = dir.filePath(QStringLiteral("pairs.csv"));
    writePairs(txt, csv, pairs);

    QTextStream out(stdout);
    out << "pairs: " << pairs << ", platform " << QGuiApplication::platformName() << "\n";
    QList<qint64> editor, sqlite;
    for (int round = 0; round < rounds; ++round) {
        // Who goes first alternates, so that a drift of the machine's speed favours neither.
        for (int turn = 0; turn < 2; ++turn) {
            const bool editorTurn = (round + turn) % 2 == 1;
            const Round run = editorTurn ? editorImport(dir.path(), txt) : sqliteImport(dir.path(), csv);
            (editorTurn ? editor : sqlite).append(run.ms);
            out << "  round " << round + 1
                << (editorTurn ? "  editor import:         " : "  sqlite3 .import (CSV): ") << run.ms
                << " ms, " << run.partners << " partners" << (run.outcome.isEmpty() ? "" : ", ")
                << run.outcome << "\n";
            out.flush();
        }
    }
    const qint64 e = median(editor), q = median(sqlite);
    out << "median editor import:         " << e << " ms\n"
        << "median sqlite3 .import (CSV): " << q << " ms\n"
        << "ratio " << QString::number(double(e) / double(std::max<qint64>(q, 1)), 'f', 2)
        << " (goal at most 2.00)\n";
    return 0;
}
