/*
 * Turns one fetched page into the words that tell what may keep its link from counting.
 * analyseLink() settles the page's address, reads the response, then parses the text and passes
 * the document to readHead() and readMatch(). All of them add to one set, so a word found twice is
 * listed once, and LinkWords::ordered() gives the final order. Occurrences are found as UTF-16
 * indexes in the page text, while the document is parsed from its UTF-8 form, so readMatch()
 * converts each position to a byte offset before PageAnalysis looks up the markup there.
 */
#include "diagnostics/linkanalysis.h"

#include "fetch/codematch.h"
#include "diagnostics/linkwords.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace {

using Element = HtmlDocument::Element;

// More occurrences of the code than this are not looked at: the first ones decide.
constexpr int maxOccurrences = 200;

// Elements whose content a browser reads as text: an a element written inside them
// is no link.
bool holdsOnlyText(const QByteArray &name)
{
    // In such an element the parser may still report an a element, so isLink() asks this of each
    // ancestor.
    return name == "title" || name == "textarea" || name == "script" || name == "style" || name == "xmp"
        || name == "iframe" || name == "noembed" || name == "noframes" || name == "plaintext";
}

// Units looked at together for the ASCII path of utf8Length().
constexpr qsizetype asciiBlock = 64;

// Bytes the UTF-8 form of text takes, as QString::toUtf8() writes it. Most of a page
// is ASCII: a block of it counts one byte a unit, found in a loop the compiler turns
// into vector instructions.
qsizetype utf8Length(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < size) {
        const qsizetype blockEnd = std::min(size, i + asciiBlock);
        // The units are ORed together: the result stays below 0x80 only if every unit of the block
        // is.
        char16_t all = 0;
        for (qsizetype j = i; j < blockEnd; ++j)
            all |= units[j];
        if (all < 0x80) {
            n += blockEnd - i;
            i = blockEnd;
            continue;
        }
        for (; i < blockEnd; ++i) {
            // é (0xE9) counts 2 and € (0x20AC) counts 3, while the two units of an emoji count 4
            // together.
            const char16_t c = units[i];
            if (c < 0x80) {
                n += 1;
            } else if (c < 0x800) {
                n += 2;
            } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
                // The pair is looked up against size, not blockEnd, so one split over two blocks
                // is counted whole: a high half at unit 63 takes unit 64 with it, and the next
                // block starts at 65.
                n += 4;
                ++i;
            } else {
                n += 3;
            }
        }
    }
    return n;
}

QUrl pageUrlOf(const LinkFacts &facts)
{
    const QUrl final(facts.fetch.finalUrl);
    if (final.isValid() && !final.host().isEmpty())
        return final;
    return QUrl::fromUserInput(facts.pageAddress);
}

// Robots directives, comma-separated, letter case ignored; "none" is both.
void readDirectives(const QString &list, bool *noindex, bool *nofollow)
{
    // The flags are only ever set here, not cleared, so a caller can run several lists through the
    // same pair and keep what an earlier one found.
    for (const QString &raw : list.split(QLatin1Char(','))) {
        const QString token = raw.trimmed().toLower();
        if (token == QLatin1String("noindex") || token == QLatin1String("none"))
            *noindex = true;
        if (token == QLatin1String("nofollow") || token == QLatin1String("none"))
            *nofollow = true;
    }
}

// An empty name stands for a directive given without a robot, which is meant for all of them.
bool isOurRobot(const QString &name)
{
    return name.isEmpty() || name == QLatin1String("googlebot") || name == QLatin1String("robots");
}

// "X-Robots-Tag: noindex", "X-Robots-Tag: googlebot: nofollow", and several in one
// field ("otherbot: noindex, googlebot: nofollow"). A directive with a value of its
// own (unavailable_after: ...) names no robot.
void readXRobotsTag(const QString &value, bool *noindex, bool *nofollow)
{
    // Without this list "max-snippet: 20" would be read as a robot called max-snippet, and the
    // directives after it would be skipped as that robot's.
    static const QStringList valued
        = {QStringLiteral("unavailable_after"), QStringLiteral("max-snippet"),
           QStringLiteral("max-image-preview"), QStringLiteral("max-video-preview")};
    // The robot stays in force over the commas until another is named: in "otherbot: noindex,
    // nofollow" both directives are skipped, in "googlebot: noindex, nofollow" both count. It
    // starts empty for each field value.
    QString robot;
    for (const QString &raw : value.split(QLatin1Char(','))) {
        QString token = raw.trimmed().toLower();
        const qsizetype colon = token.indexOf(QLatin1Char(':'));
        if (colon > 0 && !valued.contains(token.left(colon).trimmed())) {
            robot = token.left(colon).trimmed();
            token = token.mid(colon + 1).trimmed();
        }
        if (!isOurRobot(robot))
            continue;
        bool i = false, f = false;
        readDirectives(token, &i, &f);
        *noindex = *noindex || i;
        *nofollow = *nofollow || f;
    }
}

