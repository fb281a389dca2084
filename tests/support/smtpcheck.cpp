/*
 * Runs outside tools on mail data and hands back what they make of it. parse() gets a JSON object
 * from a Python script, and content(), raw(), header() and headerCount() pick values out of it or
 * its parts. uudecode() and hexbin() write the text to a scratch folder, run the tool there and
 * read the file it made. These runs go through run(), which blocks for up to a minute.
 */
#include "smtpcheck.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// False when the program cannot be started, takes over 60 seconds, crashes or exits with a code
// other than 0. After a timeout output is left untouched; after a bad exit it still holds what was
// printed.
bool run(const QString &program, const QStringList &args, const QString &folder, QByteArray *output = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    if (process.exitCode() != 0)
        qWarning("%s: %s", qPrintable(program), process.readAllStandardError().constData());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

}

namespace SmtpCheck {

QJsonObject parse(const QString &messageFile)
{
    QByteArray json;
    if (!run(QStringLiteral(QUILLOX_SYSTEM_PYTHON),
             {QStringLiteral(QUILLOX_TEST_SUPPORT_DIR "/smtpcheck.py"), messageFile}, QDir::tempPath(),
             &json))
        return {};
    // Output that is not a JSON object gives an empty object, just as a failed run does.
    return QJsonDocument::fromJson(json).object();
}

QByteArray content(const QJsonObject &part)
{
    return QByteArray::fromBase64(part.value(QStringLiteral("content")).toString().toLatin1());
}

QByteArray raw(const QJsonObject &part)
{
    return QByteArray::fromBase64(part.value(QStringLiteral("raw")).toString().toLatin1());
}

QString header(const QJsonObject &entity, const QString &name, bool decoded)
{
    const QString key = decoded ? QStringLiteral("decoded_headers") : QStringLiteral("headers");
    // Takes the first match, ignoring case. An absent field and an empty one both read as empty;
    // headerCount() tells them apart.
    for (const QJsonValue &pair : entity.value(key).toArray()) {
        if (pair.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.toArray().at(1).toString();
    }
    return QString();
}

int headerCount(const QJsonObject &entity, const QString &name)
{
    int count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const QJsonValue &pair : entity.value(QStringLiteral("headers")).toArray())
        count += pair.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0;
    return count;
}

QByteArray uudecode(const QByteArray &text, bool *ok)
{
    // The folder goes away on return, so the result is read into memory before that. The -o option
    // overrides the file name given in the encoded text.
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("in.uu")), text);
    *ok = run(QStringLiteral("uudecode"),
              {QStringLiteral("-o"), dir.filePath(QStringLiteral("out.bin")),
               dir.filePath(QStringLiteral("in.uu"))},
              dir.path());
    return *ok ? readFile(dir.filePath(QStringLiteral("out.bin"))) : QByteArray();
}

QByteArray hexbin(const QByteArray &text, bool *ok)
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("in.hqx")), text);
    *ok = run(QStringLiteral("hexbin"),
              {QStringLiteral("-d"), QStringLiteral("-n"), QStringLiteral("out"),
               dir.filePath(QStringLiteral("in.hqx"))},
              dir.path());
    // The exit code is not enough here: exactly one data file must have appeared. This also guards
    // constFirst() below against an empty list.
    const QStringList made = QDir(dir.path()).entryList({QStringLiteral("*.data")}, QDir::Files);
    *ok = *ok && made.size() == 1;
    return *ok ? readFile(dir.filePath(made.constFirst())) : QByteArray();
}

}
