/*
 * Turns a page's bytes into flat lists of elements, comments and text runs, then answers questions
 * about them by index. HtmlDocument::parse() checks the size and hands the document to a
 * short-lived HtmlSaxBuilder, whose handlers libxml2 calls as it reads. The handlers share a stack
 * of open elements and the offset where the previous event ended, which ties each event to its
 * place in the bytes. Lookups afterwards rely on two properties of the lists: elements stand in
 * order of their start offsets, and a parent's index is lower than its children's.
 */
#include "fetch/htmldocument.h"

#include <QElapsedTimer>

#include <algorithm>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <mutex>

namespace {

// The parser's tables are set up once, before any thread parses.
void initParserOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// The clock is read every so many events: reading it costs more than an event.
constexpr int eventsPerClockCheck = 64;

bool startsWithName(const QByteArray &bytes, qsizetype at, const QByteArray &name)
{
    if (at + name.size() > bytes.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (QChar::toLower(uchar(bytes.at(at + i))) != uchar(name.at(i)))
            return false;
    }
    // The character after the name must not continue it, so "<b" is not found in "<body" or
    // "<br>".
    const qsizetype after = at + name.size();
    if (after >= bytes.size())
        return true;
    const char c = bytes.at(after);
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
             || c == '_' || c == ':');
}

} // namespace

// Builds the document from the parser's events. The parser reports an element when
// its start tag has been read up to its ">", a comment at its "-->", text and an end
// when they are over: the offsets are taken from where the parser stands then.
class HtmlSaxBuilder
{
public:
    HtmlSaxBuilder(HtmlDocument &document, const QByteArray &bytes, const HtmlDocument::Limits &limits,
                   HtmlDocument::Text text)
        : m_document(document)
        , m_bytes(bytes)
        , m_limits(limits)
        , m_keepText(text == HtmlDocument::Text::Kept)
    {
        m_clock.start();
    }

