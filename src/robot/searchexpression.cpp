/*
 * Turns a typed search text into a tree of terms joined by AND, OR and NOT, and tests that tree
 * against the words of a page. SearchExpression::parse has tokenize cut the text up and Parser
 * build the tree, with one method per level of binding; matches then walks the tree and asks
 * PageWords::contains at each term. Terms and page text both go through PageWords::wordsOf, so
 * they are split and case-folded alike. An expression without a tree matches every page.
 */
#include "robot/searchexpression.h"

#include <functional>

namespace {

// Parentheses nest no deeper than a person writes them; the limit keeps the parser's
// own recursion short whatever it is given.
constexpr int maxNesting = 100;

// Marks count as part of a word, so that a letter followed by a separate combining accent does not
// break it in two. Hyphens, underscores and other punctuation separate words.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

struct Token
{
    enum Kind { Word, Phrase, And, Or, Not, Open, Close, End } kind = End;
    QString text;
    int column = 0; // from 1
};

using Error = SearchExpression::Error;
using Node = SearchExpression::Node;

// format names the column as %1 and the token as %2; both are put in at once, so a
// token that holds "%1" stays as typed.
Error errorAt(int column, const QString &format, const QString &token = QString())
{
    if (token.isNull())
        return {format.arg(column), column};
    return {format.arg(QString::number(column), token), column};
}

// Splits the text into tokens; false, with *error, at an unclosed quote.
bool tokenize(const QString &text, QList<Token> *tokens, Error *error)
{
    // Each branch moves i past what it has read, so the loop ends. The text link NOT "web robot"
    // gives a Word at column 1, Not at 6, a Phrase at 10 and End at 21.
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const int column = int(i) + 1;
        if (c.isSpace()) {
            ++i;
        } else if (c == u'(' || c == u')') {
            tokens->append({c == u'(' ? Token::Open : Token::Close, c, column});
            ++i;
        } else if (c == u'"') {
            // Everything up to the next quotation mark belongs to the phrase, parentheses and
            // operator names included; there is no way to write a quotation mark inside one.
            const qsizetype close = text.indexOf(u'"', i + 1);
            if (close < 0) {
                *error = errorAt(column, QStringLiteral("The quotation mark at column %1 is not closed."));
                return false;
            }
            tokens->append({Token::Phrase, text.mid(i + 1, close - i - 1), column});
            i = close + 1;
        } else {
            qsizetype end = i;
            while (end < text.size() && !text.at(end).isSpace() && text.at(end) != u'('
                   && text.at(end) != u')' && text.at(end) != u'"')
                ++end;
            // A word also ends at a parenthesis or quotation mark, so a(b needs no blank.
            // Operators count in capitals only: "and" is a word to look for.
            const QString word = text.mid(i, end - i);
            Token::Kind kind = Token::Word;
            if (word == QLatin1String("AND"))
                kind = Token::And;
            else if (word == QLatin1String("OR"))
                kind = Token::Or;
            else if (word == QLatin1String("NOT"))
                kind = Token::Not;
            tokens->append({kind, word, column});
            i = end;
        }
    }
    // The parser looks at the next token without testing for the end of the list. That works
    // because End is last and no method takes it.
    tokens->append({Token::End, QString(), int(text.size()) + 1});
    return true;
}

// Recursive descent over the tokens: parseOr calls parseAnd, that parseNot, that parsePrimary, and
// group goes back to parseOr for what is in parentheses. The token list is held by reference and
// must outlive the parser. A parser serves for one parse, as its position and error are not reset.
class Parser
{
public:
    explicit Parser(const QList<Token> &tokens)
        : m_tokens(tokens)
    { }

    std::unique_ptr<Node> parse(Error *error)
    {
        std::unique_ptr<Node> root = parseOr(0);
        // Whatever else could follow an operand has been taken as its operator or its
        // neighbour: only a ")" can be left.
        if (root && peek().kind != Token::End)
            fail(errorAt(peek().column, QStringLiteral("The \")\" at column %1 closes no \"(\".")));
        if (m_failed) {
            *error = m_error;
            return nullptr;
        }
        return root;
    }

private:
    const Token &peek() const { return m_tokens.at(m_at); }
    const Token &take() { return m_tokens.at(m_at++); }

    // Keeps the first error only. The null it returns converts to an empty node pointer, so a
    // method can report and give up in one statement, and its callers pass the null on.
    std::nullptr_t fail(const Error &error)
    {
        if (!m_failed) {
            m_failed = true;
            m_error = error;
        }
        return nullptr;
    }

    static bool startsOperand(Token::Kind kind)
    {
        return kind == Token::Word || kind == Token::Phrase || kind == Token::Not || kind == Token::Open;
    }

    // A single operand is handed up as it is, so a lone word becomes a plain term without And and
    // Or nodes around it. operands must hold at least one.
    static std::unique_ptr<Node> joined(Node::Kind kind, std::vector<std::unique_ptr<Node>> operands)
    {
        if (operands.size() == 1)
            return std::move(operands.front());
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->operands = std::move(operands);
        return node;
    }

