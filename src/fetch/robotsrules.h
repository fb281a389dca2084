#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <optional>

// The rules of a site's /robots.txt (RFC 9309) and whether they let a crawler fetch a
// path. The group of the crawler's own user agent applies (every group naming it,
// letter case ignored), else the "*" groups, else nothing is disallowed. Of the rules
// that match the path the longest one decides, a tie goes to Allow; "*" matches any
// run of characters and a final "$" the end of the path. Only the first 500 KiB of
// the file count. Lines end with LF, CR LF or CR; a byte order mark is skipped; a
// "Disallow /" that lacks its colon is still read as meant.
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

    // The seconds the group for userAgent asks a crawler to wait between requests
    // (Crawl-delay, the largest where several groups give one); none when it asks
    // nothing.
    std::optional<double> crawlDelay(const QByteArray &userAgent) const;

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
        std::optional<double> crawlDelay;
    };

    QList<const Group *> groupsFor(const QByteArray &userAgent) const;
    static bool matches(const QByteArray &pattern, const QByteArray &path);

    QList<Group> m_groups;
};
