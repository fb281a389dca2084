#pragma once

#include "fetch/fetchdetails.h"
#include "fetch/htmldocument.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Does the link the partner keeps on the page count for search engines? For a page in
// which the check found the code, the words (LinkWords) that tell why it may not: the
// markup around the code, the page's and the server's robots directives, the site's
// robots.txt, a canonical address elsewhere, a redirect. The verdict itself is the
// check's; this only adds to it.
struct LinkFacts
{
    QString pageText;                  // as the check searched it
    QString code;                      // as the check searched for it (blanks trimmed)
    qsizetype firstMatch = -1;         // where the check found it; -1: searched again
    QString pageAddress;               // the partner's page address
    FetchDetails fetch;                // final address and header fields
    std::optional<bool> robotsAllowed; // robots.txt for the final address; unknown: none
};

QStringList analyseLink(const LinkFacts &facts, const HtmlDocument::Limits &limits = {});

// What the analysis compares addresses by: scheme and host in lower case, the default
// port dropped, an empty path as "/", no fragment.
QString comparableAddress(const QUrl &url);
// The address a code links to: the href of its first a element, else the code itself
// when it is a web address; empty when it has none.
QUrl codeTarget(const QString &code, const QUrl &pageUrl);
