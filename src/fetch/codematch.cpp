#include "fetch/codematch.h"

#include <QChar>

#include <algorithm>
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

// Characters upper-cased at a time by the code check.
constexpr qsizetype searchWindow = 16 * 1024;

// Units looked at together for the ASCII path of upperInto().
constexpr qsizetype asciiBlock = 64;

// Writes the length-keeping upper case of text into out, which holds text.size() units.
// A surrogate pair is upper-cased as one character; a lone surrogate stays as it is.
// Most of a page is ASCII: a block of it is upper-cased without the table, in a loop
// the compiler turns into vector instructions.
void upperInto(QStringView text, char16_t *out)
{
    const auto &table = bmpUpperTable();
    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype blockEnd = std::min(n, i + asciiBlock);
        char16_t units = 0;
        for (qsizetype j = i; j < blockEnd; ++j)
            units |= in[j];
        if (units < 0x80) {
            for (qsizetype j = i; j < blockEnd; ++j) {
                const char16_t c = in[j];
                out[j] = char16_t(c - (char16_t(c - u'a') < 26 ? 0x20 : 0));
            }
            i = blockEnd;
            continue;
        }
        for (; i < blockEnd; ++i) {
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
    }
}

// A piece of the page is upper-cased from a whole character: never from the second
// half of a surrogate pair, which is upper-cased with its first half.
qsizetype wholeCharacterStart(QStringView pageText, qsizetype at)
{
    if (at > 0 && QChar::isLowSurrogate(pageText[at].unicode())
        && QChar::isHighSurrogate(pageText[at - 1].unicode()))
        return at - 1;
    return at;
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
    QString result(text.size(), Qt::Uninitialized);
    upperInto(text, reinterpret_cast<char16_t *>(result.data()));
    return result;
}

qsizetype findCode(QStringView pageText, QStringView code, qsizetype from)
{
    if (from < 0 || from >= pageText.size())
        return -1;
    if (code.isEmpty())
        return from;
    if (code.size() > pageText.size() - from)
        return -1;
    const QString upperCode = upperSameLength(code);
    // A page can be megabytes: it is upper-cased a window at a time, each window
    // overlapping the last by the code's length less one, so a code across the edge of
    // two windows is found in the second. A window never ends between the two halves of
    // a surrogate pair, which are upper-cased together.
    const qsizetype window = std::max<qsizetype>(searchWindow, 2 * code.size());
    QString upper(std::min(window, pageText.size()), Qt::Uninitialized);
    auto *buffer = reinterpret_cast<char16_t *>(upper.data());
    qsizetype start = wholeCharacterStart(pageText, from);
    while (true) {
        qsizetype end = std::min(start + window, pageText.size());
        if (end < pageText.size() && QChar::isHighSurrogate(pageText[end - 1].unicode()))
            --end;
        const QStringView piece = pageText.sliced(start, end - start);
        upperInto(piece, buffer);
        const qsizetype found
            = QStringView(buffer, piece.size()).indexOf(upperCode, std::max<qsizetype>(0, from - start));
        if (found >= 0)
            return start + found;
        if (end == pageText.size())
            return -1;
        start = wholeCharacterStart(pageText, end - (code.size() - 1));
    }
}
