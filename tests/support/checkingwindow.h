#pragma once

#include "hangingport.h"
#include "scripteddialogs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class AppFixture;
class frmMain;
class QWidget;

// Answers the program's own modal windows (the notify prompt, the composer, the stop
// dialog) in order as they come up: each answer names the window class it expects.
class ModalAnswerer : public QObject
{
public:
    ModalAnswerer();
    void add(const char *windowClass, std::function<void(QWidget *)> answer);
    // Classes of the modal windows answered so far, in order.
    QStringList answered;
    bool allAnswered() const { return m_answers.isEmpty(); }

    // Common answers.
    static std::function<void(QWidget *)> click(const char *buttonName);
    static std::function<void(QWidget *)> closeBox();

private:
    struct Answer
    {
        QByteArray windowClass;
        std::function<void(QWidget *)> act;
    };
    void poll();

    QList<Answer> m_answers;
    QList<QPointer<QWidget>> m_done;
    QTimer m_timer;
};

// The real main window on an AppFixture's links.mdb and the settings the test put in
// appSettings(), shown offscreen, with scripted message boxes and a record of every
// text the status line showed.
class CheckingWindow
{
public:
    explicit CheckingWindow(const AppFixture &app);
    ~CheckingWindow();

    frmMain *operator->() const { return m_window.get(); }
    frmMain &window() const { return *m_window; }

    // F2, as a user starts a fetch before "Connect to Internet" was used.
    void gotoUrl();
    // An "All links" run from the partner shown, as a run without windows makes it:
    // Auto-Check Links and Enable Logging ticked, "Auto send email" or "Don't send email".
    void startUnattendedRun(bool sendMail);
    // Waits until the fetch has its outcome and its handler returned.
    bool waitForFetch(int ms = 30000);
    // Waits until the run ended with "You have reached the last entry in the database.".
    bool waitForRunEnd(int ms = 60000);
    // Lets events run for a while (late news of a request must change nothing).
    static void settle(int ms);

    // Rows and ticks of the check report (empty without a report).
    QStringList reportRows() const;
    QList<bool> reportTicks() const;

    // Runs action once, queued, the first time the status line shows text (a click
    // that arrives while the request is at that point).
    void onStatus(const QString &text, std::function<void()> action);

    ScriptedDialogs dialogs;
    ModalAnswerer modals;
    QStringList statuses;      // every text the status line was given, in order
    QList<int> progressValues; // every change of the progress bar

private:
    std::unique_ptr<frmMain> m_window;
    QString m_trigger;
    std::function<void()> m_action;
};
