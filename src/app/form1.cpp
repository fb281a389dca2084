/*
 * Asks modally whether to send a notification and records a refusal in the shared run state. ask()
 * builds a new prompt for each question and blocks in exec() until a button handler ends it with
 * accept() or reject(). Yes runs composeMail while the prompt is still open, so its result is
 * stored before ask() reads it.
 */
#include "app/form1.h"

#include "base/runstate.h"
#include "ui/formbuilder.h"

#include <QLabel>
#include <QPushButton>

namespace {

using K = ControlKind;

// clang-format off
constexpr ControlSpec controls[] = {
    {K::Picture, "Image1", nullptr, nullptr, 120, 120, 480, 480, nullptr, "dialog-question"},
    {K::Label, "Label1", nullptr, "Link code not found! Would you like to notify them via email?", 720, 120, 3150, 450},
    {K::Button, "Command1", nullptr, "&Yes", 1080, 720, 1035, 375},
    {K::Button, "Command2", nullptr, "&No", 2475, 720, 1035, 375},
};
// clang-format on

constexpr int clientWidth = 3990;
constexpr int clientHeight = 1245;

}

std::function<bool(QWidget *prompt)> Form1::composeMail;

Form1::Answer Form1::ask(QWidget *owner, bool *mailDelivered)
{
    Form1 prompt(owner);
    const bool yes = prompt.exec() == QDialog::Accepted;
    // Escape and the close box also end exec() as Rejected, so they set the flag just as the No
    // button does.
    if (!yes)
        runState().mailDeclined = 1;
    if (mailDelivered)
        *mailDelivered = prompt.m_mailDelivered;
    return yes ? Answer::Yes : Answer::No;
}

Form1::Form1(QWidget *owner)
    : QDialog(owner)
{
    buildDialog(this, QStringLiteral("Notify"), controls, {clientWidth, clientHeight});
    Image1 = control<QLabel>(this, "Image1");
    Label1 = control<QLabel>(this, "Label1");
    Command1 = control<QPushButton>(this, "Command1");
    Command2 = control<QPushButton>(this, "Command2");
    Label1->setWordWrap(true);
    setTextColor(Label1, statusRed);
    connect(Command1, &QPushButton::clicked, this, &Form1::command1Clicked);
    connect(Command2, &QPushButton::clicked, this, &Form1::command2Clicked);
    centreOnScreen(this);
}

void Form1::command1Clicked()
{
    // With no composer set, Yes still closes the prompt and the mail counts as not delivered.
    if (composeMail)
        m_mailDelivered = composeMail(this);
    runState().mailDeclined = 0;
    accept();
}

void Form1::command2Clicked()
{
    reject();
}
