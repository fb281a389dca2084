#pragma once

#include "fetch/fetchdetails.h"

#include <QList>
#include <QString>
#include <QUrl>

// A link of a page as the "Links" window lists it.
struct PageLink
{
    QString text; // the link's words (a picture's alternative text for an area)
    QString href; // as the page writes it
    QUrl target;  // resolved against the page's address and its <base href>
    QString rel;  // the rel attribute as written
};

// What the robot reads of a downloaded page: its title, its links (from a, area,
// frame and iframe), whether its robots meta tag or X-Robots-Tag header forbids
// following them, and the text the search expression is matched against.
struct PageReading
{
    QString title;
    QList<PageLink> links;
    bool nofollow = false;
    QString text; // the title and the visible text, tags removed, entities decoded
};

PageReading readPage(const QString &pageText, const QUrl &pageUrl, const FetchDetails &details);

// Whether a robots directive list ("noindex, nofollow", "none") forbids following
// links.
bool forbidsFollowing(const QString &directives);

// A page the robot asked for, as the result list and the "Links" window show it.
struct CrawledPage
{
    QUrl address; // where the page was found, after any redirects
    int depth = 0;
    int httpStatus = 0; // 0: no answer
    QString title;
    QString problem; // why the page was not read (a failure, not a web page); empty when read
    bool matched = false;
    QList<PageLink> links;
};
