#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

// A partner page as HTML: its elements with the byte offsets of their start tags and
// of their ends, and its comments, so that a position in the page maps straight to the
// element that holds it; and its text as a reader sees it. Parsed by libxml2's HTML parser, which recovers from any
// markup in linear time; the page is taken as UTF-8. A page that is too large, nested
// too deeply or too slow to parse is not parsed at all, so no page can hold up a run.
class HtmlDocument
{
public:
    struct Limits
    {
        qsizetype maxBytes = 2 * 1024 * 1024;
        int maxDepth = 1000;
        int maxMilliseconds = 200;
    };

    enum class Outcome { Parsed, TooLarge, TooDeep, TooSlow };

    struct Element
    {
        QByteArray name;                                 // lower case
        QList<QPair<QByteArray, QByteArray>> attributes; // names lower case, values decoded
        qsizetype tagBegin = 0;                          // the "<" of the start tag
        qsizetype tagEnd = 0;                            // just after its ">"
        qsizetype end = 0; // just after the end tag, or where the element was closed
        int parent = -1;   // index in elements(); -1 for the root

        // The value of an attribute, or a null array when the element has none.
        QByteArray attribute(const QByteArray &name) const;
        bool hasAttribute(const QByteArray &name) const;
    };

    struct Span
    {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    // A link of the page: the href of an a or area element (or the src of a frame or
    // an iframe) as written, and the address it leads to, resolved against the page's
    // address and its <base href>.
    struct Link
    {
        int element = -1;
        QByteArray href;
        QUrl target;
    };
    enum class LinkSources { Anchors, AnchorsAndFrames };

    // What text() writes at an element's start (atEnd false) and at its end besides
    // the text inside it; the mail reader shows a link's address after its text.
    using TextDecoration = std::function<QString(const Element &element, bool atEnd)>;

    // Whether the page's text is kept for text(), textOf() and title(): a reader of
    // the markup alone saves a seventh of the parse without it.
    enum class Text { Kept, Dropped };

    static HtmlDocument parse(const QByteArray &utf8, const Limits &limits, Text text = Text::Kept);
    static HtmlDocument parse(const QByteArray &utf8);

    Outcome outcome() const { return m_outcome; }
    bool isParsed() const { return m_outcome == Outcome::Parsed; }

    // In document order; a parent comes before its children.
    const std::vector<Element> &elements() const { return m_elements; }
    const std::vector<Span> &comments() const { return m_comments; }

    // The innermost element whose start tag or content holds the byte at offset; -1
    // when none does.
    int elementAt(qsizetype offset) const;
    // The comment holding the byte at offset, or nullptr.
    const Span *commentAt(qsizetype offset) const;
    // The element itself, then its parent, and so on up to the root.
    QList<int> lineage(int element) const;
    // The closest element of that name among lineage(element), or -1.
    int closest(int element, const QByteArray &name) const;
    // Every element of that name, in document order.
    QList<int> elementsNamed(const QByteArray &name) const;

    // The page's links in document order, resolved against pageUrl.
    QList<Link> links(const QUrl &pageUrl, LinkSources sources = LinkSources::Anchors) const;
    // The address that relative links of the page are resolved against.
    QUrl baseUrl(const QUrl &pageUrl) const;

    // The text of the page as a browser shows it (empty when parsed with Text::Dropped):
    // tags removed, entities decoded, the head, scripts, styles and what else shows no
    // text dropped; white space runs are one blank (pre keeps its own), a block starts
    // on a line of its own, <br> ends a line, table cells stand apart.
    QString text(const TextDecoration &decorate = {}) const;
    // The text inside one element (a link's words), white space runs as one blank,
    // trimmed.
    QString textOf(int element) const;
    // The text of the page's first title element, or an empty text.
    QString title() const;

private:
    friend class HtmlSaxBuilder;
    friend class HtmlTextWriter;

    // A piece of text as the parser decoded it: the element that holds it (-1: none),
    // how many elements began before it, which places it among that element's
    // children, and where it stands in m_text.
    struct TextRun
    {
        int element = -1;
        int elementsBefore = 0;
        qsizetype begin = 0;
        qsizetype length = 0;
    };

    Outcome m_outcome = Outcome::Parsed;
    std::vector<Element> m_elements;
    std::vector<Span> m_comments;
    std::vector<TextRun> m_runs;
    QString m_text; // every run, one after the other
};

// Whether a list of tokens separated by white space (a rel value) holds token, letter
// case ignored.
bool hasToken(const QByteArray &list, const QByteArray &token);
