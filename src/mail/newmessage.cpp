#include "mail/newmessage.h"

#include "base/runstate.h"
#include "ui/dialogseam.h"
#include "ui/formbuilder.h"
#include "ui/twips.h"
#include "ui/windowtools.h"
#include "settings/appsettings.h"
#include "mail/attachmentrule.h"
#include "mail/composerhost.h"
#include "mail/mail1.h"
#include "mail/notification.h"
#include "mail/notificationsender.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

QPointer<NewMessage> NewMessage::s_current;

namespace {

// The window's central area in twips; the menu bar sits above it.
constexpr int windowWidth = 7410;
constexpr int windowHeight = 7020;
constexpr int boxLeft = 1320;
constexpr int bodyTop = 3040; // 10 twips below the separator

using K = ControlKind;

// In tab order; the labels stand right-aligned in a column at the left.
// clang-format off
constexpr ControlSpec controls[] = {
    {K::BoxLabel, "Label1", nullptr, "&To:", 90, 120, 1065, 270},
    {K::TextBox, "txtTo", nullptr, nullptr, boxLeft, 120, 5895, 330},
    {K::BoxLabel, "Label2", nullptr, "&Subject:", 105, 450, 1065, 270},
    {K::TextBox, "txtSubject", nullptr, nullptr, boxLeft, 480, 5895, 330},
    {K::BoxLabel, "Label3", nullptr, "&CC:", 120, 840, 1065, 270},
    {K::TextBox, "txtCC", nullptr, nullptr, boxLeft, 840, 5895, 330},
    {K::BoxLabel, "Label4", nullptr, "&BCC:", 120, 1200, 1065, 270},
    {K::TextBox, "txtBCC", nullptr, nullptr, boxLeft, 1200, 5895, 330},
    {K::Button, "Command1", nullptr, "&Attachments:", 15, 1560, 1215, 315},
    {K::DropDownList, "cmbAttachments", nullptr, nullptr, boxLeft, 1560, 5415, 315},
    {K::Button, "Send", nullptr, "Send", 105, 1890, 945, 345},
    {K::Frame, "Frame1", nullptr, "Attachment Encoding", boxLeft, 2055, 3135, 855},
    {K::OptionButton, "optBase64", "Frame1", "Base64", 120, 240, 1215, 255},
    {K::OptionButton, "optQuotedPrintable", "Frame1", "Quoted-Printable", 1440, 240, 1575, 255},
    {K::OptionButton, "optBinhex40", "Frame1", "Binhex40", 120, 480, 1215, 255},
    {K::OptionButton, "optUU", "Frame1", "UU", 1440, 480, 1215, 255},
    {K::Button, "Command2", nullptr, "Insert code", 120, 2265, 945, 315},
    {K::Button, "Cancel", nullptr, "Cancel", 120, 2625, 945, 330},
    // The etched separator: a grey line over a white one a pixel lower.
    {K::Line, "Line1", nullptr, nullptr, 105, 3030, 7305, 15},
    {K::Line, "Line2", nullptr, nullptr, -15, 3045, 7260, 15},
    {K::MultiLineBox, "txtBody", nullptr, nullptr, 90, 3360, 7140, 3315},
};
// clang-format on

}

NewMessage *NewMessage::current()
{
    return s_current;
}

NewMessage *NewMessage::create(ComposerHost &host, QWidget *parent)
{
    auto *composer = new NewMessage(host, parent);
    s_current = composer;
    composer->fill();
    return composer;
}

NewMessage *NewMessage::openFromMenu(ComposerHost &host, QWidget *parent)
{
    runState().mailMenuUsed = 1;
    NewMessage *composer = s_current ? s_current.data() : create(host, parent);
    if (!composer || composer->m_closing)
        return composer;
    composer->setModal(false);
    bringForward(composer);
    return composer;
}

