#include "ui/dialogseam.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QProcess>

namespace {

class RealDialogs final : public DialogSeam
{
public:
    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                        QMessageBox::StandardButtons buttons) override
    {
        QMessageBox box(icon, QString::fromLatin1(applicationTitle), text, buttons, parent);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }

    QString openFileName(QWidget *parent, const QString &title, const QString &fileName,
                         const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, title, fileName, filter);
    }

    QString saveFileName(QWidget *parent, const QString &title, const QString &fileName,
                         const QString &filter) override
    {
        return QFileDialog::getSaveFileName(parent, title, fileName, filter);
    }

    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }

    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

DialogSeam *&installed()
{
    static DialogSeam *seam = nullptr;
    return seam;
}

}

DialogSeam &dialogs()
{
    static RealDialogs real;
    return installed() ? *installed() : real;
}

void setDialogs(DialogSeam *seam)
{
    installed() = seam;
}

void notice(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    dialogs().message(parent, icon, text, QMessageBox::Ok);
}

bool confirm(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
             QMessageBox::Icon icon)
{
    return dialogs().message(parent, icon, text, buttons) == QMessageBox::Yes;
}
