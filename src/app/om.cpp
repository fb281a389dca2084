/*
 * Shows the program's version, its credits and a web address that opens in the browser by mouse or
 * key. showAbout() keeps at most one box of its own and brings it forward without blocking the
 * owner. The address is a plain label, so the dialog filters the label's events and passes a left
 * press, Enter or Space to openMakerSite(), which warns the user when the address could not be
 * handed over.
 */
#include "app/om.h"

#include "base/makersite.h"
#include "ui/dialogseam.h"
#include "ui/formbuilder.h"
#include "ui/windowtools.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace {

using K = ControlKind;

// clang-format off
constexpr ControlSpec controls[] = {
    {K::Picture, "Image1", nullptr, nullptr, 2077, 240, 1080, 1080, nullptr, "quillox"},
    {K::Label, "Label2", nullptr, "Version:", 1320, 1560, 900, 255},
    {K::Label, "Label3", nullptr, nullptr, 2280, 1560, 1800, 255},
    {K::Label, "credit(0)", nullptr, "Quillox checks that your link partners link back to you.", 240, 2100, 4755, 255},
    {K::Label, "credit(1)", nullptr, "Written by the Quillox developers.", 240, 2400, 4755, 255},
    {K::Label, "credit(2)", nullptr, "Thanks to every webmaster who tested it.", 240, 2700, 4755, 255},
    {K::Button, "Command2", nullptr, "&Ok", 2010, 3300, 1215, 375},
    {K::Frame, "Frame1", nullptr, nullptr, 240, 4080, 4755, 960},
    {K::Label, "lblURL", "Frame1", nullptr, 120, 360, 4515, 255},
};
// clang-format on

constexpr int clientWidth = 5235;
constexpr int clientHeight = 5400;

// The shell hands back no reason when it cannot open an address; this is the one it
// gave for "no program takes such addresses".
constexpr int handOverFailed = 31;

// The QPointer turns null by itself when the box is deleted, whether by closing or along with its
// owner. The next showAbout() then sees null and builds a new box instead of using a dangling
// pointer.
QPointer<om> &openAbout()
{
    static QPointer<om> about;
    return about;
}

}

om::om(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    buildDialog(this, QStringLiteral("About....."), controls, {clientWidth, clientHeight});
    Image1 = control<QLabel>(this, "Image1");
    Label2 = control<QLabel>(this, "Label2");
    Label3 = control<QLabel>(this, "Label3");
    for (int i = 0; i < 3; ++i) {
        credits[i] = control<QLabel>(this, qPrintable(QStringLiteral("credit(%1)").arg(i)));
        credits[i]->setAlignment(Qt::AlignCenter);
    }
    Command2 = control<QPushButton>(this, "Command2");
    Frame1 = control<QGroupBox>(this, "Frame1");
    lblURL = control<QLabel>(this, "lblURL");

    Image1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label2->setFont(boldFormFont());
    Label3->setFont(boldFormFont());
    setTextColor(Label3, captionBlue);
    Label3->setText(versionText());

    lblURL->setText(QString::fromLatin1(makerWebAddress));
    lblURL->setAlignment(Qt::AlignCenter);
    setTextColor(lblURL, captionBlue);
    lblURL->setCursor(Qt::PointingHandCursor);
    // Reachable by keyboard too: Tab to it, then Enter or Space.
    lblURL->setFocusPolicy(Qt::TabFocus);
    // A QLabel has no clicked signal, so its presses and keys are caught in eventFilter().
    lblURL->installEventFilter(this);

    connect(Command2, &QPushButton::clicked, this, &om::close);
    centreOnScreen(this);
}

om *om::showAbout(QWidget *owner)
{
    if (!openAbout()) {
        openAbout() = new om(owner);
        // Closing now deletes the box, which is what empties openAbout(). A box made directly with
        // the constructor lacks this attribute and is only hidden by closing.
        openAbout()->setAttribute(Qt::WA_DeleteOnClose);
    }
    bringForward(openAbout());
    return openAbout();
}

QString om::versionText()
{
    return QStringLiteral("%1.%2 Build: %3")
        .arg(QUILLOX_VERSION_MAJOR)
        .arg(QUILLOX_VERSION_MINOR)
        .arg(QUILLOX_VERSION_PATCH);
}

// Returning true ends the event here, so Enter on the address does not travel on to the dialog,
// where it could press a default button. Other keys, Tab among them, go on to the base class and
// keep their usual effect.
bool om::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblURL) {
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            openMakerSite();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openMakerSite();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void om::openMakerSite()
{
    const QString address = QString::fromLatin1(makerWebAddress);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool handedOver = dialogs().openUrl(QUrl(address));
    // Each override cursor needs its own restore. It comes before the notice, so the message box
    // does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!handedOver)
        notice(this,
               QStringLiteral("Unable to load '%1' : %2 (Error %3)")
                   .arg(address, QStringLiteral("No program to open web addresses could be started"))
                   .arg(handOverFailed),
               QMessageBox::Warning);
}
