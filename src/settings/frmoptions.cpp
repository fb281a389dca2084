#include "settings/frmoptions.h"

#include "ui/dialogseam.h"
#include "ui/formbuilder.h"
#include "ui/selectalllineedit.h"
#include "ui/windowtools.h"
#include "settings/appsettings.h"
#include "settings/mailboxes.h"
#include "settings/settingsio.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace {

QPointer<frmOptions> &openDialog()
{
    static QPointer<frmOptions> dialog;
    return dialog;
}

using K = ControlKind;

// In tab order. Each tab holds one frame without caption, and places inside a tab are
// the frame's; a label ends 45 twips (three pixels) left of the box it names.
// clang-format off
constexpr ControlSpec controls[] = {
    {K::TabControl, "SSTab1", nullptr, nullptr, 105, 105, 5955, 4185},

    {K::TabPage, "mailTab", "SSTab1", "Mail Options", 0, 0, 0, 0},
    {K::BorderPanel, "mailFrame", "mailTab", nullptr, 60, 60, 5775, 3630},
    {K::BoxLabel, nullptr, "mailFrame", "POP Host:", 120, 570, 1395, 285},
    {K::SelectAllTextBox, "PopHost", "mailFrame", nullptr, 1560, 570, 2400, 285},
    {K::BoxLabel, nullptr, "mailFrame", "User Name:", 120, 900, 1395, 285},
    {K::SelectAllTextBox, "PopUserName", "mailFrame", nullptr, 1560, 900, 2400, 285},
    {K::BoxLabel, nullptr, "mailFrame", "Password:", 120, 1230, 1395, 285},
    {K::SelectAllTextBox, "PopPassword", "mailFrame", nullptr, 1560, 1230, 2400, 285},
    {K::BoxLabel, nullptr, "mailFrame", "SMTP Host:", 120, 1575, 1395, 285},
    {K::SelectAllTextBox, "SmtpHost", "mailFrame", nullptr, 1560, 1575, 2400, 285},
    {K::BoxLabel, nullptr, "mailFrame", "User Name:", 120, 1920, 1395, 285},
    {K::SelectAllTextBox, "UserName", "mailFrame", nullptr, 1560, 1920, 2400, 285},
    {K::BoxLabel, nullptr, "mailFrame", "E-Mail:", 120, 2280, 1395, 285},
    {K::TextBox, "Email", "mailFrame", nullptr, 1560, 2280, 2400, 285},

    // The caption starts at 225 twips in the old layout; right-aligned against the box,
    // it also fits where the font is wider than the old one.
    {K::TabPage, "connectionTab", "SSTab1", "Connection Options", 0, 0, 0, 0},
    {K::BorderPanel, "connectionFrame", "connectionTab", nullptr, 60, 60, 5775, 3630},
    {K::BoxLabel, nullptr, "connectionFrame", "Connection Timeout:", 0, 375, 1800, 345},
    {K::TextBox, "Text1", "connectionFrame", nullptr, 1845, 375, 810, 345},

    {K::TabPage, "loggingTab", "SSTab1", "Logging options", 0, 0, 0, 0},
    {K::BorderPanel, "loggingFrame", "loggingTab", nullptr, 60, 60, 5775, 3630},
    {K::Label, "loggingHint", "loggingFrame", "Write this/these options to logfile", 240, 360, 4500, 195},
    {K::CheckBox, "Check1(0)", "loggingFrame", "Unfound Links", 300, 765, 5175, 255},
    {K::CheckBox, "Check1(1)", "loggingFrame", "Found Links", 285, 1035, 5175, 255},
    {K::CheckBox, "Check1(2)", "loggingFrame", "Mail Status", 285, 1455, 5175, 255},
    {K::CheckBox, "Check1(3)", "loggingFrame", "Date Stamp", 285, 1710, 5175, 255},
    {K::CheckBox, "Check1(4)", "loggingFrame", "Time Stamp", 285, 2010, 5175, 255},

    {K::Button, "cmdOK", nullptr, "OK", 2490, 4455, 1095, 375},
    {K::Button, "cmdCancel", nullptr, "Cancel", 3720, 4455, 1095, 375},
    {K::Button, "cmdApply", nullptr, "Apply", 4905, 4455, 1095, 375},
};
// clang-format on

constexpr int clientWidth = 6150;
constexpr int clientHeight = 4920;

