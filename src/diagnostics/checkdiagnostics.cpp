#include "diagnostics/checkdiagnostics.h"

#include <QStringList>

#include "diagnostics/linkwords.h"
#include "store/checkhistory.h"

CheckDiagnostics::CheckDiagnostics(QObject *parent)
    : QObject(parent)
{
}

qint64 CheckDiagnostics::record(const Check &check)
{
    CheckRecord row;
    row.partner = check.partner;
    row.page = check.page;
    row.checkedAt = stamp(check.when);
    row.outcome = QString::fromLatin1(check.outcome);
    row.httpStatus = check.fetch.httpStatus;
    row.finalUrl = check.fetch.finalUrl;
    row.redirects = check.fetch.redirects;
    row.bytes = check.fetch.bytes;
    row.milliseconds = check.fetch.milliseconds;
    if (row.outcome != QLatin1String(CheckHistory::found))
        row.flags = QString();
    return CheckHistory::add(check.databasePath, row);
}

void CheckDiagnostics::analyse(const QString &databasePath, qint64 id, LinkFacts facts,
                               std::function<void(const QStringList &words)> shown)
{
    m_analyzer.analyse(std::move(facts), [databasePath, id, shown = std::move(shown)](const QStringList &words) {
        CheckHistory::setFlags(databasePath, id, LinkWords::joined(words));
        if (shown)
            shown(words);
    });
}

QString CheckDiagnostics::stamp(const QDateTime &when)
{
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
           + QStringLiteral("%1%2:%3")
                 .arg(offset < 0 ? u'-' : u'+')
                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
