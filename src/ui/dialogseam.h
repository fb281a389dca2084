#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

// Every message box, file dialog and shell hand-over of the program goes through this
// one seam: the real one shows Qt dialogs titled with the application's title, the
// tests install one that answers by script and records what was asked.
class DialogSeam
{
public:
    virtual ~DialogSeam() = default;

    virtual QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                                QMessageBox::StandardButtons buttons)
        = 0;
    // Empty result: the user cancelled.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &fileName,
                                 const QString &filter)
        = 0;
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &fileName,
                                 const QString &filter)
        = 0;
    // The desktop's "open" action; false when the hand-over itself failed.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a program without waiting; false when it could not be started. When it
    // later ends by a failure of its own (a non-zero exit status, or a crash: -1),
    // failed is called with its exit status on this thread.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               std::function<void(int exitStatus)> failed)
        = 0;
};

DialogSeam &dialogs();
// Installs a seam (tests); nullptr restores the real dialogs. The caller keeps ownership.
void setDialogs(DialogSeam *seam);

// Shorthands for the two kinds of message box the program shows.
// A notice has an OK button only.
void notice(QWidget *parent, const QString &text, QMessageBox::Icon icon = QMessageBox::NoIcon);
// A confirmation; true only for Yes.
bool confirm(QWidget *parent, const QString &text,
             QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
             QMessageBox::Icon icon = QMessageBox::Question);

// The title of every message box.
inline constexpr const char *applicationTitle = "Quillox";
