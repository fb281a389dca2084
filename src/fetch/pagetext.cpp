#include "fetch/pagetext.h"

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

QString decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        out[i] = (b >= 0x80 && b < 0xA0) ? cp1252High[b - 0x80] : char16_t(b);
    }
    return text;
}

QString decodeUndeclared(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

bool isWindows1252Name(const QByteArray &name)
{
    static const QByteArrayList names
        = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1",
           "latin-1",      "l1",     "us-ascii", "ascii",      "cp819",     "ibm819"};
    return names.contains(name);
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
    QByteArray charset = charsetOfContentType(contentType);
    if (charset.isEmpty())
        charset = charsetOfMeta(bytes);
    if (charset.isEmpty())
        return decodeUndeclared(bytes);
    if (isWindows1252Name(charset))
        return decodeWindows1252(bytes);
    if (charset == "utf-8" || charset == "utf8") {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return utf8(bytes);
    }
    QStringDecoder declared(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!declared.isValid())
        return decodeUndeclared(bytes);
    return declared(bytes);
}
