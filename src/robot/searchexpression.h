#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The words of a page's text as the search expression compares them: runs of letters
// and digits, letter case folded.
class PageWords
{
public:
    explicit PageWords(const QString &text);

    static QStringList wordsOf(const QString &text);
    // The words follow each other in the text in this order.
    bool contains(const QStringList &phrase) const;

private:
    QStringList m_words;
    QHash<QString, QList<int>> m_places;
};

// A search a page must match: words and "quoted phrases", AND (also where two terms
// stand side by side), OR, NOT and parentheses. Operators are written in capitals;
// NOT binds tighter than AND, which binds tighter than OR. A word matches a whole
// word, a phrase its words in a row wherever the page's markup split them; letter
// case is ignored. An empty expression matches every page.
class SearchExpression
{
public:
    struct Error
    {
        QString message; // names the column too
        int column = 0;  // counted from 1
    };

    SearchExpression();
    ~SearchExpression();
    SearchExpression(const SearchExpression &other);
    SearchExpression &operator=(const SearchExpression &other);

    // False, with *error, for an expression that cannot be read.
    static bool parse(const QString &text, SearchExpression *expression, Error *error);

    bool isEmpty() const { return !m_root; }
    bool matches(const PageWords &page) const;

    struct Node
    {
        enum Kind { Term, And, Or, Not } kind = Term;
        QStringList words;                           // Term: one word, or a phrase
        std::vector<std::unique_ptr<Node>> operands; // And, Or: two or more; Not: one
    };

private:
    std::unique_ptr<Node> m_root;
};
