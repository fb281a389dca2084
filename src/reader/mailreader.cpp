// The reader window: its controls, the list rebuilt from the message folder and the
// selected message with its header, text and parts.
#include "reader/mailreader.h"

#include "base/appfolder.h"
#include "base/runstate.h"
#include "ui/windowtools.h"
#include "reader/fetchedmessages.h"
#include "reader/mailfetch.h"
#include "reader/readerhost.h"
#include "reader/readersettings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

// The window deletes itself when closed, and a QPointer then becomes null by itself, so no code
// has to reset it.
QPointer<MailReader> MailReader::s_instance;

namespace {

// The order matches the column titles given in buildWindow. SizeColumn has to stay last, because
// the loops that set fonts run up to it.
enum Column { MarkColumn, FromColumn, SubjectColumn, DateColumn, SizeColumn };

QString markText(const MailboxEntry &entry)
{
    // There is no default branch, so a compiler can warn when a new MailMark value is not handled
    // here.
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

// Gives whichever of name and address is present, and "Name <address>" when both are.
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
    // The host is used only when a window is made; one that is already open keeps the host it was
    // given first.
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
    // The record lies beside new and cur, not inside them, so Maildir::messages() does not take it
    // for a message. It is made before the MailFetch, which receives a plain pointer to it.
    m_fetched = std::make_unique<FetchedMessages>(m_maildir.folder() + QStringLiteral("/.uidl"));
    m_fetch = new MailFetch(m_fetched.get(), this);
    buildWindow();
    connectControls();
    m_maildir.create();
    m_fetched->load();
    // The signals are connected by now and the box starts unchecked, so a stored setting of true
    // already calls leaveCopyToggled here.
    chkLeaveCopy->setChecked(loadReaderSettings(m_maildir.folder()).leaveCopyOnServer);
    // The list comes after load, because the rows of messages left on the server are taken from
    // the record.
    rebuildList();
}

MailReader::~MailReader() = default;

void MailReader::buildWindow()
{
    // The ampersands set the Alt keys G, T, D, P, L and S in this window; a further caption needs
    // a letter that is still free.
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
    ProgressBar1->setTextVisible(false);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    lstMessages = listView(this, "lstMessages",
                           {QStringLiteral("Mark"), QStringLiteral("From"), QStringLiteral("Subject"),
                            QStringLiteral("Date"), QStringLiteral("Size")});
    lstMessages->setAccessibleName(QStringLiteral("Messages"));
    // Sorting must stay off: the position of an item in the list is used as its index into
    // m_entries, and a sorted view would open or delete the wrong message.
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
    // The casts give the list one element type; without them the compiler cannot deduce it from
    // buttons and a check box.
    for (QWidget *control : {static_cast<QWidget *>(cmdGetMail), static_cast<QWidget *>(cmdStop),
                             static_cast<QWidget *>(cmdDelete), static_cast<QWidget *>(cmdShowPartner),
                             static_cast<QWidget *>(chkLeaveCopy)})
        commands->addWidget(control);
    // Only the progress bar has a stretch, so it takes the width the other controls leave.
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
    // Index 1 is the message text. It takes the extra height when the window grows, since its
    // factor of 4 stands against 0 for the header and the parts.
    message->setStretchFactor(1, 4);
    message->setSizes({90, 330, 110});
    auto *sides = new QSplitter(Qt::Vertical, this);
    sides->addWidget(lstMessages);
    sides->addWidget(message);
    sides->setStretchFactor(1, 2);
    sides->setSizes({200, 530});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(commands);
    layout->addWidget(sides, 1);
    layout->addWidget(lblStatus);
    resize(900, 680);
    // The last column, Size, gets no width because a tree view stretches its last section to fill
    // the rest.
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
    // MailFetch emits these from calls queued to its own thread, which is the window's, so the
    // slots may touch the controls directly.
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
    // The addresses are read again at each rebuild, so the marks follow changes made in the
    // database meanwhile.
    m_partners = PartnerAddresses::read(runState().databasePath);
    // Entries and list items are emptied together and refilled together by addRow, which keeps row
    // numbers valid for both.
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
    // Giving the list as parent appends the item at its end, the same place the entry has just
    // taken in m_entries.
    auto *item = new QTreeWidgetItem(lstMessages);
    item->setText(MarkColumn, markText(entry));
    item->setToolTip(MarkColumn, markTip(entry));
    if (entry.tooLarge) {
        item->setText(FromColumn, QStringLiteral("(on the server)"));
        item->setText(SubjectColumn, QStringLiteral("Not fetched: larger than 32 MiB"));
    } else {
        item->setText(FromColumn, senderText(entry.header));
        item->setText(SubjectColumn, entry.header.subject);
        // The date carries the sender's offset and is shown in local time: 10:00 at +02:00 reads
        // as 08:00 on a machine set to UTC.
        if (entry.header.date.isValid())
            item->setText(DateColumn,
                          QLocale().toString(entry.header.date.toLocalTime(), QLocale::ShortFormat));
    }
    item->setText(SizeColumn, QLocale().formattedDataSize(entry.size));
    item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    QFont font = lstMessages->font();
    // Bold marks an unread message. A row for a message on the server also has seen false, so it
    // is excluded by name.
    font.setBold(!entry.seen && !entry.tooLarge);
    for (int column = 0; column <= SizeColumn; ++column)
        item->setFont(column, font);
}

void MailReader::clearMessage()
{
    // Clearing the bytes along with the views also disables saving, as updateButtons looks at
    // whether they are empty.
    m_shownRaw.clear();
    txtHeader->clear();
    txtMessage->clear();
    lstParts->clear();
}

void MailReader::messageSelected()
{
    const QList<QTreeWidgetItem *> selected = lstMessages->selectedItems();
    // The old message is removed before the new row is read, so a selection that ends, or a row
    // that shows only a notice, leaves no earlier header or parts behind.
    clearMessage();
    if (!selected.isEmpty())
        showRow(lstMessages->indexOfTopLevelItem(selected.first()));
    updateButtons();
}

void MailReader::showRow(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    // A reference, not a copy: the new file name set further down has to reach m_entries.
    MailboxEntry &entry = m_entries[row];
    if (entry.tooLarge) {
        txtMessage->setPlainText(QStringLiteral("This message is larger than 32 MiB (%1) and was left on the "
                                                "server. Read it with the webmail of your provider.")
                                     .arg(QLocale().formattedDataSize(entry.size)));
        return;
    }
    // The bytes stay in the member after this call, because saving a part needs the whole message
    // again.
    m_shownRaw = readMessageFile(m_maildir.path(entry.entry));
    const MailMessage message = readMailMessage(m_shownRaw);
    txtHeader->setPlainText(message.header);
    txtMessage->setPlainText(message.malformed ? QStringLiteral("This message cannot be read as mail; it is "
                                                                "shown as it was received.\n\n")
                                     + message.text
                                               : message.text);
    for (const MailPart &part : message.parts) {
        // The items follow the order of message.parts, so an item's position is the index that
        // mailPartContent expects.
        auto *item = new QTreeWidgetItem(lstParts);
        // Only the label is cleaned here. Line ends in a name would break the row, so they become
        // spaces.
        item->setText(
            0, part.name.isEmpty() ? QStringLiteral("(no name)") : displayableText(part.name).simplified());
        item->setText(1, part.type);
        item->setText(2, QLocale().formattedDataSize(part.size));
    }
    if (!entry.seen) {
        // Marking comes after the file was read, since it renames it: "new/17.host" becomes
        // "cur/17.host:2,S". The entry must take the new name, or the next read would look for a
        // path that is gone. If the rename fails, the name stays and seen remains false, so the
        // next selection tries again.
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
    // An item can remain current after its selection was cleared, so both are asked for. Otherwise
    // Delete would stay enabled with nothing marked in the list.
    const int row = lstMessages->currentItem() && !lstMessages->selectedItems().isEmpty()
        ? lstMessages->indexOfTopLevelItem(lstMessages->currentItem())
        : -1;
    const bool selected = row >= 0 && row < m_entries.size();
    const bool fetching = isFetching();
    cmdGetMail->setEnabled(!fetching);
    cmdStop->setEnabled(fetching);
    cmdDelete->setEnabled(selected);
    // selected is tested first because at() must not be called with a row of -1. The button also
    // needs a partner linked to the mark and no run in the main window.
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
    // The event is passed on in every case, so QWidget still handles the change itself, as it does
    // for fonts and styles.
    QWidget::changeEvent(event);
}

void MailReader::closeEvent(QCloseEvent *event)
{
    // A session under way ends with the window: it deletes nothing then.
    m_fetch->stop();
    // Accepting the event also leads to the deletion of the window, as WA_DeleteOnClose is set.
    event->accept();
}
