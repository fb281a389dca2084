#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

class QAction;
class QPlainTextEdit;
class QPushButton;

// The log viewer: shows quillox.log as editable text and saves it back or elsewhere.
// Reads the log once, when it opens; closing it destroys it.
class logfile final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(logfile)

public:
    explicit logfile(QWidget *parent = nullptr);

    // "&View Logfile": opens the viewer on the current log, or, while it is open, only
    // brings it to the front without reading the log again.
    static logfile *showLog(QWidget *parent);

    // The text "&Save" and "Save &as..." write, before the one CR LF they add.
    QString logText() const;

    QPlainTextEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QAction *mnuSaveAs = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuExit = nullptr;

private:
    void buildMenu();
    void loadLog();
    void saveAs();
    void save();
    void writeTo(const QString &path);

    // The text as read, kept beside the box because the box turns CR LF into its own
    // line breaks: an unchanged log is saved byte for byte from here.
    QString m_loadedText;

    static QPointer<logfile> s_open;
};
