#pragma once

#include "fetch/codematch.h"

#include <QString>
#include <QStringList>

// The words of a check, in their fixed order, and what they say to the user: first the
// check's own (an empty code), then those its link analysis gives. A page whose code was
// found but whose link does not count for search engines has at least one of them.
namespace LinkWords {

// The check's own word, ahead of the analysis's: an empty code, found in every page.
inline constexpr const char *noCode = noCodeWord;
inline constexpr const char *notALink = "not-a-link";
inline constexpr const char *nofollow = "nofollow";
inline constexpr const char *sponsored = "sponsored";
inline constexpr const char *ugc = "ugc";
inline constexpr const char *inComment = "in-comment";
inline constexpr const char *inScript = "in-script";
inline constexpr const char *inNoscript = "in-noscript";
inline constexpr const char *inTemplate = "in-template";
inline constexpr const char *inTextarea = "in-textarea";
inline constexpr const char *hidden = "hidden";
inline constexpr const char *noindex = "noindex";
inline constexpr const char *robotsNofollow = "robots-nofollow";
inline constexpr const char *xRobotsNoindex = "x-robots-noindex";
inline constexpr const char *xRobotsNofollow = "x-robots-nofollow";
inline constexpr const char *robotsTxtBlocked = "robots-txt-blocked";
inline constexpr const char *canonicalElsewhere = "canonical-elsewhere";
inline constexpr const char *redirected = "redirected";
inline constexpr const char *notParsed = "not-parsed";

// Every word, in the order a check lists them.
const QStringList &all();
// Words in the fixed order, each once.
QStringList ordered(const QStringList &words);
// The sentence the report and the history show for a word; the word itself when it
// is unknown (a history written by a later version).
QString sentence(const QString &word);
QStringList sentences(const QStringList &words);

// The history's flags field and back: words joined by ",".
QString joined(const QStringList &words);
QStringList split(const QString &flags);

}
