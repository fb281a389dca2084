#pragma once

#include <QString>
#include <QVector>

class QSqlDatabase;

// The wildcard patterns partners are searched with, as the partner database has always
// understood them: "*" any run of characters, "?" one character, "#" one digit,
// "[abc]" one character of a list, "[!abc]" one character not in it, "[a-z]" a range.
// Letter case is ignored, for every script. A "[" without its closing "]" stands for
// itself, and "[]" matches nothing at all (an empty place).
class WildcardPattern
{
public:
    explicit WildcardPattern(const QString &pattern);

    bool matches(const QString &text) const;

private:
    struct Range
    {
        char32_t first;
        char32_t last;
    };
    struct Token
    {
        enum Kind { AnyRun, AnyOne, Digit, Literal, Set } kind;
        char32_t literal = 0;
        bool negated = false;
        QVector<Range> ranges;
    };

    bool matchesOne(const Token &token, char32_t c) const;

    QVector<Token> m_tokens;
};

// Registers quillox_like(pattern, value) on a connection: 1 when value matches pattern,
// 0 when not, NULL when either is NULL (so a column without a value never matches).
// False when the connection is not a SQLite one.
bool registerPatternFunction(const QSqlDatabase &db);
