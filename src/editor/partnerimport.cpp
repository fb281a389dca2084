#include "editor/partnerimport.h"

#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "editor/importfile.h"

#include <optional>

namespace {

constexpr int importBatchRows = 5000; // rows per transaction

// Imported rows are stored in transactions of many rows, each committed before the next
// begins and on every way out, so that a row once stored stays stored. Between two the
// file holds no transaction open, and the import tells how far it has come.
class ImportBatches
{
public:
    explicit ImportBatches(const QString &path)
        : m_path(path)
    { }

    void beforeRow()
    {
        if (!m_batch)
            m_batch.emplace(m_path);
    }
    // True when the row completed a batch, which is then committed.
    bool rowStored()
    {
        if (++m_rows < importBatchRows)
            return false;
        m_rows = 0;
        m_batch.reset();
        return true;
    }

private:
    QString m_path;
    std::optional<LinkDatabase::Transaction> m_batch;
    int m_rows = 0;
};

}

ImportResult importPartners(Cursor &cursor, ImportFileReader &reader, const ImportProgressSink &progress)
{
    ImportResult result;
    Cursor::Appender appender(cursor, {QStringLiteral("Page"), QStringLiteral("Email")});
    ImportBatches batches(cursor.database());
    qsizetype linesRead = 0;
    while (true) {
        if (reader.atEnd()) {
            result.complete = true;
            break;
        }
        QString page, email;
        if (!reader.readLine(page) || !reader.readLine(email))
            break;
        linesRead += 2;
        result.started = true;
        batches.beforeRow();
        if (!appender.append({page, email}))
            break;
        result.lastStored = cursor.lastModified();
        if (result.firstStored < 0)
            result.firstStored = result.lastStored;
        if (batches.rowStored() && progress && !progress(linesRead, reader.position(), reader.size()))
            break;
    }
    if (result.started)
        cursor.cancelUpdate();
    return result;
}
