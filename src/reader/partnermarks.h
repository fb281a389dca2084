#pragma once

#include "reader/bounce.h"
#include "reader/mailmessage.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The partners by e-mail address: letter case and display names ignored. A partner's
// e-mail field may hold several addresses ("a@x.org; Bo <b@y.org>"), as the
// notification sends to each.
class PartnerAddresses
{
public:
    static PartnerAddresses read(const QString &databasePath);
    void add(qint64 partner, const QString &emailField);
    QList<qint64> partnersOf(const QString &address) const;

private:
    QHash<QString, QList<qint64>> m_partners;
};

QStringList addressesOfField(const QString &emailField);

enum class MailMark { None, Reply, Bounce };

struct PartnerMark
{
    MailMark mark = MailMark::None;
    QString address;        // the partner's address the message was tied by
    QList<qint64> partners; // every partner with that address
};

// A bounced notification of ours for a partner's address, else a message from a
// partner's address, else nothing.
PartnerMark markFor(const MailMessage &header, const BounceReport &bounce, const PartnerAddresses &partners);
