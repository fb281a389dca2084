/*
 * Keeps one process-wide folder, made absolute when it is set, and builds file paths inside it.
 */
#include "base/appfolder.h"

#include <QDir>

namespace {
QString &folder()
{
    static QString value;
    return value;
}
}

QString appFolder()
{
    return folder();
}

void setAppFolder(const QString &path)
{
    folder() = QDir(path).absolutePath();
}

QString appFile(const QString &name)
{
    return QDir(folder()).filePath(name);
}
