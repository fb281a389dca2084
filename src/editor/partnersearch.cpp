/*
 * Turns a search field's text into a column of the table and builds the SQL for it; the caller
 * passes the result of column() to query() and binds values() to its placeholder.
 */
#include "editor/partnersearch.h"

namespace PartnerSearch {

QStringList fieldChoices()
{
    return {QStringLiteral("Link"), QStringLiteral("EMail"), QStringLiteral("Name"), QStringLiteral("Code")};
}

QString column(const QString &fieldText, const QStringList &tableColumns)
{
    // Only this exact spelling is translated; "link" is looked up as a column of that name.
    const QString wanted = fieldText == QLatin1String("Link") ? QStringLiteral("page") : fieldText;
    for (const QString &name : tableColumns)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

QString query(const QString &column)
{
    QString quoted = column;
    // A column name cannot be bound as a value, so it is quoted into the text.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("Select * from [links] where quillox_like(?, \"%1\")").arg(quoted);
}

QVariantList values(const QString &searchText)
{
    return {QStringLiteral("*") + searchText + QStringLiteral("*")};
}

QString unknownFieldMessage(const QString &fieldText)
{
    return QStringLiteral("\"%1\" is not a field of the partner database.\n"
                          "Search in one of these fields: %2.")
        .arg(fieldText, fieldChoices().join(QStringLiteral(", ")));
}

QString samePageQuery()
{
    return QStringLiteral("Select * from [links] where [page] = ?");
}

}
