#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The partner editor's search: which column a search field text names, and the query
// that selects the partners whose column contains the search text.
namespace PartnerSearch {

// The choices of the search field list, in the order shown.
QStringList fieldChoices();

// The column of links that fieldText names: "Link" (exactly) is page, "EMail", "Name"
// and "Code" their columns, any other text a column whose name equals it without
// regard to case. Empty when the text names no column: such a text never reaches SQL.
QString column(const QString &fieldText, const QStringList &tableColumns);

// The record source for a search of column (one of the table's own names) and the
// value bound to its one placeholder: the search text between two asterisks, so that
// wildcards typed by the user keep their meaning.
QString query(const QString &column);
QVariantList values(const QString &searchText);

// The message for a field text that names no column.
QString unknownFieldMessage(const QString &fieldText);

// "&Edit field": the partners whose page equals the one bound value.
QString samePageQuery();

}
