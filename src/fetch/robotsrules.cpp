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

} // namespace

RobotsRules RobotsRules::parse(const QByteArray &robotsTxt)
{
    RobotsRules rules;
    bool inAgentLines = false; // the last line with a key named a user agent
    const QByteArray text = robotsTxt.left(maxBytes);
    for (QByteArray line : text.split('\n')) {
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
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
        } else {
            // Other lines (sitemap, crawl-delay) neither end nor start a group.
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

bool RobotsRules::isAllowed(const QByteArray &userAgent, const QByteArray &pathAndQuery) const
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