    void run()
    {
        htmlParserCtxtPtr context = htmlCreateMemoryParserCtxt(m_bytes.constData(), int(m_bytes.size()));
        if (!context)
            return;
        m_context = context;
        htmlSAXHandler handler{};
        handler.startElement = &HtmlSaxBuilder::onStart;
        handler.endElement = &HtmlSaxBuilder::onEnd;
        handler.characters = &HtmlSaxBuilder::onText;
        // White space and raw content such as a script's arrive through callbacks of their own.
        // Sending them to onText too moves m_lastEnd past them, so a "<b" inside a script is not
        // taken for a later tag.
        handler.ignorableWhitespace = &HtmlSaxBuilder::onText;
        handler.cdataBlock = &HtmlSaxBuilder::onText;
        handler.comment = &HtmlSaxBuilder::onComment;
        *context->sax = handler;
        context->userData = this;
        // The bytes are UTF-8 whatever the page declares, so the parser's offsets are
        // offsets into them; no depth limit of its own, ours applies.
        xmlSwitchEncoding(context, XML_CHAR_ENCODING_UTF8);
        htmlCtxtUseOptions(context,
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET
                               | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
        htmlParseDocument(context);
        htmlFreeParserCtxt(context);
        m_context = nullptr;
        // Elements the parser never closed end with the page.
        for (int open : m_open)
            m_document.m_elements[size_t(open)].end = m_bytes.size();
    }

private:
    static HtmlSaxBuilder *self(void *user) { return static_cast<HtmlSaxBuilder *>(user); }

    qsizetype position() const
    {
        const xmlParserInputPtr input = m_context->input;
        // consumed counts the bytes the parser has already dropped from its buffer, and cur - base
        // those read in the current one; together they give the offset in the page. The clamp
        // keeps it a usable index into m_bytes.
        return qBound(qsizetype(0), qsizetype(input->consumed + (input->cur - input->base)), m_bytes.size());
    }

    void stop(HtmlDocument::Outcome outcome)
    {
        // The outcome is set along with the stop because the handlers test it through stopped():
        // an event that still arrives changes nothing, and parse() knows to discard what was
        // collected.
        m_document.m_outcome = outcome;
        xmlStopParser(m_context);
    }

    bool stopped() const { return m_document.m_outcome != HtmlDocument::Outcome::Parsed; }

    void tick()
    {
        // Only start tags and text count as events here, so a page with fewer than 64 of them
        // never reads the clock. The handler that called tick() still finishes its event; parse()
        // clears the result.
        if (++m_events % eventsPerClockCheck == 0 && m_clock.hasExpired(m_limits.maxMilliseconds))
            stop(HtmlDocument::Outcome::TooSlow);
    }

    // The "<name" of a start tag that ends before limit, searched from the end of the
    // previous event; -1 for an element the parser implied.
    qsizetype tagStart(const QByteArray &name, qsizetype limit) const
    {
        qsizetype at = m_bytes.indexOf('<', m_lastEnd);
        while (at >= 0 && at < limit) {
            // A "<" that belongs to something else, as in "a < b", fails the name test and the
            // search goes on.
            if (startsWithName(m_bytes, at + 1, name))
                return at;
            at = m_bytes.indexOf('<', at + 1);
        }
        return -1;
    }

    static void onStart(void *user, const xmlChar *name, const xmlChar **attributes)
    {
        HtmlSaxBuilder *b = self(user);
        if (b->stopped())
            return;
        b->tick();
        // The new element is not on the stack yet: with a limit of 1000, the element that would be
        // the 1001st open at once stops the parse. Elements the parser implied count as well.
        if (int(b->m_open.size()) >= b->m_limits.maxDepth) {
            b->stop(HtmlDocument::Outcome::TooDeep);
            return;
        }
        HtmlDocument::Element element;
        element.name = QByteArray(reinterpret_cast<const char *>(name)).toLower();
        for (const xmlChar **a = attributes; a && a[0]; a += 2) {
            // An attribute without a value gets an empty array that is not null, so attribute()
            // returns null only when the attribute is missing.
            const QByteArray value = a[1] ? QByteArray(reinterpret_cast<const char *>(a[1])) : QByteArray("");
            element.attributes.append({QByteArray(reinterpret_cast<const char *>(a[0])).toLower(), value});
        }
        const qsizetype at = b->position();
        const qsizetype begin = b->tagStart(element.name, at + 1);
        if (begin < 0) {
            // An implied element has no tag in the bytes: it gets an empty span where the last
            // event ended, which keeps the start offsets in ascending order for elementAt().
            element.tagBegin = element.tagEnd = b->m_lastEnd;
        } else {
            element.tagBegin = begin;
            // The search starts where the parser stands, past the attributes, because a quoted
            // value may hold a ">". In <a title="x>y"> the parser stands at 14 and tagEnd becomes
            // 15; a search from the "<" would stop at 11, inside the value.
            const qsizetype close = b->m_bytes.indexOf('>', at);
            element.tagEnd = close < 0 ? b->m_bytes.size() : close + 1;
            b->m_lastEnd = element.tagEnd;
        }
        element.end = b->m_bytes.size();
        element.parent = b->m_open.empty() ? -1 : b->m_open.back();
        b->m_document.m_elements.push_back(std::move(element));
        b->m_open.push_back(int(b->m_document.m_elements.size()) - 1);
    }

    static void onEnd(void *user, const xmlChar *)
    {
        HtmlSaxBuilder *b = self(user);
        if (b->stopped() || b->m_open.empty())
            return;
        // The name in the event is not needed: the innermost open element is the one that ends.
        // The stack holds indexes, not pointers, since m_elements may move its storage as it
        // grows.
        HtmlDocument::Element &element = b->m_document.m_elements[size_t(b->m_open.back())];
        b->m_open.pop_back();
        // An element never ends before its own start tag does, even if the parser still stands
        // ahead of the ">".
        element.end = std::max(b->position(), element.tagEnd);
        b->m_lastEnd = std::max(b->m_lastEnd, std::min(element.end, b->position()));
    }

    static void onText(void *user, const xmlChar *text, int length)
    {
        HtmlSaxBuilder *b = self(user);
        if (b->stopped())
            return;
        b->tick();
        // This comes before the check for kept text, so the offsets are the same whether the text
        // is kept or dropped.
        b->m_lastEnd = std::max(b->m_lastEnd, b->position());
        if (b->m_keepText)
            b->keepText(reinterpret_cast<const char *>(text), length);
    }

    // Text that follows text in the same place joins its run: the parser hands over
    // long texts in pieces.
    void keepText(const char *utf8, int length)
    {
        if (length <= 0)
            return;
        const int element = m_open.empty() ? -1 : m_open.back();
        const int before = int(m_document.m_elements.size());
        const qsizetype begin = m_document.m_text.size();
        m_document.m_text += QString::fromUtf8(utf8, length);
        std::vector<HtmlDocument::TextRun> &runs = m_document.m_runs;
        // The element count must match too: in "x<br>y" both texts have the same holder, but br
        // began between them, so they stay two runs and the text writer can put the line break in
        // the middle. Pieces "ab" and "cd" with nothing between them become one run of length 4.
        if (!runs.empty() && runs.back().element == element && runs.back().elementsBefore == before
            && runs.back().begin + runs.back().length == begin) {
            runs.back().length = m_document.m_text.size() - runs.back().begin;
            return;
        }
        runs.push_back({element, before, begin, m_document.m_text.size() - begin});
    }

    // The parser stands at the comment's "-->" (or at the end of the page).
    static void onComment(void *user, const xmlChar *)
    {
        HtmlSaxBuilder *b = self(user);
        if (b->stopped())
            return;
        const qsizetype at = b->position();
        qsizetype begin = b->m_bytes.indexOf("<!--", b->m_lastEnd);
        if (begin < 0 || begin > at)
            begin = std::max(qsizetype(0), b->m_bytes.lastIndexOf("<!--", at));
        // A ">" within the comment lies before the parser's position and is passed over: for "<!--
        // a>b -->" the position is 9 and the span runs from 0 to 12.
        const qsizetype close = b->m_bytes.indexOf('>', at);
        const qsizetype end = close < 0 ? b->m_bytes.size() : close + 1;
        b->m_document.m_comments.push_back({begin, end});
        b->m_lastEnd = std::max(b->m_lastEnd, end);
    }

    HtmlDocument &m_document;
    // A reference to the caller's bytes, which must outlive the builder.
    const QByteArray &m_bytes;
    HtmlDocument::Limits m_limits;
    bool m_keepText;
    htmlParserCtxtPtr m_context = nullptr;
    std::vector<int> m_open;
    // Where the search for the next tag or comment begins; it never moves back.
    qsizetype m_lastEnd = 0;
    int m_events = 0;
    QElapsedTimer m_clock;
};

QByteArray HtmlDocument::Element::attribute(const QByteArray &name) const
{
    for (const auto &[key, value] : attributes) {
        // The comparison is exact and onStart stored the names in lower case, so name must be
        // given in lower case.
        if (key == name)
            return value;
    }
    return {};
}

bool HtmlDocument::Element::hasAttribute(const QByteArray &name) const
{
    return std::any_of(attributes.begin(), attributes.end(),
                       [&name](const auto &attribute) { return attribute.first == name; });
}

HtmlDocument HtmlDocument::parse(const QByteArray &utf8)
{
    return parse(utf8, Limits{});
}

HtmlDocument HtmlDocument::parse(const QByteArray &utf8, const Limits &limits, Text text)
{
    HtmlDocument document;
    if (utf8.size() > limits.maxBytes) {
        document.m_outcome = Outcome::TooLarge;
        return document;
    }
    // An empty page counts as parsed and simply has no elements.
    if (utf8.isEmpty())
        return document;
    initParserOnce();
    HtmlSaxBuilder(document, utf8, limits, text).run();
    if (!document.isParsed()) {
        // A stopped parse leaves half a page behind. Clearing it means callers see either the
        // whole page or nothing but the outcome.
        document.m_elements.clear();
        document.m_comments.clear();
        document.m_runs.clear();
        document.m_text.clear();
    }
    return document;
}

int HtmlDocument::elementAt(qsizetype offset) const
{
    // Elements are in document order and nest: the innermost holder is the last one
    // that begins at or before offset and has not ended there, found by walking up
    // from the last element that begins at or before it.
    const auto after = std::upper_bound(m_elements.begin(), m_elements.end(), offset,
                                        [](qsizetype at, const Element &e) { return at < e.tagBegin; });
    // In "<p>a<b>c</b>d</p>" the "d" is at 12: the last element to begin before it is b, which
    // ended at 12, so the walk moves on to its parent p, which ends at 17.
    int index = int(after - m_elements.begin()) - 1;
    while (index >= 0) {
        const Element &e = m_elements[size_t(index)];
        if (offset < e.end || offset < e.tagEnd)
            return index;
        index = e.parent;
    }
    return -1;
}

const HtmlDocument::Span *HtmlDocument::commentAt(qsizetype offset) const
{
    const auto after = std::upper_bound(m_comments.begin(), m_comments.end(), offset,
                                        [](qsizetype at, const Span &s) { return at < s.begin; });
    if (after == m_comments.begin())
        return nullptr;
    // Only the last comment that begins at or before offset can hold it. The pointer leads into
    // m_comments and is valid only as long as the document is.
    const Span &span = *(after - 1);
    return offset < span.end ? &span : nullptr;
}

QList<int> HtmlDocument::lineage(int element) const
{
    QList<int> chain;
    // An index out of range gives an empty chain. The walk ends because each parent's index is
    // lower than its child's.
    for (int at = element; at >= 0 && at < int(m_elements.size()); at = m_elements[size_t(at)].parent)
        chain.append(at);
    return chain;
}

int HtmlDocument::closest(int element, const QByteArray &name) const
{
    for (int at : lineage(element)) {
        if (m_elements[size_t(at)].name == name)
            return at;
    }
    return -1;
}

QList<int> HtmlDocument::elementsNamed(const QByteArray &name) const
{
    QList<int> found;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i].name == name)
            found.append(int(i));
    }
    return found;
}

