/*
 * Parses a CSV file with Python's csv module, a reader independent of the program, and takes the
 * rows back as JSON from standard output.
 */
#include "csvreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

QList<QStringList> readCsvWithPython(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral(QUILLOX_SYSTEM_PYTHON),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n"),
                  path});
    python.waitForFinished();
    QList<QStringList> rows;
    // If Python fails, its output is not valid JSON and the result is an empty list.
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}
