#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whether a received message reports a failed delivery, and of which addresses.
//
// A delivery status notification (multipart/report; report-type=delivery-status)
// is read by its fields: every recipient whose Action is "failed" (or, without an
// Action, whose Status is 5.x.x) failed, under its Final-Recipient and its
// Original-Recipient. Delays and successful deliveries are no bounce.
//
// The common non-standard forms (qmail's "failure notice", Exim's list of failed
// addresses, mailers that put the original below a line of their own) are
// recognised as mail filters do, by a score of weaker signs: an empty return path,
// a mailer-daemon or postmaster sender, a bounce subject, an attached or quoted
// original, an X-Failed-Recipients field. The failed address is then the one the
// text names.
//
// Where the original's Message-ID comes back (attached, as headers, or quoted), it
// tells whether the failed message was one of ours.
struct BounceReport
{
    bool isBounce = false;
    bool deliveryStatus = false; // the standard form
    QStringList failedAddresses; // as written; compare with letter case ignored
    QString status;              // of the first failed recipient, when given
    QString diagnostic;
    QString originalMessageId; // without angle brackets; empty when not returned
    int score = 0;             // the non-standard form's signs

    // A notification of ours: its Message-ID's left part ends in "_Quillox", or the
    // original's Message-ID did not come back.
    bool couldBeOurs() const;
};

BounceReport recogniseBounce(const QByteArray &raw);

// From the header fields alone: whether the message may be a bounce at all, so that
// only those are read whole when the list is built.
bool mayBeBounce(const QByteArray &head);
