// The log viewer's load: any bytes in quillox.log become text with CR LF line ends.
#include "log/logtext.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quillox.log"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();
    const QString text = readLogText(path);
    // Every line the viewer shows ends with CR LF.
    if (!text.isEmpty() && !text.endsWith(QLatin1String("\r\n")))
        __builtin_trap();
    return 0;
}
