#pragma once

#include "ui/dialogseam.h"

#include <QList>
#include <QQueue>
#include <QStringList>

// Answers the program's message boxes and file dialogs from a script and records what
// was asked. Installed for its lifetime.
class ScriptedDialogs final : public DialogSeam
{
public:
    struct Asked
    {
        QString kind; // "message", "open", "save", "url", "start"
        QString text; // message text, dialog title, url or program
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString extra; // filter, or the arguments joined by blanks
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Answers in order; a message with no scripted answer gets defaultAnswer.
    QQueue<QMessageBox::StandardButton> answers;
    QMessageBox::StandardButton defaultAnswer = QMessageBox::Ok;
    QQueue<QString> fileNames; // empty string = cancel
    bool urlResult = true;
    bool startResult = true;
    int startExitStatus = 0; // how a started program ends, told a moment after its start

    QList<Asked> asked;
    QStringList messages() const; // texts of the message boxes shown so far
    // The same without the notice of a password store that the machine running the
    // tests may lack.
    QStringList messagesBesideTheStore() const;
    void clear() { asked.clear(); }

    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                        QMessageBox::StandardButtons buttons) override;
    QString openFileName(QWidget *, const QString &title, const QString &fileName,
                         const QString &filter) override;
    QString saveFileName(QWidget *, const QString &title, const QString &fileName,
                         const QString &filter) override;
    bool openUrl(const QUrl &url) override;
    bool startDetached(const QString &program, const QStringList &arguments,
                       std::function<void(int exitStatus)> failed) override;
};
