#pragma once

#include <QString>

#include <functional>

class Cursor;

// Records a verdict in one partner's row of links: its status (done) and when it was
// given (datechecked). False, with the store's reason in error, when the row could not
// be written.
using PartnerMarker
    = std::function<bool(qint64 row, const QString &done, const QString &datechecked, QString *error)>;

// A marker that writes through the cursor's database for as long as the cursor exists:
// the server may accept a notification after the window that sent it has closed.
PartnerMarker cursorMarker(Cursor &partners);

// A status code in words, as the partner editor names it: "CC" is "Checked and Cleared
// links", "CM" "Checked/Mail sent" and "P" "Pending links"; any other value, an empty
// one included, is "New link".
QString statusCaption(const QString &done);
