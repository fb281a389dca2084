#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The table mail_events of the link database: the replies and bounced notifications
// that the mail reader tied to a partner, one row for each partner and message. The
// rows of a partner go with the partner. A links.mdb made before the table gets it with
// the other added tables (store/addedtables.h).
namespace MailEvents {

inline constexpr const char *reply = "reply";
inline constexpr const char *bounce = "bounce";

struct Event
{
    qint64 partner = -1;  // the partner's rowid in links
    QString email;        // the address the message tied to the partner
    QDateTime receivedAt; // when the reader fetched the message
    QString kind;         // reply or bounce
    QString file;         // the message's Maildir name
};

// Stores the events in one transaction; an event already stored (the same partner,
// kind and file) is not stored twice. False with the store's reason when it refused.
bool record(const QString &databasePath, const QList<Event> &events, QString *error);

// The partner's newest event; none when there is none or the file has no such table.
std::optional<Event> latestFor(const QString &databasePath, qint64 partner);

}
