#include "settings/frmoptions.h"

#include "ui/dialoglayout.h"
#include "ui/dialogseam.h"
#include "settings/appsettings.h"
#include "settings/mailboxes.h"
#include "settings/settingsio.h"

#include <QCheckBox>
#include <QFrame>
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

// Each tab holds one frame without caption; positions of its controls are the frame's.
QFrame *addTab(QTabWidget *tabs, const QString &caption)
{
    auto *page = new QWidget;
    auto *frame = new QFrame(page);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(twips(60), twips(60), twips(5775), twips(3630));
    tabs->addTab(page, caption);
    return frame;
}

template<typename Box> Box *addBox(QWidget *frame, const char *name, int y)
{
    auto *box = new Box(frame);
    box->setObjectName(QLatin1String(name));
    placeTwips(box, 1560, y, 2400, 285);
    return box;
}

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
        dialog->show();
        return dialog;
    }
    dialog->raise();
    dialog->activateWindow();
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
    setWindowTitle(QStringLiteral("Options"));
    setAttribute(Qt::WA_DeleteOnClose);
    useDialogFont(this);
    setFixedSize(twips(6150), twips(4920));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    placeTwips(SSTab1, 105, 105, 5955, 4185);
    buildMailTab();
    buildConnectionTab();
    buildLoggingTab();
    buildButtons();
    SSTab1->setCurrentIndex(2);

    centreOnScreen(this);
    fillFromSettings();
}

frmOptions::~frmOptions() = default;

void frmOptions::buildMailTab()
{
    QFrame *frame = addTab(SSTab1, QStringLiteral("Mail Options"));
    PopHost = addBox<SelectAllLineEdit>(frame, "PopHost", 570);
    PopUserName = addBox<SelectAllLineEdit>(frame, "PopUserName", 900);
    PopPassword = addBox<SelectAllLineEdit>(frame, "PopPassword", 1230);
    PopPassword->setEchoMode(QLineEdit::Password);
    SmtpHost = addBox<SelectAllLineEdit>(frame, "SmtpHost", 1575);
    UserName = addBox<SelectAllLineEdit>(frame, "UserName", 1920);
    Email = addBox<QLineEdit>(frame, "Email", 2280);
    addBoxLabel(frame, QStringLiteral("POP Host:"), PopHost, 120);
    addBoxLabel(frame, QStringLiteral("User Name:"), PopUserName, 120);
    addBoxLabel(frame, QStringLiteral("Password:"), PopPassword, 120);
    addBoxLabel(frame, QStringLiteral("SMTP Host:"), SmtpHost, 120);
    addBoxLabel(frame, QStringLiteral("User Name:"), UserName, 120);
    addBoxLabel(frame, QStringLiteral("E-Mail:"), Email, 120);
}

void frmOptions::buildConnectionTab()
{
    QFrame *frame = addTab(SSTab1, QStringLiteral("Connection Options"));
    Text1 = new QLineEdit(frame);
    Text1->setObjectName(QStringLiteral("Text1"));
    placeTwips(Text1, 1845, 375, 810, 345);
    // The caption starts at 225 twips in the old layout; right-aligned against the box,
    // it also fits where the font is wider than the old one.
    addBoxLabel(frame, QStringLiteral("Connection Timeout:"), Text1, 0);
}

void frmOptions::buildLoggingTab()
{
    QFrame *frame = addTab(SSTab1, QStringLiteral("Logging options"));
    auto *label = new QLabel(QStringLiteral("Write this/these options to logfile"), frame);
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, darkBlue);
    label->setPalette(blue);
    label->move(twips(240), twips(360));

    struct Place
    {
        const char *caption;
        int x;
        int y;
    };
    const Place places[5] = {{"Unfound Links", 300, 765},
                             {"Found Links", 285, 1035},
                             {"Mail Status", 285, 1455},
                             {"Date Stamp", 285, 1710},
                             {"Time Stamp", 285, 2010}};
    for (int i = 0; i < 5; ++i) {
        Check1[i] = new QCheckBox(QLatin1String(places[i].caption), frame);
        Check1[i]->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        placeTwips(Check1[i], places[i].x, places[i].y, 5175, 255);
    }
}

void frmOptions::buildButtons()
{
    struct Place
    {
        QPushButton **button;
        const char *name;
        const char *caption;
        int x;
    };
    const Place places[3] = {{&cmdOK, "cmdOK", "OK", 2490},
                             {&cmdCancel, "cmdCancel", "Cancel", 3720},
                             {&cmdApply, "cmdApply", "Apply", 4905}};
    for (const Place &place : places) {
        auto *button = new QPushButton(QLatin1String(place.caption), this);
        button->setObjectName(QLatin1String(place.name));
        // No default button: Enter in a box saves nothing.
        button->setAutoDefault(false);
        button->setDefault(false);
        placeTwips(button, place.x, 4455, 1095, 375);
        *place.button = button;
    }
    connect(cmdOK, &QPushButton::clicked, this, [this] { save(false); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { save(true); });
    // Esc rejects the dialog, as Cancel does.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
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
    SaveSettings(this, {Text1->text(), apply});
    const int seconds = appSettings().connectionTimeout;
    emit requestTimeoutChanged(seconds);
    if (apply)
        emit progressMaximumChanged(seconds);
    accept();
}
