/*
 * Runs the real main window in tests and deals with its modal windows without a user.
 * CheckingWindow saves the test's settings, starts an frmMain and records its status texts and
 * progress values through signals, while ModalAnswerer polls for a modal window and gives it the
 * next queued answer. Both need a running event loop, which the wait functions provide. A status
 * action has to be registered before the step that shows its text.
 */
#include "checkingwindow.h"

#include "settings/appsettings.h"
#include "app/form2.h"
#include "app/frmmain.h"
#include "appfixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// A modal window's exec runs its own event loop, in which this timer keeps firing. That is how a
// window gets answered while the code that opened it is still blocked.
ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
    m_timer.start();
}

void ModalAnswerer::add(const char *windowClass, std::function<void(QWidget *)> answer)
{
    m_answers.append({QByteArray(windowClass), std::move(answer)});
}

std::function<void(QWidget *)> ModalAnswerer::click(const char *buttonName)
{
    // Copied into the returned function, which runs long after this call. If the window has no
    // button of that name, nothing is clicked.
    const QString name = QString::fromLatin1(buttonName);
    return [name](QWidget *window) {
        if (auto *button = window->findChild<QPushButton *>(name))
            button->click();
    };
}

std::function<void(QWidget *)> ModalAnswerer::closeBox()
{
    return [](QWidget *window) { window->close(); };
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // A window may stay active for several ticks before its answer closes it; m_done keeps it from
    // using up a second answer.
    if (!modal || m_answers.isEmpty() || !modal->isVisible() || m_done.contains(modal))
        return;
    // A window of another class leaves the queue as it is, so the first answer holds back those
    // behind it.
    if (!modal->inherits(m_answers.first().windowClass.constData()))
        return;
    const Answer answer = m_answers.takeFirst();
    // Held as a QPointer, which turns null when the window is destroyed, so a later window at the
    // same address is not taken for this one.
    m_done.append(modal);
    answered << QString::fromLatin1(answer.windowClass);
    // Answered from a fresh call, not from inside this timer's tick.
    QPointer<QWidget> target(modal);
    // With the window as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, modal, [target, answer] {
        if (target)
            answer.act(target);
    });
}

CheckingWindow::CheckingWindow(const AppFixture &app)
{
    // The window starts on a settings file holding what the test has set.
    const AppSettings wanted = appSettings();
    app.writeSettings(wanted);
    // A static member that is not put back, so the empty function also serves later windows in
    // this process.
    frmMain::endProcess = [] {};
    m_window = std::make_unique<frmMain>();
    m_window->startup();
    // Puts back the test's own values in case startup changed them while loading the file.
    appSettings() = wanted;
    // What startup asked (the password store, say) is not what these tests look at.
    dialogs.clear();
    m_window->show();
    // Connected after startup and show, so the records begin empty for the test.
    QObject::connect(m_window.get(), &frmMain::statusTextChanged, m_window.get(),
                     [this](const QString &text) {
                         statuses << text;
                         if (m_action && text == m_trigger) {
                             // Cleared before it is queued, so the same text shown again does not
                             // run it twice and the action may register another one.
                             auto action = std::move(m_action);
                             m_action = nullptr;
                             QTimer::singleShot(0, m_window.get(), action);
                         }
                     });
    QObject::connect(m_window->ProgressBar1, &QProgressBar::valueChanged, m_window.get(),
                     [this](int value) { progressValues << value; });
}

CheckingWindow::~CheckingWindow()
{
    if (Form2 *report = Form2::current())
        report->close();
    // Destroyed here and not with the other members, so that deletions it defers are carried out
    // by the next line instead of waiting for an event loop.
    m_window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CheckingWindow::gotoUrl()
{
    m_window->mnuGotoUrl->trigger();
}

void CheckingWindow::startUnattendedRun(bool sendMail)
{
    m_window->Option2->setChecked(true);
    m_window->Check1->setChecked(true);
    m_window->Check3->setChecked(true);
    (sendMail ? m_window->Option5 : m_window->Option6)->setChecked(true);
    gotoUrl();
}

// True at once when no fetch is running, so call it after starting one; false means the time ran
// out.
bool CheckingWindow::waitForFetch(int ms)
{
    return QTest::qWaitFor([this] { return !m_window->fetchInProgress(); }, ms);
}

bool CheckingWindow::waitForRunEnd(int ms)
{
    return QTest::qWaitFor(
        [this] {
            // Searches all recorded messages, so one left from an earlier run also counts until
            // dialogs is cleared.
            return dialogs.messages().contains(
                QStringLiteral("You have reached the last entry in the database."));
        },
        ms);
}

void CheckingWindow::settle(int ms)
{
    QTest::qWait(ms);
}

QStringList CheckingWindow::reportRows() const
{
    QStringList rows;
    if (Form2 *report = Form2::current())
        for (int i = 0; i < report->List1->count(); ++i)
            rows << report->List1->item(i)->text();
    return rows;
}

// Same order as reportRows, so equal indexes mean the same entry. A partially checked item counts
// as not ticked.
QList<bool> CheckingWindow::reportTicks() const
{
    QList<bool> ticks;
    if (Form2 *report = Form2::current())
        for (int i = 0; i < report->List1->count(); ++i)
            ticks << (report->List1->item(i)->checkState() == Qt::Checked);
    return ticks;
}

// Holds one action at a time: a second call replaces one still waiting. The status text must match
// in full.
void CheckingWindow::onStatus(const QString &text, std::function<void()> action)
{
    m_trigger = text;
    m_action = std::move(action);
}
