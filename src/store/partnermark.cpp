/*
 * Builds the callback that writes a partner's status and check date through a cursor, and puts
 * status codes into words.
 */
#include "store/partnermark.h"

#include "store/cursor.h"

#include <QPointer>

PartnerMarker cursorMarker(Cursor &partners)
{
    // The QPointer turns null when the cursor is destroyed, so a late call returns false and
    // touches nothing.
    return [cursor = QPointer<Cursor>(&partners)](qint64 row, const QString &done, const QString &datechecked,
                                                  QString *error) {
        const bool ok = cursor
            && cursor->updateRow(
                row, {{QStringLiteral("done"), done}, {QStringLiteral("datechecked"), datechecked}});
        // A cursor that is gone, or that failed without giving a text, is reported as
        // noCurrentRecord.
        if (!ok && error)
            *error
                = !cursor || cursor->lastError().isEmpty() ? QString(noCurrentRecord) : cursor->lastError();
        return ok;
    };
}

QString statusCaption(const QString &done)
{
    if (done == QLatin1String("CC"))
        return QStringLiteral("Checked and Cleared links");
    if (done == QLatin1String("CM"))
        return QStringLiteral("Checked/Mail sent");
    if (done == QLatin1String("P"))
        return QStringLiteral("Pending links");
    return QStringLiteral("New link");
}