// A Refresh value that names an address: "5; url=http://...", "0;URL='/new'".
bool refreshHasAddress(const QString &value)
{
    // A value without a separator, such as "5", only reloads the same page.
    const qsizetype separator = value.indexOf(QRegularExpression(QStringLiteral("[;,]")));
    if (separator < 0)
        return false;
    QString rest = value.mid(separator + 1).trimmed();
    static const QRegularExpression urlKey(QStringLiteral("^url\\s*=\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The key is optional, so "0; /new" names an address too. "0;URL='/new'" shrinks to "'/new'"
    // and then to "/new", while "5; url=" leaves nothing and gives false.
    rest.remove(urlKey);
    rest.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    return !rest.trimmed().isEmpty();
}

// The targets of Link header fields with rel="canonical".
QList<QUrl> canonicalLinksOf(const FetchDetails &fetch, const QUrl &pageUrl)
{
    // Each match is one link of the field: the address between the angle brackets, then its
    // parameters up to the next comma. A field listing a canonical and a next link gives two
    // matches, and rel is looked for only in the parameters of its own link.
    static const QRegularExpression link(QStringLiteral("<([^>]*)>([^,]*)"));
    static const QRegularExpression rel(QStringLiteral("rel\\s*=\\s*\"?([^\";]*)\"?"),
                                        QRegularExpression::CaseInsensitiveOption);
    QList<QUrl> found;
    for (const QByteArray &value : fetch.header("Link")) {
        auto it = link.globalMatch(QString::fromLatin1(value));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QRegularExpressionMatch r = rel.match(m.captured(2));
            if (r.hasMatch() && hasToken(r.captured(1).toUtf8(), "canonical"))
                found << pageUrl.resolved(QUrl(m.captured(1).trimmed()));
        }
    }
    return found;
}

// The address without one final slash, so that /page and /page/ count as one.
QString withoutFinalSlash(const QString &address)
{
    const QUrl url(address);
    // The root path "/" is left alone, as its slash is the whole path. The path is tested rather
    // than the address, so "/page/?q=1" becomes "/page?q=1".
    if (url.path().size() > 1 && url.path().endsWith(QLatin1Char('/')))
        return comparableAddress(url.adjusted(QUrl::StripTrailingSlash));
    return address;
}

// Used for canonical addresses, where a final slash makes no difference. isTarget() compares
// without it, so for the link itself the slash does count.
bool sameAddress(const QUrl &a, const QUrl &b)
{
    return withoutFinalSlash(comparableAddress(a)) == withoutFinalSlash(comparableAddress(b));
}

// Judges the inline style attribute alone; rules from style sheets are not looked at. An empty
// style hides nothing.
bool styleHides(const QByteArray &style)
{
    for (const QByteArray &declaration : style.split(';')) {
        const qsizetype colon = declaration.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray property = declaration.left(colon).trimmed().toLower();
        QByteArray value = declaration.mid(colon + 1).trimmed().toLower();
        // The priority mark has to go before the comparison: "DISPLAY: none !important" then reads
        // as display and none.
        value.replace("!important", "");
        value = value.trimmed();
        if ((property == "display" && value == "none") || (property == "visibility" && value == "hidden"))
            return true;
    }
    return false;
}

// Where one occurrence of the code stands in the page.
struct Placement
{
    // Several of these can be true at once, as for a noscript block inside a template; each then
    // gives its own word.
    bool inComment = false;
    bool inScript = false;
    bool inNoscript = false;
    bool inTemplate = false;
    bool inTextarea = false;
    int holder = -1; // the element holding the match
    // Stays -1 for an a element that leads anywhere but to the target.
    int link = -1;   // the matched link

    bool inSpecialPlace() const { return inComment || inScript || inNoscript || inTemplate || inTextarea; }
};

// Answers questions about places in one parsed page. It keeps a reference to the document, which
// must outlive it, and takes positions as byte offsets in the UTF-8 text the document was parsed
// from.
class PageAnalysis
{
public:
    PageAnalysis(const HtmlDocument &document, const QUrl &pageUrl, const QUrl &target)
        : m_document(document)
        , m_base(document.baseUrl(pageUrl))
        , m_target(target)
    { }

    // The place is judged by where the match begins; its end matters only for finding the link.
    // The link is looked for only when the code has a target to compare with.
    Placement place(qsizetype begin, qsizetype end) const
    {
        Placement p;
        p.inComment = m_document.commentAt(begin) != nullptr;
        p.holder = m_document.elementAt(begin);
        p.inScript = m_document.closest(p.holder, "script") >= 0;
        p.inNoscript = m_document.closest(p.holder, "noscript") >= 0;
        p.inTemplate = m_document.closest(p.holder, "template") >= 0;
        p.inTextarea = m_document.closest(p.holder, "textarea") >= 0;
        if (!m_target.isEmpty()) {
            const int candidate = candidateLink(p.holder, begin, end);
            if (candidate >= 0 && isTarget(candidate))
                p.link = candidate;
        }
        return p;
    }

    bool hidden(int element) const
    {
        // An element is hidden along with any ancestor, so the whole lineage is tested and the
        // first hit is enough.
        for (int at : m_document.lineage(element)) {
            const Element &e = m_document.elements()[size_t(at)];
            if (e.hasAttribute("hidden") || styleHides(e.attribute("style")))
                return true;
        }
        return false;
    }

    // The index must be that of an element: the -1 that stands for none has to be ruled out by the
    // caller.
    const Element &element(int index) const { return m_document.elements()[size_t(index)]; }

private:
    bool isLink(int index) const
    {
        if (index < 0 || element(index).name != "a")
            return false;
        // The chain starts with the a element itself, hence the step of one before the ancestors
        // are tested. An a inside a textarea is refused here.
        const QList<int> chain = m_document.lineage(index);
        return std::none_of(chain.begin() + 1, chain.end(),
                            [this](int at) { return holdsOnlyText(element(at).name); });
    }

    // The a element whose start tag holds the match or begins inside it, else the
    // nearest a element around the match.
    int candidateLink(int holder, qsizetype begin, qsizetype end) const
    {
        // The usual case for a code that is a bare address: the match lies within the href of the
        // start tag.
        if (holder >= 0 && isLink(holder) && begin >= element(holder).tagBegin
            && end <= element(holder).tagEnd)
            return holder;
        const auto &all = m_document.elements();
        // The binary search relies on the elements being ordered by tagBegin. It lands on the
        // first tag starting at or after the match, and the loop ends at the first one starting
        // past it. For a code like "<p><a href=...>" it passes over the p and returns the a.
        auto it = std::lower_bound(all.begin(), all.end(), begin,
                                   [](const Element &e, qsizetype at) { return e.tagBegin < at; });
        for (; it != all.end() && it->tagBegin < end; ++it) {
            const int index = int(it - all.begin());
            if (isLink(index))
                return index;
        }
        // Reached when no a starts within the match, for example when the address stands as the
        // visible text of a link.
        for (int at : m_document.lineage(holder)) {
            if (isLink(at))
                return at;
        }
        return -1;
    }

    bool isTarget(int link) const
    {
        // An empty href would resolve to the base address and could then pass for the target.
        const QByteArray href = element(link).attribute("href").trimmed();
        if (href.isEmpty())
            return false;
        // The href is resolved against the document's base first, so a relative link can match an
        // absolute target.
        return comparableAddress(m_base.resolved(QUrl(QString::fromUtf8(href))))
            == comparableAddress(m_target);
    }

    const HtmlDocument &m_document;
    QUrl m_base;
    QUrl m_target;
};

// The words the page's head gives: robots meta tags, a canonical link, a meta refresh.
void readHead(const HtmlDocument &document, const QUrl &pageUrl, std::set<QString> *words)
{
    // Collected over all the meta tags before any word is added: one tag may give noindex and
    // another nofollow.
    bool noindex = false, nofollow = false;
    for (int index : document.elementsNamed("meta")) {
        const Element &meta = document.elements()[size_t(index)];
        const QString name = QString::fromUtf8(meta.attribute("name")).trimmed().toLower();
        const QString content = QString::fromUtf8(meta.attribute("content"));
        if (name == QLatin1String("robots") || name == QLatin1String("googlebot"))
            readDirectives(content, &noindex, &nofollow);
        if (QString::fromUtf8(meta.attribute("http-equiv")).trimmed().toLower() == QLatin1String("refresh")
            && refreshHasAddress(content))
            words->insert(QString::fromLatin1(LinkWords::redirected));
    }
    if (noindex)
        words->insert(QString::fromLatin1(LinkWords::noindex));
    if (nofollow)
        words->insert(QString::fromLatin1(LinkWords::robotsNofollow));
    const QUrl base = document.baseUrl(pageUrl);
    for (int index : document.elementsNamed("link")) {
        const Element &link = document.elements()[size_t(index)];
        const QByteArray href = link.attribute("href").trimmed();
        // A canonical link to the page itself is normal and gives no word. The href is resolved
        // against the document's base but compared with the page's own address, as the two can
        // differ.
        if (hasToken(link.attribute("rel"), "canonical") && !href.isEmpty()
            && !sameAddress(base.resolved(QUrl(QString::fromUtf8(href))), pageUrl))
            words->insert(QString::fromLatin1(LinkWords::canonicalElsewhere));
    }
}

// The words the response and the fetch give, whatever the page holds.
void readResponse(const LinkFacts &facts, const QUrl &pageUrl, std::set<QString> *words)
{
    // Kept apart from the flags of the meta tags, since the server's directives have words of
    // their own.
    bool noindex = false, nofollow = false;
    for (const QByteArray &value : facts.fetch.header("X-Robots-Tag"))
        readXRobotsTag(QString::fromUtf8(value), &noindex, &nofollow);
    if (noindex)
        words->insert(QString::fromLatin1(LinkWords::xRobotsNoindex));
    if (nofollow)
        words->insert(QString::fromLatin1(LinkWords::xRobotsNofollow));
    // Compared with false on purpose: an unknown verdict is not equal to false and gives no word,
    // whereas a plain "not" would take unknown for blocked.
    if (facts.robotsAllowed == false)
        words->insert(QString::fromLatin1(LinkWords::robotsTxtBlocked));
    for (const QUrl &canonical : canonicalLinksOf(facts.fetch, pageUrl)) {
        if (!sameAddress(canonical, pageUrl))
            words->insert(QString::fromLatin1(LinkWords::canonicalElsewhere));
    }
    const QUrl asked = QUrl::fromUserInput(facts.pageAddress);
    const QUrl final(facts.fetch.finalUrl);
    if (final.isValid() && !final.host().isEmpty() && asked.isValid()) {
        auto path = [](const QUrl &u) { return u.path().isEmpty() ? QStringLiteral("/") : u.path(); };
        if (final.host().compare(asked.host(), Qt::CaseInsensitive) != 0 || path(final) != path(asked))
            words->insert(QString::fromLatin1(LinkWords::redirected));
    }
    for (const QByteArray &value : facts.fetch.header("Refresh")) {
        if (refreshHasAddress(QString::fromUtf8(value)))
            words->insert(QString::fromLatin1(LinkWords::redirected));
    }
}

// Where the check found the code, when it says so, else where it is found now. The
// first occurrence usually decides: the page is then not searched at all.
qsizetype firstOccurrence(const LinkFacts &facts)
{
    if (facts.code.isEmpty())
        return 0;
    // The reported position is used only if the whole code fits in the text from there: with 100
    // units of text and a code of 20, up to 80. Otherwise the text is searched from its start.
    if (facts.firstMatch >= 0 && facts.firstMatch <= facts.pageText.size() - facts.code.size())
        return facts.firstMatch;
    return findCode(facts.pageText, facts.code);
}

// The first occurrence inside a matched link decides, else the first occurrence.
void readMatch(const LinkFacts &facts, const HtmlDocument &document, const QUrl &pageUrl,
               std::set<QString> *words)
{
    // A run checks one code on page after page: an absolute target is worked out once.
    thread_local QString lastCode;
    // Each thread has its own pair, so no lock is needed. The two must change together, or a page
    // would be compared with the target of another code.
    thread_local QUrl lastTarget;
    if (facts.code != lastCode) {
        // Worked out without a page address, so a relative href in the code stays relative. The
        // test of isRelative() below then has it resolved anew for each page, as its target
        // depends on the page.
        lastTarget = codeTarget(facts.code, QUrl());
        lastCode = facts.code;
    }
    const QUrl target = lastTarget.isRelative() ? codeTarget(facts.code, pageUrl) : lastTarget;
    const PageAnalysis analysis(document, pageUrl, target);
    std::optional<Placement> chosen;
    // Running totals: only the text between one occurrence and the next is measured, so the page
    // is not counted again from its start for each. With "é" and a blank before it, a match at
    // unit 2 is at byte 3.
    qsizetype bytesBefore = 0, counted = 0;
    qsizetype at = firstOccurrence(facts);
    for (int n = 0; n < maxOccurrences && at >= 0; ++n) {
        bytesBefore += utf8Length(QStringView(facts.pageText).mid(counted, at - counted));
        counted = at;
        const qsizetype length = utf8Length(QStringView(facts.pageText).mid(at, facts.code.size()));
        // An empty code has no length; one byte keeps the range from being empty.
        const Placement placement = analysis.place(bytesBefore, bytesBefore + std::max<qsizetype>(length, 1));
        // The first occurrence is kept until one with a matched link replaces it, and the loop
        // then ends. A code that stands in a comment and later as a real link is thus judged by
        // the link.
        if (!chosen || (placement.link >= 0 && chosen->link < 0))
            chosen = placement;
        if (chosen->link >= 0)
            break;
        // The search goes on one unit further, not past the match, so overlapping occurrences are
        // seen too. An empty code would match everywhere and is looked at once.
        at = facts.code.isEmpty() ? -1 : findCode(facts.pageText, facts.code, at + 1);
    }
    if (!chosen)
        return;
    const Placement &p = *chosen;
    auto add = [words](const char *word) { words->insert(QString::fromLatin1(word)); };
    if (p.inComment)
        add(LinkWords::inComment);
    if (p.inScript)
        add(LinkWords::inScript);
    if (p.inNoscript)
        add(LinkWords::inNoscript);
    if (p.inTemplate)
        add(LinkWords::inTemplate);
    if (p.inTextarea)
        add(LinkWords::inTextarea);
    // A code that links nowhere cannot fail to be a link, so it needs a target. Inside a comment,
    // script or the like, the word for that place already tells why.
    if (!target.isEmpty() && p.link < 0 && !p.inSpecialPlace())
        add(LinkWords::notALink);
    if (p.link >= 0) {
        // The tokens are tested one by one, so rel="ugc nofollow" gives both words.
        const QByteArray rel = analysis.element(p.link).attribute("rel");
        if (hasToken(rel, "nofollow"))
            add(LinkWords::nofollow);
        if (hasToken(rel, "sponsored"))
            add(LinkWords::sponsored);
        if (hasToken(rel, "ugc"))
            add(LinkWords::ugc);
    }
    // The link is preferred to the element holding the match, as the two can differ when the code
    // begins outside the link. Without either there is nothing to test.
    const int shown = p.link >= 0 ? p.link : p.holder;
    if (shown >= 0 && analysis.hidden(shown))
        add(LinkWords::hidden);
}

} // namespace

