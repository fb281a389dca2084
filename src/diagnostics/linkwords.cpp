/*
 * Keeps one table that pairs each word with its sentence and whose row order is the fixed order of
 * the words. all() and sentence() each build their own lookup from it once, ordered() filters by
 * all(), and joined() and split() turn a list into a single field and back.
 */
#include "diagnostics/linkwords.h"

#include <QHash>

namespace LinkWords {

namespace {

// Both pointers refer to constant text, so the table owns nothing.
struct Word
{
    const char *word;
    const char *sentence;
};

// A new word needs a row here: without one ordered() drops it and sentence() shows the bare word.
constexpr Word words[] = {
    {noCode, noCodeText},
    {notALink, "Our address is on the page, but not as a link"},
    {nofollow, "The link is nofollow"},
    {sponsored, "The link is marked sponsored"},
    {ugc, "The link is marked user-generated"},
    {inComment, "The link is inside an HTML comment"},
    {inScript, "The link is inside a script"},
    {inNoscript, "The link is inside a noscript block"},
    {inTemplate, "The link is inside a template"},
    {inTextarea, "The link is inside a text box"},
    {hidden, "The link is hidden"},
    {noindex, "The page asks search engines not to index it"},
    {robotsNofollow, "The page asks search engines not to follow its links"},
    {xRobotsNoindex, "The server asks search engines not to index it"},
    {xRobotsNofollow, "The server asks search engines not to follow its links"},
    {robotsTxtBlocked, "The site's robots.txt keeps search engines off this page"},
    {canonicalElsewhere, "The page names another address as its original"},
    {redirected, "The page moved to another address"},
    {notParsed, "The page could not be analysed"},
};

}

const QStringList &all()
{
    // Built on the first call, just once even if several threads arrive together.
    static const QStringList list = [] {
        QStringList l;
        for (const Word &w : words)
            l << QString::fromLatin1(w.word);
        return l;
    }();
    return list;
}

QStringList ordered(const QStringList &given)
{
    // Walking the full list sorts and removes duplicates in one go: ugc, nofollow, ugc becomes
    // nofollow, ugc. Unknown words are left out.
    QStringList out;
    for (const QString &word : all()) {
        if (given.contains(word))
            out << word;
    }
    return out;
}

QString sentence(const QString &word)
{
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> t;
        for (const Word &w : words)
            t.insert(QString::fromLatin1(w.word), QString::fromLatin1(w.sentence));
        return t;
    }();
    return texts.value(word, word);
}

QStringList sentences(const QStringList &given)
{
    // Keeps the order and the duplicates of the given list, unlike ordered().
    QStringList out;
    for (const QString &word : given)
        out << sentence(word);
    return out;
}

QString joined(const QStringList &given)
{
    // Nothing is escaped, so a word must not contain a comma or split() would return it as two.
    return given.join(QLatin1Char(','));
}

QStringList split(const QString &flags)
{
    // Skipping empty parts makes an empty field an empty list, not a list with one empty word.
    return flags.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

}
