#pragma once

#include "store/partnermark.h"

#include <QString>

// What the composer needs from the main window: the partner it writes to, marking
// that partner as notified, the status line, and word that the composer has closed.
// The main window implements it; the composer keeps a reference for its lifetime.
class ComposerHost
{
public:
    virtual ~ComposerHost() = default;

    // The caption of the e-mail label text4: the current partner's address.
    virtual QString partnerEmail() const = 0;
    // The text of the code box Text2, exactly as shown.
    virtual QString partnerCode() const = 0;
    // The row identity of the partner cursor's current record. The composer takes it
    // when it is filled and marks that row, even when the cursor has moved on since.
    virtual qint64 partnerRow() const = 0;
    // Stores done and datechecked in a partner's row. The composer hands it to a send
    // that may outlive the composer, so it must not reach into the composer.
    virtual PartnerMarker partnerMarker() = 0;
    // Shows a text in the main window's status line rtf.
    virtual void setStatus(const QString &text) = 0;
    // The composer has closed (by Cancel, the close box or after sending). A notify
    // prompt that opened it modally closes by itself once the composer has gone.
    virtual void composerClosed() = 0;
};
