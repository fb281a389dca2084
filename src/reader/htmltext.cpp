#include "reader/htmltext.h"

#include "fetch/htmldocument.h"

namespace {

// A mail is shown whole whatever its size or nesting; the time limit only keeps a
// hostile message from holding the window for long.
constexpr int maxParseMilliseconds = 5000;

QString attribute(const HtmlDocument::Element &element, const char *name)
{
    return QString::fromUtf8(element.attribute(name)).trimmed();
}

// What a reader of a mail wants to see beside the text: where a link leads, a
// picture's alternative text, list items and rules.
QString decoration(const HtmlDocument::Element &element, bool atEnd)
{
    if (atEnd) {
        if (element.name != "a")
            return {};
        const QString href = attribute(element, "href");
        if (href.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
            || href.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            return QStringLiteral(" <%1>").arg(href);
        return {};
    }
    if (element.name == "img") {
        const QString alt = attribute(element, "alt");
        return alt.isEmpty() ? QString() : QStringLiteral("[%1]").arg(alt);
    }
    if (element.name == "li")
        return QStringLiteral("- ");
    if (element.name == "hr")
        return QStringLiteral("----------\n");
    return {};
}

} // namespace

QString htmlAsText(const QByteArray &utf8Html)
{
    HtmlDocument::Limits limits;
    limits.maxBytes = utf8Html.size();
    limits.maxDepth = 1 << 20;
    limits.maxMilliseconds = maxParseMilliseconds;
    const HtmlDocument document = HtmlDocument::parse(utf8Html, limits);
    if (!document.isParsed())
        return QString::fromUtf8(utf8Html);
    return document.text(decoration);
}
