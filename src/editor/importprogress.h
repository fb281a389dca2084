#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QtGlobal>

#include <memory>

class QProgressDialog;
class QWidget;

// What the partner editor shows of an import that takes long: once it has run for
// showAfterMs, a window over the editor with the lines read and how much of the file
// that is, and a Cancel button that ends the import as a failure does (what is stored
// stays, no message). tell() is the import's progress sink: the windows repaint and
// timers run there, between two transactions. Until the window shows, what the user
// types or clicks waits; once it shows, it alone takes input.
class ImportProgress
{
public:
    explicit ImportProgress(QWidget *owner);
    ~ImportProgress();
    ImportProgress(const ImportProgress &) = delete;
    ImportProgress &operator=(const ImportProgress &) = delete;

    // False once the user has cancelled.
    bool tell(qsizetype linesRead, qsizetype position, qsizetype size);

    static int showAfterMs; // 1000; tests show it at once

private:
    void show();

    QPointer<QWidget> m_owner;
    QElapsedTimer m_running;
    std::unique_ptr<QProgressDialog> m_dialog;
};
