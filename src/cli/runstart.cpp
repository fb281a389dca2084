/*
 * Tests the partner database in order, for existence, opening and, if asked, writing, and returns
 * the first problem found.
 */
#include "cli/runstart.h"

#include "store/linkdatabase.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString named(const QString &path, const QString &reason)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

}

QString databaseProblem(const QString &path, bool writes)
{
    if (!QFileInfo::exists(path))
        return named(path,
                     QStringLiteral("there is no partner database (install Quillox into the folder "
                                    "first, or name it with --folder)"));
    // The text from openError is passed on as it is; named puts the path only before the reasons
    // written here.
    if (!LinkDatabase::connection(path).isOpen())
        return LinkDatabase::openError(path);
    if (writes && !LinkDatabase::isWritable(path))
        return named(path,
                     QStringLiteral("the partner database cannot be written (a read-only file or folder)"));
    return {};
}
