// GMime's headers first: GLib uses the word that Qt defines as a macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "reader/mailmessage.h"

#include "reader/htmltext.h"
#include "reader/mimedocument.h"

#include <QStringDecoder>
#include <QTimeZone>

namespace {

constexpr qsizetype longestOfferedName = 200;

QString addressLine(GMimeMessage *message, GMimeAddressType type)
{
    InternetAddressList *list = g_mime_message_get_addresses(message, type);
    if (!list || internet_address_list_length(list) == 0)
        return {};
    // The list belongs to the message, but this string belongs to the caller and must be freed.
    // FALSE asks for readable text instead of the encoded form used in transport.
    char *text = internet_address_list_to_string(list, nullptr, FALSE);
    const QString out = QString::fromUtf8(text ? text : "");
    g_free(text);
    return out;
}

void readSender(GMimeMessage *message, MailMessage *out)
{
    InternetAddressList *from = g_mime_message_get_from(message);
    // Takes the first address that is a mailbox and passes over groups, which have no address of
    // their own. With no From field, or only groups, both sender fields stay empty.
    for (int i = 0; from && i < internet_address_list_length(from); ++i) {
        InternetAddress *address = internet_address_list_get_address(from, i);
        if (!INTERNET_ADDRESS_IS_MAILBOX(address))
            continue;
        const char *name = internet_address_get_name(address);
        const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        out->fromName = displayableText(QString::fromUtf8(name ? name : "")).simplified();
        out->fromAddress = QString::fromUtf8(addr ? addr : "").trimmed();
        return;
    }
}

QDateTime dateOf(GMimeMessage *message)
{
    // A missing field and a date that GMime cannot parse both give an invalid QDateTime, which the
    // list shows as an empty cell.
    if (!g_mime_object_get_header(GMIME_OBJECT(message), "Date"))
        return {};
    GDateTime *date = g_mime_message_get_date(message);
    if (!date)
        return {};
    const qint64 seconds = g_date_time_to_unix(date);
    // GLib counts the offset in microseconds and QTimeZone takes seconds: for +02:00, 7200000000
    // becomes 7200. The date thus keeps the sender's own offset.
    const int offset = int(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND);
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone(offset));
}

void readHeader(const MimeDocument &document, MailMessage *out)
{
    GMimeMessage *message = document.message();
    if (!message)
        return;
    readSender(message, out);
    out->subject = displayableText(document.header("Subject")).simplified();
    out->date = dateOf(message);
    const char *id = g_mime_message_get_message_id(message);
    out->messageId = QString::fromUtf8(id ? id : "");
    out->returnPath = document.header("Return-Path");
    QStringList lines;
    const auto add = [&](const char *name, const QString &value) {
        // simplified turns line ends inside a value into spaces, so a value cannot add a line of
        // its own to the header: a subject "Hi\nTo: x" stays one line, "Hi To: x". Empty fields
        // get no line.
        if (!value.isEmpty())
            lines << QLatin1String(name) + QLatin1String(": ") + displayableText(value).simplified();
    };
    add("From", addressLine(message, GMIME_ADDRESS_TYPE_FROM));
    add("To", addressLine(message, GMIME_ADDRESS_TYPE_TO));
    add("Cc", addressLine(message, GMIME_ADDRESS_TYPE_CC));
    add("Date", document.header("Date"));
    add("Subject", out->subject);
    out->header = lines.join(QLatin1Char('\n'));
}

QString rawText(const QByteArray &raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(raw);
    // Latin-1 has a character for every byte value, so this second attempt cannot fail: a lone
    // byte E9, an error in UTF-8, is shown as "é".
    if (utf8.hasError())
        text = QString::fromLatin1(raw);
    return displayableText(text);
}

// What a reader shows as the message's text: every text part that is not an
// attachment, the plain one of each alternative. The delivery report of a bounce
// is text too.
bool isShownText(GMimeObject *leaf)
{
    if (Mime::isAttachment(leaf))
        return false;
    return Mime::isType(leaf, "text", "plain") || Mime::isType(leaf, "text", "html")
        || Mime::isType(leaf, "message", "delivery-status");
}

