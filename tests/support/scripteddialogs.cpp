/*
 * Takes the place of the program's dialogs: the constructor installs the object and the destructor
 * removes it. A call is first recorded in asked and then answered, message boxes from answers and
 * both file dialogs from the one fileNames queue. URLs and program starts get fixed results that
 * do not run out.
 */
#include "scripteddialogs.h"

#include <QCoreApplication>
#include <QTimer>

ScriptedDialogs::ScriptedDialogs()
{
    setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Sets null and not an earlier seam, so two of these must not overlap.
    setDialogs(nullptr);
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const Asked &a : asked)
        if (a.kind == QLatin1String("message"))
            out << a.text;
    return out;
}

QStringList ScriptedDialogs::messagesBesideTheStore() const
{
    QStringList out;
    for (const QString &text : messages())
        if (!text.contains(QLatin1String("password store")))
            out << text;
    return out;
}

QMessageBox::StandardButton ScriptedDialogs::message(QWidget *, QMessageBox::Icon icon, const QString &text,
                                                     QMessageBox::StandardButtons buttons)
{
    asked.append({QStringLiteral("message"), text, icon, buttons, {}});
    return answers.isEmpty() ? defaultAnswer : answers.dequeue();
}

QString ScriptedDialogs::openFileName(QWidget *, const QString &title, const QString &fileName,
                                      const QString &filter)
{
    // Open and save draw on the same queue, so names must be queued in the order the dialogs
    // appear; an empty queue acts as a cancel.
    asked.append({QStringLiteral("open"), title, QMessageBox::NoIcon, {}, filter + '|' + fileName});
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedDialogs::saveFileName(QWidget *, const QString &title, const QString &fileName,
                                      const QString &filter)
{
    asked.append({QStringLiteral("save"), title, QMessageBox::NoIcon, {}, filter + '|' + fileName});
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

bool ScriptedDialogs::openUrl(const QUrl &url)
{
    asked.append({QStringLiteral("url"), url.toString(), QMessageBox::NoIcon, {}, {}});
    return urlResult;
}

bool ScriptedDialogs::startDetached(const QString &program, const QStringList &arguments,
                                    std::function<void(int exitStatus)> failed)
{
    asked.append({QStringLiteral("start"), program, QMessageBox::NoIcon, {}, arguments.join(' ')});
    // Only a start that succeeds can report a bad exit. The zero timer delivers it after this call
    // has returned, once events run, with the status as it was at the start.
    if (startResult && startExitStatus != 0 && failed)
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [failed = std::move(failed), status = startExitStatus] { failed(status); });
    return startResult;
}
