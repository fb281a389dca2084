// The text of a parsed page: the elements and text runs walked in document order,
// with blanks, line breaks and blocks as a browser shows them.
#include "fetch/htmldocument.h"

#include <QSet>

#include <vector>

namespace {

// Elements whose content a reader never sees as text.
bool isHidden(const QByteArray &name)
{
    static const QSet<QByteArray> hidden = {"head",   "script", "style", "template", "noscript", "object",
                                            "iframe", "svg",    "math",  "frameset", "noframes", "title"};
    return hidden.contains(name);
}

bool isBlock(const QByteArray &name)
{
    static const QSet<QByteArray> blocks
        = {"p",          "div",     "table",      "tr",       "ul",      "ol",      "li",     "dl",  "dt",
           "dd",         "h1",      "h2",         "h3",       "h4",      "h5",      "h6",     "pre", "hr",
           "blockquote", "address", "section",    "article",  "header",  "footer",  "form",   "nav", "aside",
           "main",       "figure",  "figcaption", "fieldset", "details", "summary", "caption"};
    return blocks.contains(name);
}

bool isPreformatted(const QByteArray &name)
{
    return name == "pre" || name == "textarea" || name == "listing" || name == "plaintext";
}

bool isWhiteSpace(QChar c)
{
    return c.isSpace();
}

} // namespace

// Collects the text: runs of white space are one blank (except where preformatted), no
// blank opens a line or closes one, and at most one empty line stands between blocks.
class HtmlTextWriter
{
public:
    HtmlTextWriter(const HtmlDocument &document, const HtmlDocument::TextDecoration *decorate)
        : m_document(document)
        , m_decorate(decorate)
    { }

    // Writes the content of root (-1: the whole page); hidden elements are left out
    // below root, never root itself.
    void write(int root);

    QString result() const
    {
        // Many <br> in a row make one empty line.
        QString out;
        out.reserve(m_out.size());
        int newlines = 0;
        for (QChar c : m_out) {
            newlines = c == QLatin1Char('\n') ? newlines + 1 : 0;
            if (newlines <= 2)
                out += c;
        }
        return out.trimmed();
    }

private:
    void text(QStringView piece, bool preformatted)
    {
        if (preformatted) {
            m_out += piece;
            return;
        }
        for (QChar c : piece) {
            if (isWhiteSpace(c)) {
                if (!m_out.isEmpty() && !m_out.endsWith(QLatin1Char(' '))
                    && !m_out.endsWith(QLatin1Char('\n')))
                    m_out += QLatin1Char(' ');
            } else {
                m_out += c;
            }
        }
    }

    void trimTrailingBlanks()
    {
        while (m_out.endsWith(QLatin1Char(' ')))
            m_out.chop(1);
    }

    void lineBreak()
    {
        trimTrailingBlanks();
        m_out += QLatin1Char('\n');
    }

    void blockBreak()
    {
        if (m_out.isEmpty())
            return;
        trimTrailingBlanks();
        if (!m_out.endsWith(QLatin1Char('\n')))
            m_out += QLatin1Char('\n');
    }

    void decorate(const HtmlDocument::Element &element, bool atEnd)
    {
        if (m_decorate && *m_decorate)
            m_out += (*m_decorate)(element, atEnd);
    }

    void open(const HtmlDocument::Element &element)
    {
        if (element.name == "br")
            lineBreak();
        else if (isBlock(element.name))
            blockBreak();
        decorate(element, false);
    }

    void close(const HtmlDocument::Element &element)
    {
        decorate(element, true);
        if (element.name == "td" || element.name == "th")
            text(u" ", false);
        else if (isBlock(element.name))
            blockBreak();
    }

    const HtmlDocument &m_document;
    const HtmlDocument::TextDecoration *m_decorate;
    QString m_out;
};

namespace {

// Items grouped by a slot, in their order, in one array: slot s holds
// items[first[s]] up to items[first[s + 1]].
struct Grouped
{
    std::vector<int> first;
    std::vector<int> items;

    template<class SlotOf>
    Grouped(size_t slotCount, size_t count, SlotOf slotOf)
        : first(slotCount + 1, 0)
        , items(count)
    {
        for (size_t i = 0; i < count; ++i)
            ++first[size_t(slotOf(i)) + 1];
        for (size_t s = 0; s < slotCount; ++s)
            first[s + 1] += first[s];
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (size_t i = 0; i < count; ++i)
            items[size_t(fill[size_t(slotOf(i))]++)] = int(i);
    }
    int begin(int slot) const { return first[size_t(slot)]; }
    int end(int slot) const { return first[size_t(slot) + 1]; }
};

} // namespace

void HtmlTextWriter::write(int root)
{
    const std::vector<HtmlDocument::Element> &elements = m_document.m_elements;
    const std::vector<HtmlDocument::TextRun> &runs = m_document.m_runs;
    // Children in document order, and the runs each element holds directly; slot 0 is
    // the page itself, slot i + 1 element i.
    const size_t slotCount = elements.size() + 1;
    const Grouped children(slotCount, elements.size(), [&](size_t i) { return elements[i].parent + 1; });
    const Grouped ownRuns(slotCount, runs.size(), [&](size_t i) { return runs[i].element + 1; });

    // A stack of its own: a page may nest elements deeper than the call stack goes.
    struct Frame
    {
        int element;
        int nextChild;
        int nextRun;
        bool preformatted;
    };
    const auto frameOf = [&](int element, bool preformatted) {
        return Frame{element, children.begin(element + 1), ownRuns.begin(element + 1), preformatted};
    };
    std::vector<Frame> stack{frameOf(root, root >= 0 && isPreformatted(elements[size_t(root)].name))};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        const bool haveChild = frame.nextChild < children.end(frame.element + 1);
        const bool haveRun = frame.nextRun < ownRuns.end(frame.element + 1);
        if (!haveChild && !haveRun) {
            if (frame.element >= 0 && frame.element != root)
                close(elements[size_t(frame.element)]);
            stack.pop_back();
            continue;
        }
        const int child = haveChild ? children.items[size_t(frame.nextChild)] : -1;
        const int run = haveRun ? ownRuns.items[size_t(frame.nextRun)] : -1;
        // A run comes before a child that began after it.
        if (haveRun && (!haveChild || runs[size_t(run)].elementsBefore <= child)) {
            ++frame.nextRun;
            const HtmlDocument::TextRun &piece = runs[size_t(run)];
            text(QStringView(m_document.m_text).mid(piece.begin, piece.length), frame.preformatted);
            continue;
        }
        ++frame.nextChild;
        const HtmlDocument::Element &element = elements[size_t(child)];
        if (isHidden(element.name))
            continue;
        const bool preformatted = frame.preformatted || isPreformatted(element.name);
        open(element);
        stack.push_back(frameOf(child, preformatted));
    }
}

QString HtmlDocument::text(const TextDecoration &decorate) const
{
    HtmlTextWriter writer(*this, &decorate);
    writer.write(-1);
    return writer.result();
}

QString HtmlDocument::textOf(int element) const
{
    if (element < 0 || element >= int(m_elements.size()))
        return {};
    HtmlTextWriter writer(*this, nullptr);
    writer.write(element);
    return writer.result().simplified();
}

QString HtmlDocument::title() const
{
    const QList<int> titles = elementsNamed("title");
    return titles.isEmpty() ? QString() : textOf(titles.first());
}
