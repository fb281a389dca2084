#include "fetch/codematch.h"

#include <QChar>

#include <array>

namespace {

// Upper case of every UTF-16 unit that is a character of its own; a unit whose upper
// case needs a surrogate pair maps to itself. Surrogate units map to themselves and are
// handled in pairs by the caller.
const std::array<char16_t, 0x10000> &bmpUpperTable()
{
    static const auto table = [] {
        std::array<char16_t, 0x10000> t{};
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t up = QChar::toUpper(c);
            t[c] = char16_t(up <= 0xFFFF ? up : c);
        }
        return t;
    }();
    return table;
}

} // namespace

QString trimBlanks(const QString &code)
{
    qsizetype first = 0;
    qsizetype last = code.size();
    while (first < last && code.at(first) == u' ')
        ++first;
    while (last > first && code.at(last - 1) == u' ')
        --last;
    return code.mid(first, last - first);
}

QString upperSameLength(QStringView text)
{
    const auto &table = bmpUpperTable();
    QString result(text.size(), Qt::Uninitialized);
    const char16_t *in = text.utf16();
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(c, in[i + 1]));
            if (QChar::requiresSurrogates(up)) {
                out[i] = QChar::highSurrogate(up);
                out[i + 1] = QChar::lowSurrogate(up);
            } else {
                out[i] = c;
                out[i + 1] = in[i + 1];
            }
            ++i;
            continue;
        }
        out[i] = table[c];
    }
    return result;
}

qsizetype findCode(QStringView pageText, QStringView code)
{
    if (pageText.isEmpty())
        return -1;
    if (code.isEmpty())
        return 0;
    if (code.size() > pageText.size())
        return -1;
    const QString upperCode = upperSameLength(code);
    const QString upperPage = upperSameLength(pageText);
    return QStringView(upperPage).indexOf(upperCode);
}
