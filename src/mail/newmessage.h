#pragma once

#include "mail/notificationsender.h"

#include <QDialog>
#include <QPointer>

class ComposerHost;
class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The composer "New Message": the notification to the current partner, filled from
// the template when the window is created, sent with "Send". There is at most one
// composer; the three ways of opening it are the static functions below.
class NewMessage final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewMessage)

public:
    using SendStage = NotificationSender::Stage;

    // "&Mail" > "&Send mail": sets mailMenuUsed and shows the composer non-modally;
    // an open composer is only brought forward, with its fields as they are.
    static NewMessage *openFromMenu(ComposerHost &host, QWidget *parent = nullptr);
    // The notify prompt's "&Yes": shows the composer modally and returns once it has
    // closed and its message has gone or failed; true when the server accepted one.
    static bool openModal(ComposerHost &host, QWidget *parent = nullptr);
    // Closes the composer that exists, before a notification is sent without one; a
    // message it is sending still goes out and marks its partner.
    static void discard();
    // The composer that exists, or nullptr.
    static NewMessage *current();

    ~NewMessage() override;
    SendStage sendStage() const { return m_sender ? m_sender->stage() : SendStage::Idle; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    NewMessage(ComposerHost &host, QWidget *parent);
    static NewMessage *create(ComposerHost &host, QWidget *parent);

    void buildWindow();
    void findControls();
    void buildMenu();
    void layoutForSize(int width, int height);
    void fill();
    void closeComposer();
    void setBusy(bool busy);
    QString chosenEncoding() const;

    void attachFile(); // "&Attachments:"
    void insertCode(); // "Insert code"
    void send();       // "Send"
    void sendEnded(const SendOutcome &outcome);
    void editKey(const char *slot);

    ComposerHost &m_host;
    bool m_busy = false;
    bool m_closing = false;

    QMenuBar *m_menuBar = nullptr;
    QAction *m_mnuCut = nullptr;
    QAction *m_mnuCopy = nullptr;
    QAction *m_mnuPaste = nullptr;
    QWidget *m_central = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QLabel *m_label3 = nullptr;
    QLabel *m_label4 = nullptr;
    QLineEdit *m_txtTo = nullptr;
    QLineEdit *m_txtSubject = nullptr;
    QLineEdit *m_txtCC = nullptr;
    QLineEdit *m_txtBCC = nullptr;
    QPushButton *m_command1 = nullptr;
    QComboBox *m_cmbAttachments = nullptr;
    QPushButton *m_send = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QRadioButton *m_optBase64 = nullptr;
    QRadioButton *m_optQuotedPrintable = nullptr;
    QRadioButton *m_optBinhex40 = nullptr;
    QRadioButton *m_optUU = nullptr;
    QPushButton *m_command2 = nullptr;
    QPushButton *m_cancel = nullptr;
    QFrame *m_line1 = nullptr;
    QFrame *m_line2 = nullptr;
    QPlainTextEdit *m_txtBody = nullptr;
    NotificationSender *m_sender = nullptr; // the mail component Mail1 and the send

    static QPointer<NewMessage> s_current;
};
