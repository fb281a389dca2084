#include "reader/htmltext.h"

#include <QList>
#include <QRegularExpression>

#include <gumbo.h>
#include <vector>

namespace {

bool isDropped(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
        return true;
    default:
        return false;
    }
}

bool isBlock(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
        return true;
    default:
        return false;
    }
}

QString attribute(const GumboElement &element, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value).trimmed() : QString();
}

// Collects the text, keeping blanks as a browser shows them: runs of white space are
// one blank, except inside pre.
class TextCollector
{
public:
    void text(const char *utf8, bool preformatted)
    {
        static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
        QString piece = QString::fromUtf8(utf8);
        if (!preformatted) {
            piece.replace(whiteSpace, QStringLiteral(" "));
            if ((atLineStart() || m_out.endsWith(QLatin1Char(' '))) && piece.startsWith(QLatin1Char(' ')))
                piece.remove(0, 1);
        }
        m_out += piece;
    }
    void lineBreak()
    {
        while (m_out.endsWith(QLatin1Char(' ')))
            m_out.chop(1);
        m_out += QLatin1Char('\n');
    }
    void blockBreak()
    {
        if (m_out.isEmpty())
            return;
        while (m_out.endsWith(QLatin1Char(' ')))
            m_out.chop(1);
        if (!m_out.endsWith(QLatin1Char('\n')))
            m_out += QLatin1Char('\n');
    }
    void append(const QString &text) { m_out += text; }
    QString result() const
    {
        static const QRegularExpression blankLines(QStringLiteral("\n{3,}"));
        QString out = m_out;
        out.replace(blankLines, QStringLiteral("\n\n"));
        return out.trimmed();
    }

private:
    bool atLineStart() const { return m_out.isEmpty() || m_out.endsWith(QLatin1Char('\n')); }
    QString m_out;
};

// The tree is walked with a stack of its own: a mail may nest elements deeper than
// the call stack goes.
struct Step
{
    const GumboNode *node;
    bool closing;
    bool preformatted;
};

void closeElement(const GumboElement &element, TextCollector &out)
{
    if (element.tag == GUMBO_TAG_A) {
        const QString href = attribute(element, "href");
        if (href.startsWith(QLatin1String("http"), Qt::CaseInsensitive)
            || href.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            out.append(QStringLiteral(" <%1>").arg(href));
    } else if (element.tag == GUMBO_TAG_TD || element.tag == GUMBO_TAG_TH) {
        out.append(QStringLiteral(" "));
    } else if (isBlock(element.tag)) {
        out.blockBreak();
    }
}

void openElement(const GumboElement &element, TextCollector &out)
{
    if (element.tag == GUMBO_TAG_BR) {
        out.lineBreak();
    } else if (element.tag == GUMBO_TAG_IMG) {
        const QString alt = attribute(element, "alt");
        if (!alt.isEmpty())
            out.append(QStringLiteral("[%1]").arg(alt));
    } else if (isBlock(element.tag)) {
        out.blockBreak();
        if (element.tag == GUMBO_TAG_LI)
            out.append(QStringLiteral("- "));
        if (element.tag == GUMBO_TAG_HR)
            out.append(QStringLiteral("----------\n"));
    }
}

}

QString htmlAsText(const QByteArray &utf8Html)
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // the errors are not read; collecting them costs time
    GumboOutput *output = gumbo_parse_with_options(&options, utf8Html.constData(), size_t(utf8Html.size()));
    if (!output)
        return QString::fromUtf8(utf8Html);
    TextCollector out;
    std::vector<Step> stack{{output->root, false, false}};
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        const GumboNode *node = step.node;
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA
            || node->type == GUMBO_NODE_WHITESPACE) {
            out.text(node->v.text.text, step.preformatted);
            continue;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE
            && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            for (unsigned i = node->v.document.children.length; i > 0; --i)
                stack.push_back(
                    {static_cast<const GumboNode *>(node->v.document.children.data[i - 1]), false, false});
            continue;
        }
        const GumboElement &element = node->v.element;
        if (step.closing) {
            closeElement(element, out);
            continue;
        }
        if (isDropped(element.tag))
            continue;
        openElement(element, out);
        const bool preformatted
            = step.preformatted || element.tag == GUMBO_TAG_PRE || element.tag == GUMBO_TAG_TEXTAREA;
        stack.push_back({node, true, preformatted});
        for (unsigned i = element.children.length; i > 0; --i)
            stack.push_back(
                {static_cast<const GumboNode *>(element.children.data[i - 1]), false, preformatted});
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return out.result();
}
