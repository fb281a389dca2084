/*
 * Turns rows of fields into guarded, quoted records saved through QSaveFile, and reads such text
 * back into records. On the way out record() guards each field before quoting it, and writeFile()
 * calls it for the header and then for every row. On the way in a Reader makes one pass, its
 * methods sharing a position and a line number that only move forward, and the first malformed
 * record ends the reading.
 */
#include "base/csv.h"

#include <QSaveFile>

namespace Csv {

QString guardFormula(const QString &value)
{
    if (value.isEmpty())
        return value;
    const QChar first = value.at(0);
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r'
        || first == u'\'')
        return QLatin1Char('\'') + value;
    return value;
}

QString unguardFormula(const QString &value)
{
    return value.startsWith(u'\'') ? value.mid(1) : value;
}

QByteArray record(const QStringList &fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        // The guard goes on before the quoting and so ends up inside the quotes: =A1,B1 is written
        // as "'=A1,B1".
        QByteArray field = guardFormula(fields.at(i)).toUtf8();
        if (field.contains(',') || field.contains('"') || field.contains('\r') || field.contains('\n'))
            field = '"' + field.replace("\"", "\"\"") + '"';
        line += field;
    }
    return line + "\r\n";
}

bool writeFile(const QString &path, const QStringList &header, const QList<QStringList> &rows, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write("\xEF\xBB\xBF");
    file.write(record(header));
    for (const QStringList &row : rows)
        file.write(record(row));
    // QSaveFile remembers a failed write and then refuses to commit, so the results of the writes
    // above need no checks of their own.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

namespace {

// Walks the text once, field by field, counting lines as it goes.
class Reader
{
public:
    explicit Reader(const QString &text)
        : m_text(text)
    { }

    Parse readAll()
    {
        Parse parse;
        while (m_pos < m_text.size()) {
            if (atLineBreak()) { // an empty line
                skipLineBreak();
                continue;
            }
            Record record;
            // Taken before the fields are read, since a quoted field with line breaks moves m_line
            // on.
            record.line = m_line;
            if (!readRecord(record.fields)) {
                parse.error = m_error;
                parse.errorLine = record.line;
                return parse;
            }
            parse.records.append(std::move(record));
        }
        return parse;
    }

private:
    // Reads the character at m_pos, so callers first make sure that the text has not ended.
    bool atLineBreak() const { return m_text.at(m_pos) == u'\r' || m_text.at(m_pos) == u'\n'; }

    void skipLineBreak()
    {
        // CR LF is stepped over as a pair and counts as one line.
        if (m_text.at(m_pos) == u'\r' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    // A record ends at a line break outside quotes, or with the text.
    bool readRecord(QStringList &fields)
    {
        // A comma always leads to another field, even when the text ends right after it: "a,"
        // gives "a" and an empty field.
        for (;;) {
            QString field;
            const bool read
                = m_pos < m_text.size() && m_text.at(m_pos) == u'"' ? readQuoted(field) : readPlain(field);
            if (!read)
                return false;
            fields.append(field);
            if (m_pos >= m_text.size())
                return true;
            if (m_text.at(m_pos) == u',') {
                ++m_pos;
                continue;
            }
            // Both field readers stop only at a comma, a line break or the end of the text, so a
            // line break is what remains here.
            skipLineBreak();
            return true;
        }
    }

    bool readPlain(QString &field)
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos) != u',' && !atLineBreak()) {
            if (m_text.at(m_pos) == u'"')
                return fail(QStringLiteral("a quote stands inside a field that does not start with one"));
            ++m_pos;
        }
        field = m_text.mid(start, m_pos - start);
        return true;
    }

    // Called with m_pos on the opening quote. On success m_pos stands just past the closing one.
    bool readQuoted(QString &field)
    {
        const int opened = m_line;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size())
                return fail(QStringLiteral("the quoted field opened on line %1 is not closed").arg(opened));
            const QChar c = m_text.at(m_pos);
            if (c == u'"') {
                // Two quotes in a row are one quote of the value, and the field goes on: "a""b"
                // reads as a"b.
                if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'"') {
                    field += u'"';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            // The CR of a CR LF is not counted, because its LF is next and will be. Both
            // characters stay in the field.
            if (c == u'\n' || (c == u'\r' && !(m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'\n')))
                ++m_line;
            field += c;
            ++m_pos;
        }
        if (m_pos < m_text.size() && m_text.at(m_pos) != u',' && !atLineBreak())
            return fail(QStringLiteral("text follows the closing quote of a field on line %1").arg(m_line));
        return true;
    }

    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }

    // A reference, not a copy: the text must outlive the Reader.
    const QString &m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    QString m_error;
};

}

Parse parse(const QString &text)
{
    return Reader(text).readAll();
}

}
