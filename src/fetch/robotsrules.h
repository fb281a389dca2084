#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

// The rules of a site's /robots.txt (RFC 9309) and whether they let a crawler fetch a
// path. The group of the crawler's own user agent applies (every group naming it,
// letter case ignored), else the "*" groups, else nothing is disallowed. Of the rules
// that match the path the longest one decides, a tie goes to Allow; "*" matches any
// run of characters and a final "$" the end of the path. Only the first 500 KiB of
// the file count.
class RobotsRules
{
public:
    static constexpr qsizetype maxBytes = 500 * 1024;

    // Rules that allow everything: no robots.txt, or one answered with a 4xx status.
    RobotsRules() = default;
    static RobotsRules parse(const QByteArray &robotsTxt);

    // userAgent is the product token ("Googlebot"); pathAndQuery as the URL carries it
    // ("/a/b.html?x=1"), "/" for an empty path.
    bool isAllowed(const QByteArray &userAgent, const QByteArray &pathAndQuery) const;
    bool isAllowed(const QByteArray &userAgent, const QUrl &url) const;

    // The path and query of url as robots.txt rules are matched against them.
    static QByteArray pathAndQuery(const QUrl &url);

private:
    struct Rule
    {
        bool allow = false;
        QByteArray pattern;
    };
    struct Group
    {
        QList<QByteArray> agents; // lower case; "*" for every crawler
        QList<Rule> rules;
    };

    static bool matches(const QByteArray &pattern, const QByteArray &path);

    QList<Group> m_groups;
};