// Tells whether an HTML part has a plain sibling that is shown in its place. Only direct children
// of a multipart/alternative are looked at, and an attached text file does not count, since
// isShownText would leave it out as well.
bool hasPlainAlternative(GMimeObject *parent)
{
    if (!parent || !GMIME_IS_MULTIPART(parent) || !Mime::isType(parent, "multipart", "alternative"))
        return false;
    GMimeMultipart *multipart = GMIME_MULTIPART(parent);
    for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
        GMimeObject *child = g_mime_multipart_get_part(multipart, i);
        if (Mime::isType(child, "text", "plain") && !Mime::isAttachment(child))
            return true;
    }
    return false;
}

QString shownText(const QList<MimeLeaf> &leaves)
{
    QStringList pieces;
    for (const MimeLeaf &leaf : leaves) {
        if (!isShownText(leaf.part))
            continue;
        if (Mime::isType(leaf.part, "text", "html")) {
            if (hasPlainAlternative(leaf.parent))
                continue;
            // Mime::text gives a QString, while htmlAsText takes UTF-8 bytes, hence the conversion
            // back.
            pieces << htmlAsText(Mime::text(leaf.part).toUtf8());
        } else {
            pieces << Mime::text(leaf.part);
        }
    }
    // Pieces are set apart by an empty line. The filter runs over the joined text, so it also
    // covers what came out of the HTML.
    return displayableText(pieces.join(QStringLiteral("\n\n")));
}

QString partName(GMimeObject *leaf)
{
    if (GMIME_IS_PART(leaf)) {
        if (const char *name = g_mime_part_get_filename(GMIME_PART(leaf)))
            return QString::fromUtf8(name);
    }
    return {};
}

}

QString displayableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // Of a "\r\n" pair the first half is skipped and the next turn copies the second. A
            // lone "\r" becomes a line end, so "a\r\nb\rc" gives "a\nb\nc".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue;
            out += QLatin1Char('\n');
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c.category() != QChar::Other_Control) {
            out += c;
        }
    }
    return out;
}

MailMessage mailHeaderOf(const MimeDocument &document)
{
    MailMessage out;
    readHeader(document, &out);
    out.malformed = document.isMalformed();
    return out;
}

MailMessage readMailHeader(const QByteArray &head)
{
    return mailHeaderOf(MimeDocument(head));
}

MailMessage readMailMessage(const QByteArray &raw)
{
    const MimeDocument document(raw);
    MailMessage out;
    readHeader(document, &out);
    // A malformed message gets no parts, only its bytes as text. mailPartContent returns nothing
    // for such a message, which agrees with the empty list.
    if (document.isMalformed()) {
        out.malformed = true;
        out.text = rawText(raw);
        return out;
    }
    const QList<MimeLeaf> leaves = document.leaves();
    out.text = shownText(leaves);
    // Every leaf becomes a part, including those already shown as text. Filtering here would shift
    // the indexes, because mailPartContent counts through the same unfiltered leaves.
    for (const MimeLeaf &leaf : leaves)
        out.parts.append({partName(leaf.part), Mime::typeOf(leaf.part), Mime::content(leaf.part).size()});
    return out;
}

QByteArray mailPartContent(const QByteArray &raw, int index)
{
    const MimeDocument document(raw);
    if (document.isMalformed())
        return {};
    const QList<MimeLeaf> leaves = document.leaves();
    return index >= 0 && index < leaves.size() ? Mime::content(leaves.at(index).part) : QByteArray();
}

QString offeredPartName(const QString &name, int index)
{
    QString base = name;
    // The later of the two separators counts, so "C:\docs/a.txt" gives "a.txt". With neither, both
    // searches give -1 and the whole name is kept.
    const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    base = base.mid(cut + 1);
    base.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    // Control characters are removed before this step because one of them could stand in front of
    // a dot and hide it from the test.
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    // At most 200 bytes, never cutting a character in two.
    while (base.toUtf8().size() > longestOfferedName) {
        // The limit is in UTF-8 bytes but chop removes UTF-16 units. 101 times "é" is 202 bytes,
        // and one step brings it to 200. When the unit removed was the second half of a surrogate
        // pair, the first half goes too.
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    // A name of spaces alone counts as empty; index 0 then gives "part-1".
    if (base.trimmed().isEmpty())
        return QStringLiteral("part-%1").arg(index + 1);
    return base;
}
