// The reader window: its controls, the list built from the message folder, the
// selected message, and the commands.
#include "reader/mailreader.h"

#include "base/appfolder.h"
#include "base/clock.h"
#include "base/runstate.h"
#include "store/mailevents.h"
#include "ui/dialogseam.h"
#include "ui/windowtools.h"
#include "settings/appsettings.h"
#include "reader/fetchedmessages.h"
#include "reader/mailfetch.h"
#include "reader/readerhost.h"
#include "reader/readersettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

QPointer<MailReader> MailReader::s_instance;

namespace {

enum Column { MarkColumn, FromColumn, SubjectColumn, DateColumn, SizeColumn };

QString markText(const MailboxEntry &entry)
{
    switch (entry.mark.mark) {
    case MailMark::Reply:
        return QStringLiteral("Reply");
    case MailMark::Bounce:
        return QStringLiteral("Bounced");
    case MailMark::None:
        break;
    }
    return {};
}

QString markTip(const MailboxEntry &entry)
{
    switch (entry.mark.mark) {
    case MailMark::Reply:
        return QStringLiteral("A reply from the partner %1").arg(entry.mark.address);
    case MailMark::Bounce:
        return QStringLiteral("The notification to %1 bounced").arg(entry.mark.address);
    case MailMark::None:
        break;
    }
    return {};
}

QString senderText(const MailMessage &header)
{
    if (header.fromName.isEmpty())
        return header.fromAddress;
    if (header.fromAddress.isEmpty())
        return header.fromName;
    return QStringLiteral("%1 <%2>").arg(header.fromName, header.fromAddress);
}

QTreeWidget *listView(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    return list;
}

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QPlainTextEdit *textView(QWidget *parent, const char *name)
{
    auto *view = new QPlainTextEdit(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return view;
}

}

MailReader *MailReader::showReader(MailReaderHost *host)
{
    if (!s_instance)
        s_instance = new MailReader(host);
    bringForward(s_instance);
    return s_instance;
}

MailReader *MailReader::instance()
{
    return s_instance;
}

MailReader::MailReader(MailReaderHost *host)
    : QWidget(nullptr, Qt::Window)
    , m_host(host)
    , m_maildir(appFile(QStringLiteral("mail")))
{
    setObjectName(QStringLiteral("MailReader"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Mail Reader"));
    m_fetched = std::make_unique<FetchedMessages>(m_maildir.folder() + QStringLiteral("/.uidl"));
    m_fetch = new MailFetch(m_fetched.get(), this);
    buildWindow();
    connectControls();
    m_maildir.create();
    m_fetched->load();
    chkLeaveCopy->setChecked(loadReaderSettings(m_maildir.folder()).leaveCopyOnServer);
    rebuildList();
}

MailReader::~MailReader() = default;

void MailReader::buildWindow()
{
    cmdGetMail = button(this, "cmdGetMail", "&Get mail");
    cmdStop = button(this, "cmdStop", "S&top");
    cmdDelete = button(this, "cmdDelete", "&Delete");
    cmdShowPartner = button(this, "cmdShowPartner", "Show &partner");
    chkLeaveCopy = new QCheckBox(QStringLiteral("&Leave a copy on the server"), this);
    chkLeaveCopy->setObjectName(QStringLiteral("chkLeaveCopy"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Messages fetched"));
    ProgressBar1->setValue(0);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lstMessages = listView(this, "lstMessages",
                           {QString(), QStringLiteral("From"), QStringLiteral("Subject"),
                            QStringLiteral("Date"), QStringLiteral("Size")});
    lstMessages->setAccessibleName(QStringLiteral("Messages"));
    lstMessages->setSortingEnabled(false);
    txtHeader = textView(this, "txtHeader");
    txtHeader->setAccessibleName(QStringLiteral("Header"));
    txtHeader->setMaximumBlockCount(200);
    txtMessage = textView(this, "txtMessage");
    txtMessage->setAccessibleName(QStringLiteral("Message text"));
    lstParts = listView(this, "lstParts",
                        {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size")});
    lstParts->setAccessibleName(QStringLiteral("Parts"));
    cmdSavePart = button(this, "cmdSavePart", "&Save part as...");

    auto *commands = new QHBoxLayout;
    for (QWidget *control : {static_cast<QWidget *>(cmdGetMail), static_cast<QWidget *>(cmdStop),
                             static_cast<QWidget *>(cmdDelete), static_cast<QWidget *>(cmdShowPartner),
                             static_cast<QWidget *>(chkLeaveCopy)})
        commands->addWidget(control);
    commands->addWidget(ProgressBar1, 1);

    auto *partsArea = new QWidget(this);
    auto *partsLayout = new QVBoxLayout(partsArea);
    partsLayout->setContentsMargins(0, 0, 0, 0);
    partsLayout->addWidget(lstParts);
    partsLayout->addWidget(cmdSavePart, 0, Qt::AlignLeft);

    auto *message = new QSplitter(Qt::Vertical, this);
    message->addWidget(txtHeader);
    message->addWidget(txtMessage);
    message->addWidget(partsArea);
    message->setStretchFactor(1, 4);
    auto *sides = new QSplitter(Qt::Vertical, this);
    sides->addWidget(lstMessages);
    sides->addWidget(message);
    sides->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(commands);
    layout->addWidget(sides, 1);
    layout->addWidget(lblStatus);
    resize(900, 680);
    lstMessages->header()->resizeSection(MarkColumn, 70);
    lstMessages->header()->resizeSection(FromColumn, 230);
    lstMessages->header()->resizeSection(SubjectColumn, 330);
    lstMessages->header()->resizeSection(DateColumn, 140);
}

void MailReader::connectControls()
{
    connect(cmdGetMail, &QPushButton::clicked, this, &MailReader::getMailClicked);
    connect(cmdStop, &QPushButton::clicked, this, &MailReader::stopClicked);
    connect(cmdDelete, &QPushButton::clicked, this, &MailReader::deleteClicked);
    connect(cmdShowPartner, &QPushButton::clicked, this, &MailReader::showPartnerClicked);
    connect(cmdSavePart, &QPushButton::clicked, this, &MailReader::savePartClicked);
    connect(chkLeaveCopy, &QCheckBox::toggled, this, &MailReader::leaveCopyToggled);
    connect(lstMessages, &QTreeWidget::itemSelectionChanged, this, &MailReader::messageSelected);
    connect(lstParts, &QTreeWidget::itemSelectionChanged, this, &MailReader::updateButtons);
    connect(m_fetch, &MailFetch::delivered, this, &MailReader::delivered);
    connect(m_fetch, &MailFetch::progress, this, &MailReader::fetchProgress);
    connect(m_fetch, &MailFetch::finished, this, &MailReader::fetchFinished);
}

bool MailReader::isFetching() const
{
    return m_fetch->isRunning();
}

void MailReader::rebuildList()
{
    m_partners = PartnerAddresses::read(runState().databasePath);
    m_entries.clear();
    lstMessages->clear();
    clearMessage();
    for (const MailboxEntry &entry : readMailbox(m_maildir, *m_fetched, m_partners))
        addRow(entry);
    updateButtons();
}

void MailReader::addRow(const MailboxEntry &entry)
{
    m_entries.append(entry);
    auto *item = new QTreeWidgetItem(lstMessages);
    item->setText(MarkColumn, markText(entry));
    item->setToolTip(MarkColumn, markTip(entry));
    if (entry.tooLarge) {
        item->setText(FromColumn, QStringLiteral("(on the server)"));
        item->setText(SubjectColumn, QStringLiteral("Not fetched: larger than 32 MiB"));
    } else {
        item->setText(FromColumn, senderText(entry.header));
        item->setText(SubjectColumn, entry.header.subject);
        if (entry.header.date.isValid())
            item->setText(DateColumn,
                          QLocale().toString(entry.header.date.toLocalTime(), QLocale::ShortFormat));
    }
    item->setText(SizeColumn, QLocale().formattedDataSize(entry.size));
    item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    QFont font = lstMessages->font();
    font.setBold(!entry.seen && !entry.tooLarge);
    for (int column = 0; column <= SizeColumn; ++column)
        item->setFont(column, font);
}

void MailReader::clearMessage()
{
    m_shownRaw.clear();
    txtHeader->clear();
    txtMessage->clear();
    lstParts->clear();
}

void MailReader::messageSelected()
{
    const QList<QTreeWidgetItem *> selected = lstMessages->selectedItems();
    clearMessage();
    if (!selected.isEmpty())
        showRow(lstMessages->indexOfTopLevelItem(selected.first()));
    updateButtons();
}

void MailReader::showRow(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    MailboxEntry &entry = m_entries[row];
    if (entry.tooLarge) {
        txtMessage->setPlainText(QStringLiteral("This message is larger than 32 MiB (%1) and was left on the "
                                                "server. Read it with the webmail of your provider.")
                                     .arg(QLocale().formattedDataSize(entry.size)));
        return;
    }
    m_shownRaw = readMessageFile(m_maildir.path(entry.entry));
    const MailMessage message = readMailMessage(m_shownRaw);
    txtHeader->setPlainText(message.header);
    txtMessage->setPlainText(message.malformed ? QStringLiteral("This message cannot be read as mail; it is "
                                                                "shown as it was received.\n\n")
                                     + message.text
                                               : message.text);
    for (const MailPart &part : message.parts) {
        auto *item = new QTreeWidgetItem(lstParts);
        item->setText(
            0, part.name.isEmpty() ? QStringLiteral("(no name)") : displayableText(part.name).simplified());
        item->setText(1, part.type);
        item->setText(2, QLocale().formattedDataSize(part.size));
    }
    if (!entry.seen) {
        entry.entry = m_maildir.markSeen(entry.entry);
        entry.seen = Maildir::isSeen(entry.entry);
        QTreeWidgetItem *item = lstMessages->topLevelItem(row);
        QFont font = lstMessages->font();
        for (int column = 0; column <= SizeColumn; ++column)
            item->setFont(column, font);
    }
}

void MailReader::updateButtons()
{
    const int row = lstMessages->currentItem() && !lstMessages->selectedItems().isEmpty()
        ? lstMessages->indexOfTopLevelItem(lstMessages->currentItem())
        : -1;
    const bool selected = row >= 0 && row < m_entries.size();
    const bool fetching = isFetching();
    cmdGetMail->setEnabled(!fetching);
    cmdStop->setEnabled(fetching);
    cmdDelete->setEnabled(selected);
    cmdShowPartner->setEnabled(selected && !m_entries.at(row).mark.partners.isEmpty()
                               && !m_host->runInProgress());
    cmdSavePart->setEnabled(!m_shownRaw.isEmpty() && !lstParts->selectedItems().isEmpty());
}

// The main window's run can start and end while the reader is open: the partner
// button follows it whenever the reader comes to the front.
void MailReader::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        updateButtons();
    QWidget::changeEvent(event);
}

void MailReader::closeEvent(QCloseEvent *event)
{
    // A session under way ends with the window: it deletes nothing then.
    m_fetch->stop();
    event->accept();
}

bool MailReader::startSession(bool fetchNew)
{
    const AppSettings &settings = appSettings();
    MailFetch::Request request;
    QString reason;
    if (!popAccountFor(settings.popHost, settings.popUserName, settings.popPassword, &request.account,
                       &reason)) {
        notice(this, reason, QMessageBox::Warning);
        return false;
    }
    request.mailFolder = m_maildir.folder();
    request.fetchNew = fetchNew;
    request.leaveCopyOnServer = chkLeaveCopy->isChecked();
    m_partners = PartnerAddresses::read(runState().databasePath);
    if (!m_fetch->start(request))
        return false;
    m_fetchingNew = fetchNew;
    ProgressBar1->setRange(0, 0);
    lblStatus->setText(QStringLiteral("Connecting to %1....").arg(request.account.host));
    updateButtons();
    return true;
}

void MailReader::getMailClicked()
{
    startSession(true);
}

void MailReader::stopClicked()
{
    m_fetch->stop();
    lblStatus->setText(QStringLiteral("Stopping...."));
}

void MailReader::fetchProgress(int done, int total)
{
    ProgressBar1->setRange(0, std::max(total, 1));
    ProgressBar1->setValue(total == 0 ? 1 : done);
    lblStatus->setText(
        total == 0
            ? QStringLiteral("No new messages.")
            : QStringLiteral("Fetching message %1 of %2....").arg(std::min(done + 1, total)).arg(total));
}

void MailReader::delivered(const QString &entry)
{
    const MailboxEntry row = readMailboxEntry(m_maildir, entry, m_partners);
    addRow(row);
    recordEvents(row);
}

void MailReader::recordEvents(const MailboxEntry &entry)
{
    if (entry.mark.mark == MailMark::None)
        return;
    QList<MailEvents::Event> events;
    const QString kind
        = QLatin1String(entry.mark.mark == MailMark::Reply ? MailEvents::reply : MailEvents::bounce);
    for (qint64 partner : entry.mark.partners)
        events.append({partner, entry.mark.address, now(), kind, Maildir::baseName(entry.entry)});
    QString error;
    if (!MailEvents::record(runState().databasePath, events, &error))
        lblStatus->setText(QStringLiteral("The mark could not be stored: %1").arg(error));
}

void MailReader::fetchFinished(bool ok, const QString &message, int fetched, int tooLarge)
{
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(ok ? 1 : 0);
    // The fetched messages are in the list already; rows of messages left on the
    // server come and go with a session.
    if (tooLarge > 0 || !m_fetchingNew)
        rebuildList();
    updateButtons();
    if (!ok) {
        lblStatus->setText(message);
        if (message != QLatin1String("Stopped."))
            notice(this, message, QMessageBox::Warning);
        return;
    }
    QString text = !m_fetchingNew ? QStringLiteral("The server has deleted the messages.")
        : fetched == 0            ? QStringLiteral("No new messages.")
        : fetched == 1            ? QStringLiteral("1 new message.")
                                  : QStringLiteral("%1 new messages.").arg(fetched);
    if (tooLarge > 0)
        text += QStringLiteral(" %1 larger than 32 MiB left on the server.").arg(tooLarge);
    lblStatus->setText(text);
}

void MailReader::deleteClicked()
{
    QTreeWidgetItem *item = lstMessages->currentItem();
    const int row = item ? lstMessages->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= m_entries.size())
        return;
    const MailboxEntry entry = m_entries.at(row);
    const QByteArray uidl
        = entry.tooLarge ? entry.uidl : m_fetched->uidlOfFile(Maildir::baseName(entry.entry));
    const bool onServer
        = !uidl.isEmpty() && m_fetched->entry(uidl).state != FetchedMessages::State::DeleteOnServer;
    bool fromServer = false;
    if (entry.tooLarge) {
        fromServer
            = confirm(this, QStringLiteral("Delete this message from the server? It was never fetched."));
        if (!fromServer)
            return;
    } else if (onServer) {
        const QMessageBox::StandardButton answer = dialogs().message(
            this, QMessageBox::Question,
            QStringLiteral(
                "Delete this message from the server too?\n\nYes deletes it here and on the server, "
                "No deletes it here only."),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        fromServer = answer == QMessageBox::Yes;
    } else if (!confirm(this, QStringLiteral("Delete this message?"))) {
        return;
    }
    if (!entry.tooLarge && !m_maildir.remove(entry.entry)) {
        notice(this, QStringLiteral("The message could not be deleted from %1.").arg(m_maildir.folder()),
               QMessageBox::Warning);
        return;
    }
    if (fromServer && m_fetched->requestServerDelete(uidl)) {
        if (isFetching())
            lblStatus->setText(QStringLiteral("The message is deleted on the server at the next Get mail."));
        else
            startSession(false);
    }
    m_entries.removeAt(row);
    delete item;
    updateButtons();
}

void MailReader::showPartnerClicked()
{
    QTreeWidgetItem *item = lstMessages->currentItem();
    const int row = item ? lstMessages->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= m_entries.size() || m_entries.at(row).mark.partners.isEmpty()
        || m_host->runInProgress()) {
        updateButtons();
        return;
    }
    m_host->showPartner(m_entries.at(row).mark.partners.constFirst());
}

void MailReader::savePartClicked()
{
    QTreeWidgetItem *item = lstParts->currentItem();
    const int index = item ? lstParts->indexOfTopLevelItem(item) : -1;
    const MailMessage message = readMailMessage(m_shownRaw);
    if (index < 0 || index >= message.parts.size())
        return;
    const QString offered = offeredPartName(message.parts.at(index).name, index);
    const QString target = dialogs().saveFileName(this, QStringLiteral("Save part as"), offered, QString());
    if (target.isEmpty())
        return;
    QSaveFile file(target);
    const QByteArray content = mailPartContent(m_shownRaw, index);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        notice(this, QStringLiteral("The part could not be saved as %1: %2").arg(target, file.errorString()),
               QMessageBox::Warning);
        return;
    }
    lblStatus->setText(QStringLiteral("Saved as %1.").arg(target));
}

void MailReader::leaveCopyToggled(bool checked)
{
    ReaderSettings settings;
    settings.leaveCopyOnServer = checked;
    if (!saveReaderSettings(m_maildir.folder(), settings))
        lblStatus->setText(QStringLiteral("The choice could not be kept in %1.").arg(m_maildir.folder()));
}