QUrl HtmlDocument::baseUrl(const QUrl &pageUrl) const
{
    for (int base : elementsNamed("base")) {
        const QByteArray href = m_elements[size_t(base)].attribute("href").trimmed();
        // The first base with an address that is not blank decides. It may itself be relative:
        // "/shop/" is resolved against the page, and a link "a.html" then leads to "/shop/a.html".
        if (!href.isEmpty())
            return pageUrl.resolved(QUrl::fromEncoded(href));
    }
    return pageUrl;
}

QList<HtmlDocument::Link> HtmlDocument::links(const QUrl &pageUrl, LinkSources sources) const
{
    const QUrl base = baseUrl(pageUrl);
    const bool frames = sources == LinkSources::AnchorsAndFrames;
    QList<Link> found;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        const Element &e = m_elements[i];
        QByteArray attribute;
        if (e.name == "a" || e.name == "area")
            attribute = "href";
        else if (frames && (e.name == "frame" || e.name == "iframe"))
            attribute = "src";
        // An anchor without href is no link, but one with an empty href is: hasAttribute() tells
        // them apart where the value alone would not.
        if (attribute.isEmpty() || !e.hasAttribute(attribute))
            continue;
        const QByteArray href = e.attribute(attribute).trimmed();
        found.append({int(i), href, base.resolved(QUrl(QString::fromUtf8(href)))});
    }
    return found;
}

bool hasToken(const QByteArray &list, const QByteArray &token)
{
    const QByteArray wanted = token.toLower();
    // simplified() turns each run of white space into one blank, so tabs and line breaks separate
    // tokens too. Whole tokens are compared: "nofollow" is found in "UGC NoFollow" but not in
    // "nofollowed".
    for (const QByteArray &part : list.toLower().simplified().split(' ')) {
        if (part == wanted)
            return true;
    }
    return false;
}
