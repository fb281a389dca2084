// The wildcard pattern matcher, pattern and text both fuzzed. Beside running without
// harm on anything, it must keep the laws of "*": a leading or trailing "*" admits
// every text the pattern matched with anything before or after it, and a text whose
// special characters are bracketed matches itself.
#include "store/pattern.h"

#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString text(FuzzedDataProvider &in)
{
    const std::string bytes = in.ConsumeRandomLengthString(300);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString literalPattern(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString pattern = text(in);
    const QString value = text(in);
    const QString before = text(in);
    const QString after = text(in);

    const bool matched = WildcardPattern(pattern).matches(value);
    check(WildcardPattern(QStringLiteral("*")).matches(value));
    check(WildcardPattern(literalPattern(value)).matches(value));
    if (matched) {
        check(WildcardPattern(QLatin1Char('*') + pattern).matches(before + value));
        check(WildcardPattern(pattern + QLatin1Char('*')).matches(value + after));
        check(WildcardPattern(QLatin1Char('*') + pattern + QLatin1Char('*')).matches(before + value + after));
    }
    return 0;
}
