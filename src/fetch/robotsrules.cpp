#include "fetch/robotsrules.h"

#include <algorithm>

namespace {

// Octets other than unreserved and reserved URI characters, and %xx escapes in any
// letter case, are compared in one spelling: %XX in upper case.
QByteArray normalisedOctets(const QByteArray &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text.at(i));
        if (c == '%' && i + 2 < text.size() && isxdigit(uchar(text.at(i + 1)))
            && isxdigit(uchar(text.at(i + 2)))) {
            out += '%';
            out += char(toupper(uchar(text.at(i + 1))));
            out += char(toupper(uchar(text.at(i + 2))));
            i += 2;
        } else if (c > 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "Googlebot/2.1 (+http://...)" names the product token "googlebot".
QByteArray productToken(const QByteArray &value)
{
    qsizetype end = 0;
    while (end < value.size()) {
        const char c = value.at(end);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == '*'))
            break;
        ++end;
    }
    return value.left(end).toLower();
}

// The lines of the file, whichever of LF, CR LF and CR ends them.
QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\n' && c != '\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// A UTF-8 byte order mark, or the start of one, is no part of the first line.
QByteArray withoutByteOrderMark(const QByteArray &text)
{
    static const QByteArray mark = "\xEF\xBB\xBF";
    qsizetype skip = 0;
    while (skip < mark.size() && skip < text.size() && text.at(skip) == mark.at(skip))
        ++skip;
    return text.mid(skip);
}

// The key of a line and its value: "key: value", or "key value" for the three keys a
// webmaster may write without the colon.
bool splitLine(const QByteArray &line, QByteArray *key, QByteArray *value)
{
    const qsizetype colon = line.indexOf(':');
    if (colon >= 0) {
        *key = line.left(colon).trimmed().toLower();
        *value = line.mid(colon + 1).trimmed();
        return true;
    }
    const QByteArray trimmed = line.trimmed();
    qsizetype blank = 0;
    while (blank < trimmed.size() && trimmed.at(blank) != ' ' && trimmed.at(blank) != '\t')
        ++blank;
    const QByteArray word = trimmed.left(blank).toLower();
    if (blank == trimmed.size() || (word != "user-agent" && word != "allow" && word != "disallow"))
        return false;
    *key = word;
    *value = trimmed.mid(blank).trimmed();
    return true;
}

std::optional<double> secondsOf(const QByteArray &value)
{
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok || !(seconds >= 0) || seconds > 1e9)
        return std::nullopt;
    return seconds;
}

} // namespace

RobotsRules RobotsRules::parse(const QByteArray &robotsTxt)
{
    RobotsRules rules;
    bool inAgentLines = false; // the last line with a key named a user agent
    for (QByteArray line : linesOf(withoutByteOrderMark(robotsTxt.left(maxBytes)))) {
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        QByteArray key;
        QByteArray value;
        if (!splitLine(line, &key, &value))
            continue;
        if (key == "user-agent") {
            if (!inAgentLines || rules.m_groups.isEmpty())
                rules.m_groups.append(Group{});
            rules.m_groups.last().agents.append(productToken(value));
            inAgentLines = true;
        } else if (key == "allow" || key == "disallow") {
            inAgentLines = false;
            // Rules before any user agent line belong to no group; an empty rule says
            // nothing.
            if (rules.m_groups.isEmpty() || value.isEmpty())
                continue;
            rules.m_groups.last().rules.append({key == "allow", normalisedOctets(value)});
        } else if (key == "crawl-delay") {
            // A member of the group like the rules.
            inAgentLines = false;
            if (!rules.m_groups.isEmpty()) {
                if (const std::optional<double> seconds = secondsOf(value))
                    rules.m_groups.last().crawlDelay = seconds;
            }
        } else {
            // Other lines (sitemap) neither end nor start a group.
        }
    }
    return rules;
}

// pattern: a path prefix with "*" for any run of octets and a final "$" for the end.
bool RobotsRules::matches(const QByteArray &pattern, const QByteArray &path)
{
    const bool anchored = pattern.endsWith('$');
    const QByteArray body = anchored ? pattern.chopped(1) : pattern;
    // Greedy matching of "*" pieces from the left: each literal piece is taken at its
    // first place after the previous one; the last must end the path when anchored.
    const QList<QByteArray> pieces = body.split('*');
    qsizetype at = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray &piece = pieces.at(i);
        const bool last = i == pieces.size() - 1;
        if (i == 0) {
            if (!path.startsWith(piece))
                return false;
            at = piece.size();
            if (last)
                return !anchored || at == path.size();
            continue;
        }
        if (last && anchored)
            return path.size() - at >= piece.size() && path.endsWith(piece);
        const qsizetype found = path.indexOf(piece, at);
        if (found < 0)
            return false;
        at = found + piece.size();
    }
    return true;
}

QList<const RobotsRules::Group *> RobotsRules::groupsFor(const QByteArray &userAgent) const
{
    const QByteArray agent = productToken(userAgent);
    QList<const Group *> chosen;
    for (const Group &group : m_groups) {
        if (group.agents.contains(agent))
            chosen.append(&group);
    }
    if (chosen.isEmpty()) {
        for (const Group &group : m_groups) {
            if (group.agents.contains("*"))
                chosen.append(&group);
        }
    }
    return chosen;
}

std::optional<double> RobotsRules::crawlDelay(const QByteArray &userAgent) const
{
    std::optional<double> delay;
    for (const Group *group : groupsFor(userAgent)) {
        if (group->crawlDelay && (!delay || *group->crawlDelay > *delay))
            delay = group->crawlDelay;
    }
    return delay;
}

bool RobotsRules::isAllowed(const QByteArray &userAgent, const QByteArray &pathAndQuery) const
{
    const QList<const Group *> chosen = groupsFor(userAgent);
    const QByteArray path = normalisedOctets(pathAndQuery.isEmpty() ? QByteArray("/") : pathAndQuery);
    // The robots file itself is always allowed.
    if (path == "/robots.txt")
        return true;
    qsizetype bestLength = -1;
    bool allowed = true;
    for (const Group *group : chosen) {
        for (const Rule &rule : group->rules) {
            if (!matches(rule.pattern, path))
                continue;
            const qsizetype length = rule.pattern.size();
            if (length > bestLength || (length == bestLength && rule.allow)) {
                bestLength = length;
                allowed = rule.allow;
            }
        }
    }
    return allowed;
}

bool RobotsRules::isAllowed(const QByteArray &userAgent, const QUrl &url) const
{
    return isAllowed(userAgent, pathAndQuery(url));
}

QByteArray RobotsRules::pathAndQuery(const QUrl &url)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    return path;
}