qint16 AppSettings::*const loggingFields[5]
    = {&AppSettings::logUnfoundLinks, &AppSettings::logFoundLinks, &AppSettings::logMailStatus,
       &AppSettings::logDateStamp, &AppSettings::logTimeStamp};

const QString timeoutRule
    = QStringLiteral("The connection timeout must be a whole number of seconds from 0 to 32767.");

}

frmOptions *frmOptions::open(QWidget *parent, const std::function<void(frmOptions *)> &onCreated)
{
    QPointer<frmOptions> &dialog = openDialog();
    if (!dialog) {
        dialog = new frmOptions(parent);
        if (onCreated)
            onCreated(dialog);
    }
    bringForward(dialog);
    return dialog;
}

frmOptions *frmOptions::current()
{
    return openDialog();
}

frmOptions::frmOptions(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmOptions"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildDialog(this, QStringLiteral("Options"), controls, {clientWidth, clientHeight});
    findControls();
    PopPassword->setEchoMode(QLineEdit::Password);
    setTextColor(control<QLabel>(this, "loggingHint"), darkBlue);
    for (QPushButton *button : {cmdOK, cmdCancel, cmdApply}) {
        // No default button: Enter in a box saves nothing.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(cmdOK, &QPushButton::clicked, this, [this] { save(false); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { save(true); });
    // Esc rejects the dialog, as Cancel does.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    SSTab1->setCurrentIndex(2);

    centreOnScreen(this);
    fillFromSettings();
}

frmOptions::~frmOptions() = default;

void frmOptions::findControls()
{
    SSTab1 = control<QTabWidget>(this, "SSTab1");
    PopHost = control<SelectAllLineEdit>(this, "PopHost");
    PopUserName = control<SelectAllLineEdit>(this, "PopUserName");
    PopPassword = control<SelectAllLineEdit>(this, "PopPassword");
    SmtpHost = control<SelectAllLineEdit>(this, "SmtpHost");
    UserName = control<SelectAllLineEdit>(this, "UserName");
    Email = control<QLineEdit>(this, "Email");
    Text1 = control<QLineEdit>(this, "Text1");
    for (int i = 0; i < 5; ++i)
        Check1[i] = control<QCheckBox>(this, qPrintable(QStringLiteral("Check1(%1)").arg(i)));
    cmdOK = control<QPushButton>(this, "cmdOK");
    cmdCancel = control<QPushButton>(this, "cmdCancel");
    cmdApply = control<QPushButton>(this, "cmdApply");
}

MailBoxes frmOptions::boxes() const
{
    return {PopHost, PopUserName, PopPassword, SmtpHost, Email, UserName};
}

void frmOptions::fillFromSettings()
{
    const AppSettings &settings = appSettings();
    showMailSettings(boxes(), settings);
    Text1->setText(QString::number(settings.connectionTimeout));
    for (int i = 0; i < 5; ++i)
        Check1[i]->setChecked(settings.*loggingFields[i] == 1);
}

// Nothing changes while the timeout cannot be used: a value the next start could not
// read, or a negative one that would end every fetch at once, is refused.
bool frmOptions::takeIntoSettings()
{
    const std::optional<qint16> timeout = timeoutFromText(Text1->text());
    if (!timeout) {
        notice(this, timeoutRule, QMessageBox::Warning);
        SSTab1->setCurrentIndex(1);
        Text1->setFocus();
        return false;
    }
    // After a failed store read the box holds no real password; only one the user
    // typed may replace the stored one.
    if (PopPassword->isModified())
        popPasswordState().known = true;
    AppSettings &settings = appSettings();
    takeMailSettings(boxes(), settings);
    settings.connectionTimeout = *timeout;
    for (int i = 0; i < 5; ++i)
        settings.*loggingFields[i] = Check1[i]->isChecked() ? 1 : 0;
    return true;
}

void frmOptions::save(bool apply)
{
    if (!takeIntoSettings())
        return;
    // Every other file of the program is opened and closed within one operation, so
    // none is open while the settings are written.
    emit loggingMarksChanged(loggingMarksOf(appSettings()));
    saveSettingsTellingFailure(this, {Text1->text(), apply});
    const int seconds = appSettings().connectionTimeout;
    emit requestTimeoutChanged(seconds);
    if (apply)
        emit progressMaximumChanged(seconds);
    accept();
}
