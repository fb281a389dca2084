#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTextCursor>

#include <memory>

class LogTextReader;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The log viewer: shows quillox.log as editable text and saves it back or elsewhere.
// Reads the log once, when it opens; closing it destroys it. A long-kept log runs to
// many megabytes: it fills the box a slice at a time while the windows go on answering,
// and the box takes typing once the whole log is in it.
class logfile final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(logfile)

public:
    explicit logfile(QWidget *parent = nullptr);
    ~logfile() override;

    // "&View Logfile": opens the viewer on the current log, or, while it is open, only
    // brings it to the front without reading the log again.
    static logfile *showLog(QWidget *parent);

    // The text "&Save" and "Save &as..." write, before the one CR LF they add. Reads
    // the rest of the log first, as the saves do.
    QString logText();
    // The log is still being read into the box.
    bool isLoading() const;

    QPlainTextEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QAction *mnuSaveAs = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuExit = nullptr;

signals:
    void loaded();

private:
    void buildMenu();
    void loadLog();
    void loadSlice();
    void finishLoading();
    void saveAs();
    void save();
    void writeTo(const QString &path);

    std::unique_ptr<LogTextReader> m_reader;
    QTimer *m_loadStep = nullptr;
    QTextCursor m_end; // where the next slice goes
    QString m_slice;   // its room kept for the next one
    int m_linesPerParagraph = 1;
    qint64 m_lineCount = 0;
    // An unchanged log is saved from the box, which holds its lines as they were read.
    // A line holding a character the box takes for a line break (a line or paragraph
    // separator, a frame mark) could not come back so: then the text as read is kept.
    QString m_exactText;
    bool m_keepsExactText = false;

    static QPointer<logfile> s_open;
};