bool NewMessage::openModal(ComposerHost &host, QWidget *parent)
{
    QPointer<NewMessage> composer = s_current ? s_current.data() : create(host, parent);
    if (!composer)
        return false;
    // The send outlives the window when the window is closed while it runs: the answer
    // waits for it.
    const QPointer<NotificationSender> sender = composer->m_sender;
    auto delivered = std::make_shared<bool>(false);
    connect(sender, &NotificationSender::finished, sender,
            [delivered](const SendOutcome &outcome) { *delivered = *delivered || outcome.delivered; });
    // An automatic send may have finished the composer already.
    if (!composer->m_closing)
        composer->exec();
    while (sender && sender->isSending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *delivered;
}

void NewMessage::discard()
{
    if (s_current)
        s_current->closeComposer();
}

NewMessage::NewMessage(ComposerHost &host, QWidget *parent)
    : QDialog(parent)
    , m_host(host)
    , m_sender(new NotificationSender(host.partnerMarker(), this))
{
    setObjectName(QStringLiteral("NewMessage"));
    setWindowTitle(QStringLiteral("New Message"));
    setAttribute(Qt::WA_DeleteOnClose, false); // closeComposer() deletes it
    setSizeGripEnabled(true);
    // The main window's narrow font: "Quoted-Printable" and "Insert code" fit their
    // places only in it.
    setFont(formFont());
    buildMenu();
    buildWindow();
    resize(twips(windowWidth), twips(windowHeight) + m_menuBar->sizeHint().height());
    layoutForSize(width(), height());

    connect(m_sender, &NotificationSender::statusChanged, this,
            [this](const QString &text) { m_host.setStatus(text); });
    connect(m_sender, &NotificationSender::finished, this, &NewMessage::sendEnded);
}

NewMessage::~NewMessage()
{
    if (m_sender) {
        m_sender->disconnect(this);
        m_sender->finishAlone();
    }
    setBusy(false);
    if (s_current == this)
        s_current = nullptr;
}

void NewMessage::buildMenu()
{
    m_menuBar = new QMenuBar(this);
    QMenu *edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    m_mnuCut = edit->addAction(QStringLiteral("Cu&t"), this, [this] { editKey("cut"); });
    m_mnuCopy = edit->addAction(QStringLiteral("Cop&y"), this, [this] { editKey("copy"); });
    m_mnuPaste = edit->addAction(QStringLiteral("&Paste"), this, [this] { editKey("paste"); });
    m_mnuCut->setObjectName(QStringLiteral("mnuCut"));
    m_mnuCopy->setObjectName(QStringLiteral("mnuCopy"));
    m_mnuPaste->setObjectName(QStringLiteral("mnuPaste"));
}

void NewMessage::buildWindow()
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("central"));
    buildControls(m_central, controls);
    findControls();
    for (QPushButton *button : {m_command1, m_send, m_command2, m_cancel}) {
        button->setAutoDefault(false); // Enter must not send
        button->setDefault(false);
    }
    m_send->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_optBase64->setChecked(true);
    m_line1->setStyleSheet(QStringLiteral("background: #808080"));
    m_line2->setStyleSheet(QStringLiteral("background: #ffffff"));
    m_txtBody->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtBody->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont body = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    body.setPointSizeF(8);
    m_txtBody->setFont(body);

    connect(m_command1, &QPushButton::clicked, this, &NewMessage::attachFile);
    connect(m_command2, &QPushButton::clicked, this, &NewMessage::insertCode);
    connect(m_send, &QPushButton::clicked, this, &NewMessage::send);
    connect(m_cancel, &QPushButton::clicked, this, &NewMessage::closeComposer);
}

void NewMessage::findControls()
{
    m_label1 = control<QLabel>(m_central, "Label1");
    m_txtTo = control<QLineEdit>(m_central, "txtTo");
    m_label2 = control<QLabel>(m_central, "Label2");
    m_txtSubject = control<QLineEdit>(m_central, "txtSubject");
    m_label3 = control<QLabel>(m_central, "Label3");
    m_txtCC = control<QLineEdit>(m_central, "txtCC");
    m_label4 = control<QLabel>(m_central, "Label4");
    m_txtBCC = control<QLineEdit>(m_central, "txtBCC");
    m_command1 = control<QPushButton>(m_central, "Command1");
    m_cmbAttachments = control<QComboBox>(m_central, "cmbAttachments");
    m_send = control<QPushButton>(m_central, "Send");
    m_frame1 = control<QGroupBox>(m_central, "Frame1");
    m_optBase64 = control<QRadioButton>(m_central, "optBase64");
    m_optQuotedPrintable = control<QRadioButton>(m_central, "optQuotedPrintable");
    m_optBinhex40 = control<QRadioButton>(m_central, "optBinhex40");
    m_optUU = control<QRadioButton>(m_central, "optUU");
    m_command2 = control<QPushButton>(m_central, "Command2");
    m_cancel = control<QPushButton>(m_central, "Cancel");
    m_line1 = control<QFrame>(m_central, "Line1");
    m_line2 = control<QFrame>(m_central, "Line2");
    m_txtBody = control<QPlainTextEdit>(m_central, "txtBody");
}

void NewMessage::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!isMinimized())
        layoutForSize(width(), height());
}

