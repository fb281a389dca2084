/*
 * Answers the program's dialog and shell requests through one replaceable object. dialogs() looks
 * up the installed seam at each call and falls back to a single real one, so setDialogs() takes
 * effect from the next call; notice() and confirm() go through the same lookup.
 */
#include "ui/dialogseam.h"

#include <QCoreApplication>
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

    bool startDetached(const QString &program, const QStringList &arguments,
                       std::function<void(int exitStatus)> failed) override
    {
        // The process object lives until the program ends, to hear how it ended.
        auto *process = new QProcess(QCoreApplication::instance());
        // The child's output goes to this program's own output and error streams.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(process, &QProcess::finished, process,
                         [process, failed = std::move(failed)](int code, QProcess::ExitStatus status) {
                             // Deletion is deferred because this runs inside a signal of the
                             // process object itself.
                             process->deleteLater();
                             // A normal exit with 0 calls nothing, one with 3 passes 3, and a
                             // crash passes -1.
                             if (failed && (status != QProcess::NormalExit || code != 0))
                                 failed(status == QProcess::NormalExit ? code : -1);
                         });
        process->start(program, arguments);
        if (process->waitForStarted())
            return true;
        // The finished signal does not come after a failed start, so the object is freed here and
        // failed is not called.
        delete process;
        return false;
    }
};

// Returns a reference so that setDialogs() can assign the pointer; null stands for the real
// dialogs.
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
