#include "fetch/pagetext.h"

#include "fetch/encodinglabel.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Browsers look for the meta declaration in the first 1024 bytes; pages with a long
// head put it a little further, so look a bit further too.
constexpr qsizetype metaScanBytes = 4096;

// Windows-1252 differs from ISO-8859-1 only in 0x80..0x9F; the five unassigned bytes
// map to the C1 controls of the same value, as browsers do.
constexpr char16_t cp1252High[32]
    = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
       0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A single-byte encoding: each byte is one character, ASCII as it is.
template<typename HighByte> QString decodeByteWise(const QByteArray &bytes, HighByte high)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        out[i] = b < 0x80 ? char16_t(b) : high(b);
    }
    return text;
}

QString decodeWindows1252(const QByteArray &bytes)
{
    return decodeByteWise(bytes,
                          [](unsigned char b) { return b < 0xA0 ? cp1252High[b - 0x80] : char16_t(b); });
}

QString decodeUndeclared(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

// Bytes 0x80..0xFF stand for the private-use characters U+F780..U+F7FF.
QString decodeUserDefined(const QByteArray &bytes)
{
    return decodeByteWise(bytes, [](unsigned char b) { return char16_t(0xF780 + b - 0x80); });
}

// Where the list's encoding and the decoder of the same name differ, the decoder that
// reads as browsers do.
const char *decoderName(const QByteArray &encoding)
{
    static const QHash<QByteArray, const char *> names = {{"GBK", "GB18030"},
                                                          {"ISO-8859-8-I", "ISO-8859-8"},
                                                          {"EUC-KR", "windows-949"},
                                                          {"Shift_JIS", "windows-31j"},
                                                          {"Big5", "Big5-HKSCS"}};
    return names.value(encoding, encoding.constData());
}

// The bytes after any byte-order mark, in an encoding of the list; one that cannot be
// decoded here is read as an undeclared page.
QString decodeAs(const QByteArray &encoding, const QByteArray &bytes)
{
    if (encoding == "windows-1252")
        return decodeWindows1252(bytes);
    if (encoding == "x-user-defined")
        return decodeUserDefined(bytes);
    // Browsers never decode these (text in them could hide markup from a check): the
    // page shows as one replacement character, and so no code is found in it.
    if (encoding == "replacement")
        return bytes.isEmpty() ? QString() : QString(QChar::ReplacementCharacter);
    // Any byte-order mark is gone already: a U+FEFF left at the start is text.
    constexpr auto flags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder decoder(decoderName(encoding), flags);
    if (!decoder.isValid())
        return decodeUndeclared(bytes);
    return decoder(bytes);
}

struct ByteOrderMark
{
    QByteArray bytes;
    const char *encoding;
};

// The encoding a byte-order mark at the start names, or empty.
QByteArray encodingOfByteOrderMark(const QByteArray &bytes, qsizetype *markLength)
{
    static const ByteOrderMark marks[]
        = {{"\xEF\xBB\xBF", "UTF-8"}, {"\xFE\xFF", "UTF-16BE"}, {"\xFF\xFE", "UTF-16LE"}};
    for (const ByteOrderMark &mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            *markLength = mark.bytes.size();
            return mark.encoding;
        }
    }
    return {};
}

QByteArray charsetAfter(const QByteArray &text, qsizetype from)
{
    qsizetype i = from;
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '"' || text.at(i) == '\''))
        ++i;
    qsizetype end = i;
    while (end < text.size()) {
        const char c = text.at(end);
        if (c == ';' || c == '"' || c == '\'' || c == ' ' || c == '>' || c == '/' || c == ',')
            break;
        ++end;
    }
    return text.mid(i, end - i).trimmed().toLower();
}

} // namespace

QByteArray charsetOfContentType(const QByteArray &contentType)
{
    const QByteArray lower = contentType.toLower();
    const qsizetype at = lower.indexOf("charset");
    if (at < 0)
        return {};
    qsizetype eq = at + 7;
    while (eq < lower.size() && lower.at(eq) == ' ')
        ++eq;
    if (eq >= lower.size() || lower.at(eq) != '=')
        return {};
    return charsetAfter(lower, eq + 1);
}

QByteArray charsetOfMeta(const QByteArray &bytes)
{
    // Pages are decoded on the transfer threads; a QRegularExpression is not to be
    // shared between threads.
    thread_local const QRegularExpression meta(
        QStringLiteral("<meta\\b[^>]*?\\bcharset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(metaScanBytes));
    const QRegularExpressionMatch match = meta.match(head);
    if (!match.hasMatch())
        return {};
    return match.captured(1).toLatin1().toLower();
}

QString decodePageText(const QByteArray &bytes, const QByteArray &contentType)
{
    qsizetype markLength = 0;
    const QByteArray marked = encodingOfByteOrderMark(bytes, &markLength);
    if (!marked.isEmpty())
        return decodeAs(marked, bytes.mid(markLength));
    const QByteArray declared = encodingOfLabel(charsetOfContentType(contentType));
    if (!declared.isEmpty())
        return decodeAs(declared, bytes);
    QByteArray meta = encodingOfLabel(charsetOfMeta(bytes));
    // A page whose <meta> could be read is not UTF-16, and x-user-defined in a <meta>
    // stands for the single-byte encoding browsers use for Western pages.
    if (meta == "UTF-16LE" || meta == "UTF-16BE")
        meta = "UTF-8";
    else if (meta == "x-user-defined")
        meta = "windows-1252";
    if (!meta.isEmpty())
        return decodeAs(meta, bytes);
    return decodeUndeclared(bytes);
}
