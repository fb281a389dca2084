/*
 * Ties a received message to partners by e-mail address. The addresses in each links row are split
 * out and filed under a trimmed, case-folded key, and a lookup builds the same key, so both sides
 * agree. A bounce is then looked up by its failed addresses, other mail by its sender.
 */
#include "reader/partnermarks.h"

#include "store/linkdatabase.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

namespace {

QString key(const QString &address)
{
    return address.trimmed().toCaseFolded();
}

}

QStringList addressesOfField(const QString &emailField)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList out;
    for (const QString &item : emailField.split(separators, Qt::SkipEmptyParts)) {
        QString address = item.trimmed();
        const qsizetype open = address.lastIndexOf(QLatin1Char('<'));
        const qsizetype close = address.lastIndexOf(QLatin1Char('>'));
        if (open >= 0 && close > open)
            address = address.mid(open + 1, close - open - 1).trimmed();
        if (address.contains(QLatin1Char('@')))
            out.append(address);
    }
    return out;
}

PartnerAddresses PartnerAddresses::read(const QString &databasePath)
{
    PartnerAddresses out;
    QSqlDatabase db = LinkDatabase::connection(databasePath);
    // Without an open database the set stays empty, and no message gets a mark.
    if (!db.isOpen())
        return out;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select rowid, email from links where email is not null")))
        return out;
    while (query.next())
        out.add(query.value(0).toLongLong(), query.value(1).toString());
    return out;
}

void PartnerAddresses::add(qint64 partner, const QString &emailField)
{
    for (const QString &address : addressesOfField(emailField)) {
        QList<qint64> &rows = m_partners[key(address)];
        // An address repeated in one field must not list its partner twice.
        if (!rows.contains(partner))
            rows.append(partner);
    }
}

QList<qint64> PartnerAddresses::partnersOf(const QString &address) const
{
    return m_partners.value(key(address));
}

PartnerMark markFor(const MailMessage &header, const BounceReport &bounce, const PartnerAddresses &partners)
{
    if (bounce.isBounce) {
        // A bounce is never a reply, whoever sent it; it is a partner's only when the
        // failed message could have been our notification.
        if (!bounce.couldBeOurs())
            return {};
        PartnerMark mark;
        for (const QString &address : bounce.failedAddresses) {
            for (qint64 row : partners.partnersOf(address)) {
                // The first failed address that has a partner names the mark; later ones only add
                // rows. With rows 3 and 5, then 5 and 8, the partners are 3, 5, 8.
                if (mark.address.isEmpty())
                    mark = {MailMark::Bounce, address, {}};
                if (!mark.partners.contains(row))
                    mark.partners.append(row);
            }
        }
        return mark;
    }
    const QList<qint64> rows = partners.partnersOf(header.fromAddress);
    if (rows.isEmpty())
        return {};
    return {MailMark::Reply, header.fromAddress, rows};
}
