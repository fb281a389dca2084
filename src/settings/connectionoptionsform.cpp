/*
 * Shows the mail settings in six boxes and, on Ok, copies them into the shared settings record and
 * writes them out. Filling and reading both go through boxes(), which hands the same six controls
 * to the shared mail settings helpers. Ok leaves the dialog only after a successful write or the
 * user's choice to quit; Cancel rejects it without touching the record. The caller tells these
 * endings apart by the dialog's result.
 */
#include "settings/connectionoptionsform.h"

#include "ui/dialogseam.h"
#include "ui/formbuilder.h"
#include "ui/selectalllineedit.h"
#include "settings/appsettings.h"
#include "settings/mailboxes.h"
#include "settings/settingsio.h"

#include <QLabel>
#include <QPushButton>

namespace {

using K = ControlKind;

// In tab order; a label ends three pixels left of the box it names.
// clang-format off
constexpr ControlSpec controls[] = {
    {K::BoxLabel, nullptr, nullptr, "POP Host:", 0, 165, 955, 285},
    {K::SelectAllTextBox, "PopHost", nullptr, nullptr, 1000, 165, 2400, 285},
    {K::BoxLabel, nullptr, nullptr, "User Name:", 0, 495, 955, 285},
    {K::SelectAllTextBox, "PopUserName", nullptr, nullptr, 1000, 495, 2400, 285},
    {K::BoxLabel, nullptr, nullptr, "Password:", 0, 825, 955, 285},
    {K::SelectAllTextBox, "PopPassword", nullptr, nullptr, 1000, 825, 2400, 285},
    {K::BoxLabel, nullptr, nullptr, "SMTP Host:", 3480, 150, 1320, 285},
    {K::SelectAllTextBox, "SmtpHost", nullptr, nullptr, 4845, 150, 2400, 285},
    {K::BoxLabel, nullptr, nullptr, "From Name:", 3480, 495, 1335, 285},
    {K::SelectAllTextBox, "UserName", nullptr, nullptr, 4860, 495, 2400, 285},
    {K::BoxLabel, nullptr, nullptr, "E-Mail address:", 3480, 855, 1320, 285},
    {K::SelectAllTextBox, "Email", nullptr, nullptr, 4845, 855, 2400, 285},
    {K::Label, "Label4", nullptr, "These current Mail settings may be changed later by clicking on OPTION located at the top of the main menu", 210, 1365, 3465, 675},
    {K::Button, "Ok", nullptr, "Ok", 5250, 1770, 900, 315},
    {K::Button, "Cancel", nullptr, "Cancel", 6270, 1770, 900, 315},
};
// clang-format on

constexpr int clientWidth = 7320;
// The size in twips that the places in controls are drawn for.
constexpr int clientHeight = 2190;

}

// buildDialog must run first, since findControls looks up what it made and the lines after that
// use the pointers.
ConnectionOptionsForm::ConnectionOptionsForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectionOptionsForm"));
    buildDialog(this, QStringLiteral("Connection Options"), controls, {clientWidth, clientHeight});
    findControls();
    PopPassword->setEchoMode(QLineEdit::Password);
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextColor(Label4, darkBlue);
    Ok->setDefault(true);
    // In a dialog an auto-default button takes Enter while it has the focus; switched off here,
    // Cancel does not take that role from Ok.
    Cancel->setAutoDefault(false);
    // Esc and the close box reject the dialog, as Cancel does.
    connect(Ok, &QPushButton::clicked, this, &ConnectionOptionsForm::onOk);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    centreOnScreen(this);
    fillFromSettings();
    showPlaceholders();
}

void ConnectionOptionsForm::findControls()
{
    PopHost = control<SelectAllLineEdit>(this, "PopHost");
    PopUserName = control<SelectAllLineEdit>(this, "PopUserName");
    PopPassword = control<SelectAllLineEdit>(this, "PopPassword");
    SmtpHost = control<SelectAllLineEdit>(this, "SmtpHost");
    UserName = control<SelectAllLineEdit>(this, "UserName");
    Email = control<SelectAllLineEdit>(this, "Email");
    Label4 = control<QLabel>(this, "Label4");
    Ok = control<QPushButton>(this, "Ok");
    Cancel = control<QPushButton>(this, "Cancel");
}

MailBoxes ConnectionOptionsForm::boxes() const
{
    // The pointers go in by position, with Email before UserName although the form shows the name
    // first. Both have the same type, so the compiler would not notice a swap that crossed the
    // sender's name and address.
    return {PopHost, PopUserName, PopPassword, SmtpHost, Email, UserName};
}

void ConnectionOptionsForm::fillFromSettings()
{
    showMailSettings(boxes(), appSettings());
}

void ConnectionOptionsForm::showPlaceholders()
{
    // A local record carries the sample texts, so appSettings() is not changed by showing them.
    AppSettings placeholders;
    placeholders.popHost = QStringLiteral("pop.mail.example.invalid");
    placeholders.popUserName = QStringLiteral("fpginmfokrnppor");
    placeholders.popPassword = QStringLiteral("enterpwdhere");
    placeholders.smtpHost = QStringLiteral("smtp.mail.example.invalid");
    placeholders.senderEmail = QStringLiteral("your.name@example.com");
    placeholders.senderName = QStringLiteral("username");
    showMailSettings(boxes(), placeholders);
}

// The record in memory is updated before the write, so it holds the new values even if saving
// fails and the user quits.
void ConnectionOptionsForm::onOk()
{
    takeMailSettings(boxes(), appSettings());
    popPasswordState().known = true; // what the user accepted in the box

    // Quillox cannot start without its settings: a failed write is retried until it
    // succeeds or the user chooses to quit.
    for (;;) {
        // Each turn writes the same record again; the boxes are not read a second time.
        const SettingsSaveResult result = SaveSettings(this, {std::nullopt, true});
        if (result.saved) {
            accept();
            return;
        }
        // The reason for the failure comes first, then the question.
        const QString question = result.failure
            + QStringLiteral("\n\nQuillox cannot start without its settings. Retry?\n"
                             "(No quits Quillox.)");
        if (!confirm(this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Critical)) {
            // QuitRequested is 2, apart from QDialog's Rejected (0) and Accepted (1), so the
            // caller of exec() can tell quitting from cancelling.
            done(QuitRequested);
            return;
        }
    }
}
