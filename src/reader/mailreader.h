#pragma once

#include "reader/mailbox.h"
#include "reader/maildir.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class FetchedMessages;
class MailFetch;
class MailReaderHost;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// "Mail Reader": the messages of the POP mailbox whose settings Quillox keeps, in the
// local folder mail/ of the application folder. "Get mail" fetches what is new; the
// list marks a partner's reply and a bounced notification, and "Show partner" shows
// that partner in the main window. The selected message shows its header, its text
// and its parts, which are saved on request and never opened.
class MailReader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailReader)

public:
    // The Mail menu's "&Read mail": the one reader window, created on first use.
    static MailReader *showReader(MailReaderHost *host);
    static MailReader *instance();
    ~MailReader() override;

    QPushButton *cmdGetMail = nullptr;
    QPushButton *cmdStop = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdShowPartner = nullptr;
    QCheckBox *chkLeaveCopy = nullptr; // "Leave a copy on the server"
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblStatus = nullptr;
    QTreeWidget *lstMessages = nullptr; // mark, from, subject, date, size
    QPlainTextEdit *txtHeader = nullptr;
    QPlainTextEdit *txtMessage = nullptr;
    QTreeWidget *lstParts = nullptr;    // name, type, size
    QPushButton *cmdSavePart = nullptr; // "Save part as..."

    // The rows of the list, in its order.
    const QList<MailboxEntry> &entries() const { return m_entries; }
    bool isFetching() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    explicit MailReader(MailReaderHost *host);
    void buildWindow();
    void connectControls();
    void rebuildList();
    void addRow(const MailboxEntry &entry);
    void showRow(int row);
    void clearMessage();
    void updateButtons();
    void recordEvents(const MailboxEntry &entry);

    void getMailClicked();
    void stopClicked();
    void deleteClicked();
    void showPartnerClicked();
    void savePartClicked();
    void leaveCopyToggled(bool checked);
    void messageSelected();
    void delivered(const QString &entry);
    void fetchProgress(int done, int total);
    void fetchFinished(bool ok, const QString &message, int fetched, int tooLarge);
    bool startSession(bool fetchNew);

    MailReaderHost *m_host;
    Maildir m_maildir;
    std::unique_ptr<FetchedMessages> m_fetched;
    MailFetch *m_fetch = nullptr;
    PartnerAddresses m_partners;
    QList<MailboxEntry> m_entries;
    QByteArray m_shownRaw; // the selected message's bytes, for its parts
    bool m_fetchingNew = false;

    static QPointer<MailReader> s_instance;
};
