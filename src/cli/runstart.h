#pragma once

#include <QString>

// Why quillox-check cannot touch links.mdb at path, in one line naming the file: it is
// missing, no database, or (when writes are to come) read-only. Empty when all is well.
QString databaseProblem(const QString &path, bool writes);
