/*
 * Asks in a modal dialog how much of a run to stop and leaves the answer in the shared run state
 * as stopRequest: 1 for this address, 2 for the whole run, 0 for neither. ask() builds the dialog
 * on the stack, ties the caller's status line to its signal and blocks in exec(). A button or
 * reject() writes stopRequest before the dialog closes, so the value ask() then reads back is the
 * one just given.
 */
#include "app/frmstop.h"

#include "base/runstate.h"
#include "ui/formbuilder.h"

#include <QLabel>
#include <QPushButton>

namespace {

using K = ControlKind;

// clang-format off
constexpr ControlSpec controls[] = {
    {K::Picture, "Image1", nullptr, nullptr, 180, 285, 480, 480, nullptr, "process-stop"},
    {K::Label, "Label1", nullptr, "Do you want to Stop Downloading:", 1140, 195, 3660, 255},
    {K::Button, "Command1(0)", nullptr, "This URL?", 1140, 570, 1035, 345},
    {K::Button, "Command1(1)", nullptr, "All URL's?", 2265, 570, 1035, 345},
    {K::Button, "Command1(2)", nullptr, "Cancel", 3765, 570, 1035, 345},
};
// clang-format on

constexpr int clientWidth = 4980;
constexpr int clientHeight = 1080;

// The values are the indexes of the Command1 buttons, so their order must follow the control
// table.
enum StopButton { ThisUrl = 0, AllUrls = 1, Cancel = 2 };

}

frmStop::frmStop(QWidget *owner)
    : QDialog(owner)
{
    buildDialog(this, QStringLiteral("Downloads"), controls, {clientWidth, clientHeight});
    Image1 = control<QLabel>(this, "Image1");
    Label1 = control<QLabel>(this, "Label1");
    for (int i = 0; i < 3; ++i) {
        Command1[i] = control<QPushButton>(this, qPrintable(QStringLiteral("Command1(%1)").arg(i)));
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { command1Clicked(i); });
    }
    centreOnScreen(this);
}

qint16 frmStop::ask(QWidget *owner, const std::function<void(const QString &)> &statusLine)
{
    frmStop dialog(owner);
    if (statusLine)
        connect(&dialog, &frmStop::statusMessage, &dialog, statusLine);
    dialog.exec();
    return runState().stopRequest;
}

void frmStop::command1Clicked(int index)
{
    switch (index) {
    case ThisUrl:
        runState().stopRequest = 1;
        break;
    case AllUrls:
        runState().stopRequest = 2;
        emit statusMessage(QStringLiteral("Link checking stopped...."));
        break;
    default:
        runState().stopRequest = 0;
        break;
    }
    // Cancel closes through accept() as well: reject() would overwrite a stored 1 or 2 with 0.
    accept();
}

// The close box and Esc answer as "Cancel" does.
void frmStop::reject()
{
    runState().stopRequest = 0;
    QDialog::reject();
}
