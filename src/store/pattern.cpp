/*
 * Compiles a wildcard pattern into a list of tokens, matches text against it, and offers the same
 * match to SQLite as an SQL function. The constructor does the parsing; matches then walks the
 * case-folded text along the tokens and asks matchesOne about single characters. likeFunction is
 * the way in from SQL and keeps the compiled pattern between rows. A connection knows the function
 * only after registerPatternFunction has succeeded on it.
 */
#include "store/pattern.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace {

char32_t folded(char32_t c)
{
    // This maps one code point to one, so folding never changes the length of a text and "?" still
    // counts single characters.
    return char32_t(QChar::toCaseFolded(c));
}

// Folded one code point at a time, exactly as the pattern's letters are.
QList<uint> foldedCodePoints(const QString &text)
{
    QList<uint> points = text.toUcs4();
    for (uint &c : points)
        c = folded(c);
    return points;
}

}

WildcardPattern::WildcardPattern(const QString &pattern)
{
    const QList<uint> p = pattern.toUcs4();
    for (qsizetype i = 0; i < p.size(); ++i) {
        const char32_t c = p.at(i);
        Token token;
        if (c == U'*') {
            // A run of asterisks is one.
            if (!m_tokens.isEmpty() && m_tokens.last().kind == Token::AnyRun)
                continue;
            token.kind = Token::AnyRun;
        } else if (c == U'?') {
            token.kind = Token::AnyOne;
        } else if (c == U'#') {
            token.kind = Token::Digit;
        } else if (c == U'[' && p.indexOf(U']', i + 1) >= 0) {
            const qsizetype close = p.indexOf(U']', i + 1);
            qsizetype j = i + 1;
            token.kind = Token::Set;
            if (j < close && p.at(j) == U'!') {
                token.negated = true;
                ++j;
            }
            for (; j < close; ++j) {
                const char32_t first = p.at(j);
                // A hyphen makes a range only with another character after it inside the brackets.
                // In "[a-c]" close is 4 and at j = 1 the end, 3, lies before it, so a to c is
                // stored; in "[a-]" close is 3, so the a and the hyphen are stored as two single
                // characters.
                if (j + 2 < close && p.at(j + 1) == U'-') {
                    token.ranges.append({first, char32_t(p.at(j + 2))});
                    j += 2;
                } else {
                    token.ranges.append({first, first});
                }
            }
            i = close;
            // "[!]" is kept as a token: with no range to be in, every single character matches it.
            if (token.ranges.isEmpty() && !token.negated)
                continue; // "[]": an empty place
        } else {
            token.kind = Token::Literal;
            token.literal = folded(c);
        }
        m_tokens.append(token);
    }
}

bool WildcardPattern::matchesOne(const Token &token, char32_t c) const
{
    switch (token.kind) {
    // matches handles runs itself before it asks here.
    case Token::AnyRun:
        return false;
    case Token::AnyOne:
        return true;
    case Token::Digit:
        return QChar::isDigit(c);
    case Token::Literal:
        return token.literal == c;
    case Token::Set:
        break;
    }
    // c is case folded; a range such as [A-Z] is compared in both cases.
    bool inSet = false;
    for (const Range &r : token.ranges) {
        // The ends of a range keep the case they were typed in. For [A-Z] and q the folded ends a
        // to z accept it. For [A-_] the folded ends are out of order, and only the last test, with
        // Q between A and _, finds it.
        if ((c >= r.first && c <= r.last) || (c >= folded(r.first) && c <= folded(r.last))
            || (QChar::toUpper(c) >= r.first && QChar::toUpper(c) <= r.last)) {
            inSet = true;
            break;
        }
    }
    return inSet != token.negated;
}

bool WildcardPattern::matches(const QString &text) const
{
    // Every token but "*" takes exactly one character, so the classic two-pointer walk
    // with one remembered "*" finds a match whenever there is one.
    const QList<uint> t = foldedCodePoints(text);
    qsizetype ti = 0, pi = 0;
    qsizetype starAt = -1, starText = 0;
    const qsizetype pn = m_tokens.size();
    while (ti < t.size()) {
        if (pi < pn && m_tokens.at(pi).kind == Token::AnyRun) {
            // The run is first tried as empty; starText notes where it would begin to take
            // characters.
            starAt = pi++;
            starText = ti;
        } else if (pi < pn && matchesOne(m_tokens.at(pi), t.at(ti))) {
            ++pi;
            ++ti;
        } else if (starAt >= 0) {
            // Lets the remembered run take one more character and tries the tokens after it again.
            // With "*ab" on "aab" the b fails at ti = 1, so starText becomes 1 and the match
            // succeeds from there.
            pi = starAt + 1;
            ti = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, and only a run can match nothing.
    while (pi < pn && m_tokens.at(pi).kind == Token::AnyRun)
        ++pi;
    return pi == pn;
}

namespace {

void deletePattern(void *p)
{
    delete static_cast<WildcardPattern *>(p);
}

QString textArgument(sqlite3_value *value)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                             sqlite3_value_bytes(value));
}

// quillox_like(pattern, value). The compiled pattern is kept with the statement, so a
// search over many partners parses its pattern once.
void likeFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto *pattern = static_cast<WildcardPattern *>(sqlite3_get_auxdata(context, 0));
    if (!pattern) {
        pattern = new WildcardPattern(textArgument(argv[0]));
        // From here SQLite owns the pattern and frees it through deletePattern.
        sqlite3_set_auxdata(context, 0, pattern, deletePattern);
        // SQLite may drop the pattern at once; read it back before using it.
        pattern = static_cast<WildcardPattern *>(sqlite3_get_auxdata(context, 0));
        if (!pattern) {
            sqlite3_result_int(context,
                               WildcardPattern(textArgument(argv[0])).matches(textArgument(argv[1])));
            return;
        }
    }
    sqlite3_result_int(context, pattern->matches(textArgument(argv[1])) ? 1 : 0);
}

}

bool registerPatternFunction(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The type name is checked before the cast below, which would misread the handle of another
    // driver.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return false;
    // SQLITE_DETERMINISTIC promises equal results for equal arguments, which holds because a match
    // depends on the two texts alone.
    return sqlite3_create_function_v2(connection, "quillox_like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                      nullptr, likeFunction, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}