    // OR binds weakest: a OR b c is read as a OR (b AND c). A chain such as a OR b OR c becomes
    // one node with three operands.
    std::unique_ptr<Node> parseOr(int nesting)
    {
        std::vector<std::unique_ptr<Node>> operands;
        std::unique_ptr<Node> first = parseAnd(nesting);
        if (!first)
            return nullptr;
        operands.push_back(std::move(first));
        while (peek().kind == Token::Or) {
            const Token op = take();
            std::unique_ptr<Node> next = parseAnd(nesting, &op);
            if (!next)
                return nullptr;
            operands.push_back(std::move(next));
        }
        return joined(Node::Or, std::move(operands));
    }

    // after: the operator the operands follow, for the message when one is missing.
    std::unique_ptr<Node> parseAnd(int nesting, const Token *after = nullptr)
    {
        std::vector<std::unique_ptr<Node>> operands;
        std::unique_ptr<Node> first = parseNot(nesting, after);
        if (!first)
            return nullptr;
        operands.push_back(std::move(first));
        // Operands side by side are joined as if AND stood between them. The loop stops at OR, ")"
        // or the end, which are left for the callers to deal with.
        for (;;) {
            if (peek().kind == Token::And) {
                const Token op = take();
                std::unique_ptr<Node> next = parseNot(nesting, &op);
                if (!next)
                    return nullptr;
                operands.push_back(std::move(next));
            } else if (startsOperand(peek().kind)) {
                std::unique_ptr<Node> next = parseNot(nesting, nullptr);
                if (!next)
                    return nullptr;
                operands.push_back(std::move(next));
            } else {
                break;
            }
        }
        return joined(Node::And, std::move(operands));
    }

    std::unique_ptr<Node> parseNot(int nesting, const Token *after)
    {
        // NOT NOT x is x: the prefixes are counted, not nested.
        int nots = 0;
        // Points at the operator nearest to the missing operand. For a AND NOT, it moves from the
        // AND at column 3 to the NOT at column 7, and the message names the NOT.
        const Token *op = after;
        while (peek().kind == Token::Not) {
            op = &m_tokens.at(m_at);
            take();
            ++nots;
        }
        // NOT covers just the one operand that follows, so NOT a b means (NOT a) AND b.
        std::unique_ptr<Node> operand = parsePrimary(nesting, op);
        if (!operand || nots % 2 == 0)
            return operand;
        auto node = std::make_unique<Node>();
        node->kind = Node::Not;
        node->operands.push_back(std::move(operand));
        return node;
    }

    std::unique_ptr<Node> parsePrimary(int nesting, const Token *after)
    {
        const Token &t = peek();
        switch (t.kind) {
        case Token::Word:
        case Token::Phrase:
            return term(take());
        case Token::Open:
            return group(nesting);
        case Token::End:
        case Token::Close:
            // Asked before the test for ")", so that (a OR ) is reported as an OR without its
            // right side and not as a stray parenthesis.
            if (after)
                return fail(errorAt(after->column,
                                    QStringLiteral("\"%2\" at column %1 needs a word or a phrase after it."),
                                    after->text));
            if (t.kind == Token::Close)
                return fail(errorAt(t.column, QStringLiteral("The \")\" at column %1 closes no \"(\".")));
            return fail(errorAt(t.column, QStringLiteral("A word or a phrase is missing at column %1.")));
        // AND or OR stands where an operand should begin, as in AND a or a OR AND b. NOT does not
        // get this far, since parseNot has taken it; it is listed to complete the switch.
        case Token::And:
        case Token::Or:
        case Token::Not:
            break;
        }
        return fail(errorAt(
            t.column, QStringLiteral("\"%2\" at column %1 needs a word or a phrase before it."), t.text));
    }

    std::unique_ptr<Node> term(const Token &t)
    {
        // An unquoted token can hold several words: link-exchange gives "link" and "exchange",
        // which must then stand next to each other on the page, just like a quoted phrase. A token
        // of punctuation alone, such as --, is an error.
        const QStringList words = PageWords::wordsOf(t.text);
        if (words.isEmpty()) {
            if (t.kind == Token::Phrase)
                return fail(
                    errorAt(t.column, QStringLiteral("The quotation marks at column %1 hold no word.")));
            return fail(
                errorAt(t.column, QStringLiteral("\"%2\" at column %1 holds no word to look for."), t.text));
        }
        auto node = std::make_unique<Node>();
        node->words = words;
        return node;
    }

