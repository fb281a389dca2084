#include "store/linkdatabase.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include "store/pattern.h"

namespace LinkDatabase {
namespace {

QHash<QString, QString> &errors()
{
    static QHash<QString, QString> map;
    return map;
}

QString connectionName(const QString &path)
{
    return QStringLiteral("links:") + QFileInfo(path).absoluteFilePath();
}

bool open(QSqlDatabase &db, const QString &path, bool readOnly)
{
    // mode=rw opens without creating a missing file; a URI keeps odd characters of the
    // path from being read as options.
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                        + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
    db.setDatabaseName(uri);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        return false;
    QSqlQuery probe(db);
    // The first statement really touches the file: an unreadable or foreign file fails here.
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        db.close();
        return false;
    }
    if (!readOnly) {
        probe.exec(QStringLiteral("pragma journal_mode=wal"));
        // In write-ahead mode a commit is on disk as soon as it returns, so a killed or
        // crashed program loses no mark; only a power cut may take back the last marks,
        // never the file's consistency. Syncing every mark would cost a run more than
        // fetching the page.
        probe.exec(QStringLiteral("pragma synchronous=normal"));
    }
    registerPatternFunction(db);
    return true;
}

}

QSqlDatabase connection(const QString &path)
{
    const QString name = connectionName(path);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
    }
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (!QFileInfo::exists(path)) {
        errors().insert(name, QStringLiteral("The file %1 does not exist.").arg(path));
        return db;
    }
    if (open(db, path, false)) {
        errors().remove(name);
        return db;
    }
    const QString why = db.lastError().text();
    errors().insert(name, why);
    return db;
}

QString openError(const QString &path)
{
    return errors().value(connectionName(path));
}

void closeAll()
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(QLatin1String("links:")))
            continue;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    errors().clear();
}

}