QString comparableAddress(const QUrl &url)
{
    QUrl u = url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
    u.setScheme(u.scheme().toLower());
    u.setHost(u.host().toLower());
    // A port is dropped only with its own scheme: https on port 80 keeps it. Setting -1 means no
    // port is given.
    if ((u.scheme() == QLatin1String("http") && u.port() == 80)
        || (u.scheme() == QLatin1String("https") && u.port() == 443))
        u.setPort(-1);
    // Limited to addresses with a host, so that a relative or empty one is not turned into "/".
    if (u.path().isEmpty() && !u.host().isEmpty())
        u.setPath(QStringLiteral("/"));
    // Full encoding gives one spelling to compare: "ü" and "%C3%BC" in a path become the same
    // text.
    return u.toString(QUrl::FullyEncoded);
}

QUrl codeTarget(const QString &code, const QUrl &pageUrl)
{
    const HtmlDocument document = HtmlDocument::parse(code.toUtf8());
    // Links without an href are passed over, and the first a element that has one decides.
    for (const HtmlDocument::Link &link : document.links(pageUrl)) {
        if (document.elements()[size_t(link.element)].name == "a" && !link.href.isEmpty())
            return link.target;
    }
    static const QRegularExpression address(QStringLiteral("^https?://[^\\s<>\"]+$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = code.trimmed();
    if (address.match(trimmed).hasMatch())
        return QUrl(trimmed);
    return {};
}

QStringList analyseLink(const LinkFacts &facts, const HtmlDocument::Limits &limits)
{
    const QUrl pageUrl = pageUrlOf(facts);
    std::set<QString> words;
    // Done ahead of the parse, so the words from the header fields and robots.txt are given even
    // for a page that cannot be parsed.
    readResponse(facts, pageUrl, &words);
    // The document must come from the UTF-8 form of the same pageText that readMatch() measures,
    // or the byte offsets would point elsewhere.
    const HtmlDocument document
        = HtmlDocument::parse(facts.pageText.toUtf8(), limits, HtmlDocument::Text::Dropped);
    if (document.isParsed()) {
        readHead(document, pageUrl, &words);
        readMatch(facts, document, pageUrl, &words);
    } else {
        words.insert(QString::fromLatin1(LinkWords::notParsed));
    }
    // The set holds the words alphabetically; this puts them in the order they are shown in.
    return LinkWords::ordered(QStringList(words.begin(), words.end()));
}
