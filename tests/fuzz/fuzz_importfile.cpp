// The import file reader: any bytes read back as the lines between the line ends (a
// CR LF, a lone CR or a lone LF), each taken whole, and nothing after them.
#include "base/textfile.h"
#include "editor/importfile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace {

QStringList expectedLines(const QByteArray &bytes)
{
    const QString text = decodeLocalText(bytes);
    if (text.isEmpty())
        return {};
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    if (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        lines.removeLast(); // a last line end closes the last line and starts none
    return lines;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("partners.txt"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();

    ImportFileReader reader(path);
    if (!reader.isOpen())
        __builtin_trap();
    QStringList lines;
    QString line;
    while (!reader.atEnd()) {
        if (!reader.readLine(line) || lines.size() > bytes.size())
            __builtin_trap();
        lines << line;
    }
    if (reader.readLine(line) || lines != expectedLines(bytes))
        __builtin_trap();
    return 0;
}
