#pragma once

#include <QString>

// The application folder holds the program, links.mdb, quillox.ini and quillox.log.
// The program sets it from its own location at start; tests set a scratch folder.
QString appFolder();
void setAppFolder(const QString &folder);
// A file of the application folder, e.g. appFile("quillox.ini").
QString appFile(const QString &name);
