#include "base/appfolder.h"
#include "ui/formbuilder.h"
#include "app/frmmain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillox"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLOX_VERSION_TEXT));
    QApplication::setWindowIcon(pictureIcon(QStringLiteral("quillox")));
    // Lets the desktop match the windows to the installed quillox.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillox"));
    setAppFolder(QCoreApplication::applicationDirPath());
    frmMain window;
    if (!window.startup())
        return 0;
    window.show();
    return QApplication::exec();
}
