// The reader's commands: Get mail and Stop with the session's reports, Delete here and
// on the server, Show partner, Save part as... and the choice of leaving a copy.
#include "reader/mailreader.h"

#include "base/clock.h"
#include "base/runstate.h"
#include "store/mailevents.h"
#include "ui/dialogseam.h"
#include "settings/appsettings.h"
#include "reader/fetchedmessages.h"
#include "reader/mailfetch.h"
#include "reader/readerhost.h"
#include "reader/readersettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>

// Get mail passes true and a deletion on the server passes false; both need the account that
// popAccountFor() builds from the stored settings. False means that no session began, and then the
// progress bar, status line and buttons are left as they were.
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
    // The partners are read again for each session and before start(), because delivered() marks
    // every arriving message with this copy.
    m_partners = PartnerAddresses::read(runState().databasePath);
    if (!m_fetch->start(request))
        return false;
    // Set only once start() has accepted the request. fetchFinished() reads it to choose its
    // closing text and whether the list must be rebuilt.
    m_fetchingNew = fetchNew;
    // An empty range makes the bar show a busy state until fetchProgress() knows the total.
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
    // With a total of 0 the range must not become 0 to 0, which would show the busy state again;
    // it becomes 0 to 1 with value 1, a full bar. Otherwise done counts finished messages: 2 of 5
    // shows "Fetching message 3 of 5", and 5 of 5 stays at 5.
    ProgressBar1->setRange(0, std::max(total, 1));
    ProgressBar1->setValue(total == 0 ? 1 : done);
    lblStatus->setText(
        total == 0
            ? QStringLiteral("No new messages.")
            : QStringLiteral("Fetching message %1 of %2....").arg(std::min(done + 1, total)).arg(total));
}

void MailReader::delivered(const QString &entry)
{
    // The row is read back from the mail folder, so the list and the recorded events rest on the
    // same mark.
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
    // One event for each partner: a reply from an address that partners 4 and 9 share gives two
    // events with the same address, kind and message name.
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
    // A stopped session also arrives here with ok false. Its exact text "Stopped." keeps it to the
    // status line, while other failures open a warning as well.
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
    // Added to whichever text was chosen: with fetched 2 and tooLarge 1 the line reads "2 new
    // messages. 1 larger than 32 MiB left on the server."
    if (tooLarge > 0)
        text += QStringLiteral(" %1 larger than 32 MiB left on the server.").arg(tooLarge);
    lblStatus->setText(text);
}

// Questions come first, then the local file, then the request to the server, and the row goes
// last. Each early return therefore leaves the list and m_entries as they were.
void MailReader::deleteClicked()
{
    QTreeWidgetItem *item = lstMessages->currentItem();
    const int row = item ? lstMessages->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= m_entries.size())
        return;
    const MailboxEntry entry = m_entries.at(row);
    // A message that was too large has no file here and carries its own identifier; for the others
    // it is looked up by the file's base name. An empty result means that there is nothing to ask
    // the server for.
    const QByteArray uidl
        = entry.tooLarge ? entry.uidl : m_fetched->uidlOfFile(Maildir::baseName(entry.entry));
    // A message already marked for deletion on the server counts as local, so the question about
    // the server is not put twice.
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
    // This must come before the server request: if the file cannot be removed, the copy on the
    // server is not touched either.
    if (!entry.tooLarge && !m_maildir.remove(entry.entry)) {
        notice(this, QStringLiteral("The message could not be deleted from %1.").arg(m_maildir.folder()),
               QMessageBox::Warning);
        return;
    }
    // While a session runs no second one is started, and the status line points to the next Get
    // mail. Otherwise a session that fetches nothing new starts at once.
    if (fromServer && m_fetched->requestServerDelete(uidl)) {
        if (isFetching())
            lblStatus->setText(QStringLiteral("The message is deleted on the server at the next Get mail."));
        else
            startSession(false);
    }
    // A row number in lstMessages is also the index into m_entries, so both must lose the same
    // row. Deleting the item takes it out of the tree.
    m_entries.removeAt(row);
    delete item;
    updateButtons();
}

void MailReader::showPartnerClicked()
{
    QTreeWidgetItem *item = lstMessages->currentItem();
    const int row = item ? lstMessages->indexOfTopLevelItem(item) : -1;
    // A run may have begun since the buttons were last set, so it is checked again here. The test
    // for an empty partner list also guards constFirst() below, which needs at least one element.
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
    // The row in lstParts serves as the index into the parts of the message parsed anew from
    // m_shownRaw, so the list must keep the parser's order.
    const MailMessage message = readMailMessage(m_shownRaw);
    if (index < 0 || index >= message.parts.size())
        return;
    const QString offered = offeredPartName(message.parts.at(index).name, index);
    const QString target = dialogs().saveFileName(this, QStringLiteral("Save part as"), offered, QString());
    if (target.isEmpty())
        return;
    QSaveFile file(target);
    const QByteArray content = mailPartContent(m_shownRaw, index);
    // QSaveFile replaces the target only in commit(). A failed open, a short write or a failed
    // commit leaves an existing file of that name unchanged.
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
    // A failed save does not affect the next session, since startSession() reads the check box
    // itself.
    if (!saveReaderSettings(m_maildir.folder(), settings))
        lblStatus->setText(QStringLiteral("The choice could not be kept in %1.").arg(m_maildir.folder()));
}
