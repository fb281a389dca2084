// The web robot's search expression on any text, matched against a page made of the
// same text. Beside running without harm it must keep its laws: an error names a
// column within the text, and NOT (expression) matches exactly where the expression
// does not.
#include "robot/searchexpression.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    SearchExpression expression;
    SearchExpression::Error error;
    if (!SearchExpression::parse(text, &expression, &error)) {
        if (error.column < 1 || error.column > text.size() + 1 || error.message.isEmpty())
            __builtin_trap();
        return 0;
    }
    const PageWords page(text);
    const bool matched = expression.matches(page);
    if (expression.isEmpty() && !matched)
        __builtin_trap();
    SearchExpression negated;
    if (!expression.isEmpty()
        && SearchExpression::parse(QStringLiteral("NOT (") + text + QStringLiteral(")"), &negated, &error)
        && negated.matches(page) == matched)
        __builtin_trap();
    return 0;
}