// The boxes grow with the window, 4 twips short of its right edge; the separator's
// grey line starts at the left edge and its white line runs to the right edge; the body
// fills everything below the separator.
void NewMessage::layoutForSize(int width, int height)
{
    const int menuHeight = m_menuBar->sizeHint().height();
    m_menuBar->setGeometry(0, 0, width, menuHeight);
    m_central->setGeometry(0, menuHeight, width, height - menuHeight);
    const int innerHeight = height - menuHeight;
    m_line1->setGeometry(0, m_line1->y(), m_line1->geometry().right() + 1, m_line1->height());
    m_line2->setGeometry(m_line2->x(), m_line2->y(), width - m_line2->x(), m_line2->height());
    const int boxWidth = qMax(0, width - twips(boxLeft + 4));
    for (QWidget *box :
         std::initializer_list<QWidget *>{m_txtTo, m_txtSubject, m_txtCC, m_txtBCC, m_cmbAttachments})
        box->resize(boxWidth, box->height());
    m_txtBody->setGeometry(twips(2), twips(bodyTop), qMax(0, width - twips(4)),
                           qMax(0, innerHeight - twips(bodyTop + 10)));
}

void NewMessage::fill()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    m_sender->setPartnerRow(m_host.partnerRow());
    m_sender->mail().setSender(QString(), appSettings().senderEmail);
    m_txtTo->setText(m_host.partnerEmail());
    m_txtSubject->setText(QStringLiteral("Quillox checking...."));
    m_txtBody->setPlainText(
        lfLineBreaks(notificationBody(runState().mailHeader, m_host.partnerCode(), runState().mailFooter,
                                      runState().includeSearchCode == 1)));
    m_sender->mail().setRecipient(m_txtTo->text());
    QCoreApplication::processEvents();
    if (runState().autoSendEmail == 1 && !m_closing)
        send();
}

void NewMessage::insertCode()
{
    m_txtBody->clear();
    m_txtBody->setPlainText(lfLineBreaks(
        notificationBody(runState().mailHeader, m_host.partnerCode(), runState().mailFooter, true)));
}

void NewMessage::editKey(const char *slot)
{
    // The focused box cuts, copies or pastes through the clipboard.
    if (QWidget *target = focusWidget())
        QMetaObject::invokeMethod(target, slot);
}

QString NewMessage::chosenEncoding() const
{
    if (m_optBinhex40->isChecked())
        return QString::fromLatin1(encodingBinHex);
    if (m_optUU->isChecked())
        return QString::fromLatin1(encodingUu);
    if (m_optQuotedPrintable->isChecked())
        return QString::fromLatin1(encodingQuotedPrintable);
    return QString::fromLatin1(encodingBase64);
}

void NewMessage::attachFile()
{
    const QString path = dialogs().openFileName(this, QStringLiteral("Attach  files"), QString(),
                                                QStringLiteral("All Files (*)"));
    if (path.isEmpty())
        return;
    // From here on nothing stops the command: a file that cannot be read leaves an
    // empty part and stays listed.
    m_cmbAttachments->addItem(path);
    m_cmbAttachments->setCurrentIndex(m_cmbAttachments->count() - 1);
    m_sender->mail().attach(path, chosenEncoding());
}

void NewMessage::send()
{
    // One message at a time: a second Send waits until this one has gone.
    if (m_closing || m_sender->isSending())
        return;
    m_txtBody->setPlainText(m_txtBody->toPlainText()
                            + lfLineBreaks(bodyExtension(runState().mailMenuUsed == 1)));
    const NotificationFields fields{m_txtTo->text(), m_txtSubject->text(), m_txtCC->text(), m_txtBCC->text(),
                                    m_txtBody->toPlainText()};
    setBusy(true);
    // Events go on while the mail host is looked up: the window may be closed meanwhile,
    // and the send then goes on (or ends) without it.
    const QPointer<NewMessage> alive(this);
    const bool started = m_sender->send(fields, appSettings());
    if (!alive || m_closing)
        return;
    if (!started) {
        setBusy(false);
        const QString text = sendFailureText(m_sender->outcome());
        if (!text.isEmpty())
            notice(this, text);
        return;
    }
    m_send->setEnabled(false);
}

// A delivered message has marked the partner (the sender did) and closes the composer.
// One that failed leaves the partner as it was and the composer open, so the user may
// correct it and press Send again.
void NewMessage::sendEnded(const SendOutcome &outcome)
{
    setBusy(false);
    if (outcome.delivered) {
        closeComposer();
        return;
    }
    m_send->setEnabled(true);
    notice(this, sendFailureText(outcome));
}

void NewMessage::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void NewMessage::closeEvent(QCloseEvent *event)
{
    event->accept();
    closeComposer();
}

void NewMessage::reject()
{
    closeComposer();
}

// Hidden at once and destroyed when control returns to the event loop, so a Send or
// fill step still on the stack finishes on a live window. From here on the window
// hears nothing more from the mail component; a message in transit still goes out.
void NewMessage::closeComposer()
{
    if (m_closing)
        return;
    m_closing = true;
    // From here the send goes on by itself; it still marks its partner when delivered.
    m_sender->disconnect(this);
    m_sender->finishAlone();
    m_sender = nullptr;
    setBusy(false);
    if (s_current == this)
        s_current = nullptr;
    hide();
    m_host.composerClosed();
    deleteLater();
}
