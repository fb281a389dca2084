#include "robot/crawledpage.h"

#include "fetch/htmldocument.h"

namespace {

// Pages the transfer accepted (16 MiB at most) are read whole; only a page nested
// deeper than any real one, or one that takes the parser seconds, is left unread.
HtmlDocument::Limits crawlLimits()
{
    HtmlDocument::Limits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    limits.maxDepth = 5000;
    limits.maxMilliseconds = 3000;
    return limits;
}

bool isPlainText(const FetchDetails &details)
{
    const QByteArrayList types = details.header("Content-Type");
    return !types.isEmpty() && types.last().split(';').first().trimmed().toLower() == "text/plain";
}

// "robots" speaks to every robot; a tag naming Quillox speaks to this one.
bool isRobotsMeta(const QByteArray &name)
{
    const QByteArray lower = name.trimmed().toLower();
    return lower == "robots" || lower == "quillox";
}

// An X-Robots-Tag value may name the robot it is for: "otherbot: nofollow".
bool headerForbidsFollowing(const QByteArray &value)
{
    const qsizetype colon = value.indexOf(':');
    if (colon > 0) {
        const QByteArray agent = value.left(colon).trimmed().toLower();
        if (!agent.contains(' ') && !agent.contains(',')) {
            if (agent != "quillox")
                return false;
            return forbidsFollowing(QString::fromLatin1(value.mid(colon + 1)));
        }
    }
    return forbidsFollowing(QString::fromLatin1(value));
}

QString linkText(const HtmlDocument &document, const HtmlDocument::Link &link)
{
    const HtmlDocument::Element &element = document.elements()[size_t(link.element)];
    QString text = document.textOf(link.element);
    for (const char *attribute : {"alt", "title", "name"}) {
        if (!text.isEmpty())
            break;
        text = QString::fromUtf8(element.attribute(attribute)).simplified();
    }
    return text;
}

} // namespace

bool forbidsFollowing(const QString &directives)
{
    for (const QString &directive : directives.split(QLatin1Char(','))) {
        const QString word = directive.trimmed().toLower();
        if (word == QLatin1String("nofollow") || word == QLatin1String("none"))
            return true;
    }
    return false;
}

PageReading readPage(const QString &pageText, const QUrl &pageUrl, const FetchDetails &details)
{
    PageReading reading;
    for (const QByteArray &value : details.header("X-Robots-Tag"))
        reading.nofollow = reading.nofollow || headerForbidsFollowing(value);
    if (isPlainText(details)) {
        reading.text = pageText;
        return reading;
    }
    const HtmlDocument document = HtmlDocument::parse(pageText.toUtf8(), crawlLimits());
    if (!document.isParsed()) {
        // Unread markup still holds the words the user looks for.
        reading.text = pageText;
        return reading;
    }
    reading.title = document.title();
    reading.text = reading.title + QLatin1Char('\n') + document.text();
    for (int meta : document.elementsNamed("meta")) {
        const HtmlDocument::Element &element = document.elements()[size_t(meta)];
        if (isRobotsMeta(element.attribute("name")))
            reading.nofollow
                = reading.nofollow || forbidsFollowing(QString::fromUtf8(element.attribute("content")));
    }
    for (const HtmlDocument::Link &link :
         document.links(pageUrl, HtmlDocument::LinkSources::AnchorsAndFrames)) {
        const HtmlDocument::Element &element = document.elements()[size_t(link.element)];
        reading.links.append({linkText(document, link), QString::fromUtf8(link.href), link.target,
                              QString::fromUtf8(element.attribute("rel")).simplified()});
    }
    return reading;
}
