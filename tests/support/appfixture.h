#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

struct AppSettings;

// A scratch application folder for one test: links.mdb created from the shipped schema
// (with its starter template row), the application folder, run state and settings reset.
class AppFixture
{
public:
    // withDatabase false leaves the folder without links.mdb.
    explicit AppFixture(bool withDatabase = true);
    ~AppFixture();

    QString folder() const;
    QString path(const QString &name) const;
    QString databasePath() const { return path(QStringLiteral("links.mdb")); }

    // Direct access to the file, bypassing the program's own store.
    void exec(const QString &sql, const QVariantList &params = {}) const;
    QList<QVariantMap> rows(const QString &sql, const QVariantList &params = {}) const;
    // Adds a partner row; missing fields stay NULL.
    void addPartner(const QVariantMap &fields) const;
    void addPartners(int count) const; // page http://127.0.0.1/p<i>.html, email p<i>@example.com

    void writeFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readFile(const QString &name) const;
    // A settings file that loads without the first-run dialog.
    void writeDefaultSettings() const;
    // quillox.ini holding these settings (line 3 empty), as the Options dialog writes it.
    void writeSettings(const AppSettings &settings) const;

private:
    QTemporaryDir m_dir;
};

// Raw sqlite access, so that test assertions never go through the code under test.
QList<QVariantMap> sqliteRows(const QString &databaseFile, const QString &sql,
                              const QVariantList &params = {});
void sqliteExec(const QString &databaseFile, const QString &sql, const QVariantList &params = {});
