#include <QApplication>

#include "app/appfolder.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillox"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLOX_VERSION_TEXT));
    setAppFolder(QCoreApplication::applicationDirPath());
    return 0;
}