    std::unique_ptr<Node> group(int nesting)
    {
        // Kept so that the messages below can name the column of the opening parenthesis, even
        // when the fault shows much later in the text.
        const Token open = take();
        // The outermost group comes in with nesting 0, so 100 levels are accepted and the 101st is
        // refused.
        if (nesting >= maxNesting)
            return fail(errorAt(open.column, QStringLiteral("The \"(\" at column %1 nests too deep.")));
        if (peek().kind == Token::Close)
            return fail(errorAt(open.column, QStringLiteral("The parentheses at column %1 hold nothing.")));
        std::unique_ptr<Node> inner = parseOr(nesting + 1);
        if (!inner)
            return nullptr;
        // parseOr stops at ")" or at the end of the text, so anything but ")" here means that the
        // text has run out.
        if (peek().kind != Token::Close)
            return fail(errorAt(open.column, QStringLiteral("The \"(\" at column %1 is not closed.")));
        take();
        return inner;
    }

    const QList<Token> &m_tokens;
    qsizetype m_at = 0;
    bool m_failed = false;
    Error m_error;
};

// Copies the whole tree, since each node owns its operands through unique_ptr and cannot be shared
// between expressions. The recursion stays short because the parser limits the nesting.
std::unique_ptr<Node> copyOf(const Node &node)
{
    auto copy = std::make_unique<Node>();
    copy->kind = node.kind;
    copy->words = node.words;
    for (const std::unique_ptr<Node> &operand : node.operands)
        copy->operands.push_back(copyOf(*operand));
    return copy;
}

// AND stops at the first operand that fails and OR at the first that holds, so later terms may not
// be looked up at all. A Not node has exactly one operand, as parseNot builds it.
bool evaluate(const Node &node, const PageWords &page)
{
    switch (node.kind) {
    case Node::Term:
        return page.contains(node.words);
    case Node::Not:
        return !evaluate(*node.operands.front(), page);
    case Node::And:
        for (const std::unique_ptr<Node> &operand : node.operands) {
            if (!evaluate(*operand, page))
                return false;
        }
        return true;
    case Node::Or:
        for (const std::unique_ptr<Node> &operand : node.operands) {
            if (evaluate(*operand, page))
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

PageWords::PageWords(const QString &text)
    : m_words(wordsOf(text))
{
    // Records where each word stands, in rising order: for "a b a", a has the places 0 and 2 and b
    // has 1. contains relies on that order.
    for (int i = 0; i < m_words.size(); ++i)
        m_places[m_words.at(i)].append(i);
}

// "Link-Exchange 2" gives "link", "exchange" and "2". Text without a letter or digit usually gives
// an empty list, which term reports as an error.
QStringList PageWords::wordsOf(const QString &text)
{
    QStringList words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && !isWordCharacter(text.at(i)))
            ++i;
        qsizetype end = i;
        while (end < text.size() && isWordCharacter(text.at(end)))
            ++end;
        if (end > i)
            words.append(text.mid(i, end - i).toCaseFolded());
        i = end;
    }
    return words;
}

// Tries the phrase only at the places of its first word. The words must come from wordsOf, because
// they are compared exactly with the case-folded words of the page.
bool PageWords::contains(const QStringList &phrase) const
{
    if (phrase.isEmpty())
        return true;
    const auto found = m_places.constFind(phrase.first());
    if (found == m_places.cend())
        return false;
    for (int start : *found) {
        // The places rise, so once the phrase runs past the end, every later start would too. On a
        // page of 5 words, a phrase of 2 cannot start at place 4, as 4 + 2 is more than 5.
        if (start + phrase.size() > m_words.size())
            break;
        bool all = true;
        // Begins at 1: the lookup has already matched the first word.
        for (qsizetype k = 1; k < phrase.size() && all; ++k)
            all = m_words.at(start + k) == phrase.at(k);
        if (all)
            return true;
    }
    return false;
}

SearchExpression::SearchExpression() = default;
SearchExpression::~SearchExpression() = default;

// The copy gets a tree of its own, so either expression can change or go without touching the
// other; an empty one stays empty.
SearchExpression::SearchExpression(const SearchExpression &other)
    : m_root(other.m_root ? copyOf(*other.m_root) : nullptr)
{ }

SearchExpression &SearchExpression::operator=(const SearchExpression &other)
{
    if (this != &other)
        m_root = other.m_root ? copyOf(*other.m_root) : nullptr;
    return *this;
}

bool SearchExpression::parse(const QString &text, SearchExpression *expression, Error *error)
{
    QList<Token> tokens;
    if (!tokenize(text, &tokens, error))
        return false;
    // An unclosed quotation mark has returned before this point, with the earlier tree still in
    // place. After an error from the parser the expression is left empty and would match every
    // page, so the return value has to be looked at first.
    expression->m_root.reset();
    if (tokens.size() == 1) // only the end: the empty expression
        return true;
    Parser parser(tokens);
    std::unique_ptr<Node> root = parser.parse(error);
    if (!root)
        return false;
    expression->m_root = std::move(root);
    return true;
}

bool SearchExpression::matches(const PageWords &page) const
{
    return !m_root || evaluate(*m_root, page);
}
