#include "editor/partnerimport.h"

#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "editor/importfile.h"

#include <QSignalBlocker>
#include <QSqlDatabase>

namespace {

constexpr int importBatchRows = 5000; // rows per transaction

// Imported rows are stored in transactions of many rows, each committed before the next
// begins and on every way out, so that a row once stored stays stored.
class ImportTransaction
{
public:
    explicit ImportTransaction(const QString &path)
        : m_db(LinkDatabase::connection(path))
    {
        begin();
    }
    ~ImportTransaction() { commit(); }
    ImportTransaction(const ImportTransaction &) = delete;
    ImportTransaction &operator=(const ImportTransaction &) = delete;

    void rowStored()
    {
        if (++m_rows >= importBatchRows) {
            commit();
            begin();
        }
    }

private:
    void begin()
    {
        m_rows = 0;
        m_open = m_db.isOpen() && m_db.transaction();
    }
    void commit()
    {
        if (m_open && !m_db.commit())
            m_db.rollback();
        m_open = false;
    }

    QSqlDatabase m_db;
    int m_rows = 0;
    bool m_open = false;
};

bool storePartner(Cursor &cursor, const QString &page, const QString &email)
{
    return cursor.addNew() && cursor.setField(QStringLiteral("Page"), page)
        && cursor.setField(QStringLiteral("Email"), email) && cursor.update();
}

}

ImportResult importPartners(Cursor &cursor, ImportFileReader &reader)
{
    ImportResult result;
    {
        const QSignalBlocker quiet(cursor);
        ImportTransaction transaction(cursor.database());
        while (true) {
            if (reader.atEnd()) {
                result.complete = true;
                break;
            }
            QString page, email;
            if (!reader.readLine(page) || !reader.readLine(email))
                break;
            result.started = true;
            if (!storePartner(cursor, page, email))
                break;
            result.lastStored = cursor.lastModified();
            if (result.firstStored < 0)
                result.firstStored = result.lastStored;
            transaction.rowStored();
        }
    }
    if (result.started)
        cursor.cancelUpdate();
    return result;
}
