#include "settings/connectionoptionsform.h"

#include "ui/dialoglayout.h"
#include "ui/dialogseam.h"
#include "settings/appsettings.h"
#include "settings/mailboxes.h"
#include "settings/settingsio.h"

#include <QLabel>
#include <QPushButton>

namespace {

SelectAllLineEdit *addBox(QWidget *parent, const char *name, int x, int y)
{
    auto *box = new SelectAllLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    placeTwips(box, x, y, 2400, 285);
    return box;
}

}

ConnectionOptionsForm::ConnectionOptionsForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectionOptionsForm"));
    setWindowTitle(QStringLiteral("Connection Options"));
    useDialogFont(this);
    setFixedSize(twips(7320), twips(2190));
    buildControls();
    centreOnScreen(this);
    fillFromSettings();
    showPlaceholders();
}

void ConnectionOptionsForm::buildControls()
{
    PopHost = addBox(this, "PopHost", 1000, 165);
    PopUserName = addBox(this, "PopUserName", 1000, 495);
    PopPassword = addBox(this, "PopPassword", 1000, 825);
    PopPassword->setEchoMode(QLineEdit::Password);
    SmtpHost = addBox(this, "SmtpHost", 4845, 150);
    UserName = addBox(this, "UserName", 4860, 495);
    Email = addBox(this, "Email", 4845, 855);

    addBoxLabel(this, QStringLiteral("POP Host:"), PopHost, 0);
    addBoxLabel(this, QStringLiteral("User Name:"), PopUserName, 0);
    addBoxLabel(this, QStringLiteral("Password:"), PopPassword, 0);
    addBoxLabel(this, QStringLiteral("SMTP Host:"), SmtpHost, 3480);
    addBoxLabel(this, QStringLiteral("From Name:"), UserName, 3480);
    addBoxLabel(this, QStringLiteral("E-Mail address:"), Email, 3480);

    Label4 = new QLabel(QStringLiteral("These current Mail settings may be changed later by "
                                       "clicking on OPTION located at the top of the main menu"),
                        this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette blue = Label4->palette();
    blue.setColor(QPalette::WindowText, darkBlue);
    Label4->setPalette(blue);
    placeTwips(Label4, 210, 1365, 3465, 675);

    Ok = new QPushButton(QStringLiteral("Ok"), this);
    Ok->setObjectName(QStringLiteral("Ok"));
    placeTwips(Ok, 5250, 1770, 900, 315);
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setAutoDefault(false);
    placeTwips(Cancel, 6270, 1770, 900, 315);

    // Esc and the close box reject the dialog, as Cancel does.
    connect(Ok, &QPushButton::clicked, this, &ConnectionOptionsForm::onOk);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

MailBoxes ConnectionOptionsForm::boxes() const
{
    return {PopHost, PopUserName, PopPassword, SmtpHost, Email, UserName};
}

void ConnectionOptionsForm::fillFromSettings()
{
    showMailSettings(boxes(), appSettings());
}

void ConnectionOptionsForm::showPlaceholders()
{
    AppSettings placeholders;
    placeholders.popHost = QStringLiteral("pop.mail.example.invalid");
    placeholders.popUserName = QStringLiteral("fpginmfokrnppor");
    placeholders.popPassword = QStringLiteral("enterpwdhere");
    placeholders.smtpHost = QStringLiteral("smtp.mail.example.invalid");
    placeholders.senderEmail = QStringLiteral("your.name@example.com");
    placeholders.senderName = QStringLiteral("username");
    showMailSettings(boxes(), placeholders);
}

void ConnectionOptionsForm::onOk()
{
    takeMailSettings(boxes(), appSettings());
    popPasswordState().known = true; // what the user accepted in the box

    // Quillox cannot start without its settings: a failed write is retried until it
    // succeeds or the user chooses to quit.
    for (;;) {
        const SettingsSaveResult result = saveSettingsFile(this, {std::nullopt, true});
        if (result.saved) {
            accept();
            return;
        }
        const QString question = result.failure
            + QStringLiteral("\n\nQuillox cannot start without its settings. Retry?\n"
                             "(No quits Quillox.)");
        if (!confirm(this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Critical)) {
            done(QuitRequested);
            return;
        }
    }
}
