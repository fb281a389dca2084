// GMime's headers first: GLib uses the word that Qt defines as a macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "mail/outgoingmessage.h"

#include "mail/attachmentrule.h"

#include <QRegularExpression>

namespace {

// No text typed by the user, read from the settings or taken from a file name may
// start a header line of its own.
QByteArray headerText(const QString &text)
{
    QString flat = text;
    // Each character becomes a space of its own, so "Hi\r\nBcc: x" turns into "Hi  Bcc: x" and
    // stays within one header line.
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat.toUtf8();
}

// An envelope address may hold nothing that ends or splits an SMTP command.
QByteArray envelopeAddress(const QString &address)
{
    QByteArray out;
    for (char c : address.trimmed().toUtf8()) {
        if (static_cast<unsigned char>(c) > 0x20 && c != '<' && c != '>' && c != 0x7f)
            out.append(c);
    }
    // An empty address gives "<>".
    return '<' + out + '>';
}

QList<Mailbox> mailboxesOf(InternetAddressList *list)
{
    QList<Mailbox> out;
    // A null list, which the parser returns for text it cannot read, gives an empty result.
    for (int i = 0; list && i < internet_address_list_length(list); ++i) {
        InternetAddress *address = internet_address_list_get_address(list, i);
        // A group has members instead of an address of its own, so it is flattened by recursion;
        // the mailbox cast below would not fit it.
        if (INTERNET_ADDRESS_IS_GROUP(address)) {
            out += mailboxesOf(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)));
            continue;
        }
        const char *name = internet_address_get_name(address);
        const char *addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        // GMime may return null for a missing name, which becomes an empty string.
        out.append({QString::fromUtf8(name ? name : ""), QString::fromUtf8(addr ? addr : "")});
    }
    return out;
}

// A comma or semicolon separates addresses, except inside a quoted name ("Smith, J."
// <j@x.org>), a comment or the brackets around an address.
QStringList splitAddressList(const QString &text)
{
    QStringList items;
    QString item;
    bool quoted = false;
    int comment = 0;
    bool bracketed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash in a quoted name is copied along with the character after it, so an escaped
        // quote does not end the name.
        if (quoted && c == QLatin1Char('\\') && i + 1 < text.size()) {
            item += c;
            item += text.at(++i);
            continue;
        }
        if (c == QLatin1Char('"') && comment == 0)
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++comment;
        else if (!quoted && c == QLatin1Char(')') && comment > 0)
            --comment;
        else if (!quoted && comment == 0 && c == QLatin1Char('<'))
            bracketed = true;
        else if (!quoted && comment == 0 && c == QLatin1Char('>'))
            bracketed = false;
        else if (!quoted && comment == 0 && !bracketed && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            items << item;
            item.clear();
            continue;
        }
        item += c;
    }
    // The last item has no separator after it. Empty items are kept here, and parseAddressList
    // skips them.
    items << item;
    return items;
}

void addMailboxes(GMimeMessage *message, GMimeAddressType type, const QString &text)
{
    // Uses the same parser as envelopeRecipients, so the addresses shown in the header and those
    // used for delivery come from one reading of the text.
    for (const Mailbox &box : parseAddressList(text))
        g_mime_message_add_mailbox(message, type, headerText(box.name).constData(),
                                   headerText(box.address).constData());
}

// The right-hand side of the Message-ID: the sender's domain.
QByteArray messageIdDomain(const QString &senderAddress)
{
    const QString domain = senderAddress.section(QLatin1Char('@'), -1).trimmed();
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9.-]+$"));
    if (!senderAddress.contains(QLatin1Char('@')) || !valid.match(domain).hasMatch())
        return "localhost";
    return domain.toLatin1();
}

QByteArray messageIdLeft(const QString &identifier)
{
    QByteArray out;
    for (char c : identifier.toUtf8()) {
        // Drops what would break the identifier's syntax, such as a space, "@" or angle brackets;
        // "199912036000_Quillox" passes unchanged.
        if (static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f
            && !QByteArray("<>@\"()[]\\,;:").contains(c))
            out.append(c);
    }
    // The fallback keeps the left side from being empty when no character survives.
    return out.isEmpty() ? QByteArray("message") : out;
}

void setDate(GMimeMessage *message, const QDateTime &when)
{
    // The zone and the clock fields below come from the same QDateTime, so the header gives its
    // local time with the matching offset. Fractions of a second are dropped.
    GTimeZone *zone = g_time_zone_new_offset(when.offsetFromUtc());
    GDateTime *date = g_date_time_new(zone, when.date().year(), when.date().month(), when.date().day(),
                                      when.time().hour(), when.time().minute(), when.time().second());
    g_mime_message_set_date(message, date);
    // The message holds its own reference to the date, so the local one is released.
    g_date_time_unref(date);
    g_time_zone_unref(zone);
}

void appendHeaderLine(GMimeObject *object, const QString &line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const QString name = line.left(colon).trimmed();
    // Printable ASCII without space or colon, the characters a header field name may have.
    static const QRegularExpression fieldName(QStringLiteral("^[!-9;-~]+$"));
    // A line without a colon or with an unusable name is left out silently. The test on colon is
    // needed because left(-1) returns the whole line, which could look like a valid name.
    if (colon < 0 || !fieldName.match(name).hasMatch())
        return;
    // Only the first colon divides the line, so "X-Ref: a:b" keeps "a:b" as its value.
    g_mime_object_append_header(object, name.toLatin1().constData(),
                                headerText(line.mid(colon + 1).trimmed()).constData(), "utf-8");
}

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool hasParameter(const MimeParameters &parameters, const char *name)
{
    for (const MimeParameter &p : parameters) {
        if (p.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// GMime's quoted-printable treats every LF as a line break, which suits text but
// turns a file's LF bytes into CR LF. A file is encoded here with every byte outside
// the printable range written as =XX, so it decodes to exactly its bytes.
QByteArray binaryQuotedPrintable(const QByteArray &bytes)
{
    // Leaves room for the "=" of a soft line break within the 76 characters that quoted-printable
    // allows per line.
    constexpr int maxLine = 75;
    QByteArray out;
    int line = 0;
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Space is encoded as well, so no line can end in a blank that a server might strip. The
        // bytes of "A=\n" become "A=3D=0A".
        const QByteArray token = u >= 33 && u <= 126 && c != '='
            ? QByteArray(1, c)
            : '=' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        // The break comes before a token that would not fit, so an =XX group is never split
        // between two lines.
        if (line + token.size() > maxLine) {
            out.append("=\n");
            line = 0;
        }
        out.append(token);
        line += int(token.size());
    }
    return out;
}

void setContent(GMimePart *part, const QByteArray &bytes,
                GMimeContentEncoding encoding = GMIME_CONTENT_ENCODING_DEFAULT)
{
    // GMime copies the buffer, so the caller's bytes may be a temporary. The encoding argument
    // says how these bytes are already encoded, with DEFAULT for raw ones.
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeDataWrapper *wrapper = g_mime_data_wrapper_new_with_stream(stream, encoding);
    g_mime_part_set_content(part, wrapper);
    // The part keeps its own reference to the wrapper, and the wrapper one to the stream, so
    // releasing both here leaves the part as owner.
    g_object_unref(wrapper);
    g_object_unref(stream);
}

void setTransferEncoding(GMimePart *part, const MimeEntity &entity, bool textContent)
{
    QString encoding = entity.transferEncoding.trimmed().toLower();
    if (encoding == QLatin1String(encodingBinHex)) {
        // No library knows BinHex: the content is already encoded, the label is ours.
        g_mime_object_set_header(GMIME_OBJECT(part), "Content-Transfer-Encoding", encodingBinHex, nullptr);
        return;
    }
    // A 7bit (or missing) label is only put on data that is 7-bit clean.
    if (textContent
        && (encoding.isEmpty() || encoding == QLatin1String("7bit") || encoding == QLatin1String("8bit")))
        encoding = textPartEncoding(entity.body);
    GMimeContentEncoding value = g_mime_content_encoding_from_string(encoding.toLatin1().constData());
    // A name GMime does not know, or no name on an attached file, comes back as DEFAULT and
    // becomes base64, which can carry any bytes.
    if (value == GMIME_CONTENT_ENCODING_DEFAULT)
        value = GMIME_CONTENT_ENCODING_BASE64;
    g_mime_part_set_content_encoding(part, value);
}

// Builds one part from its type, parameters, disposition and content. The caller owns the returned
// object and must release it. An entity without a type or subtype is rendered as text/plain.
GMimeObject *renderEntity(const MimeEntity &entity)
{
    const QByteArray type
        = entity.contentType.isEmpty() ? QByteArray("text") : headerText(entity.contentType);
    const QByteArray subtype
        = entity.contentSubtype.isEmpty() ? QByteArray("plain") : headerText(entity.contentSubtype);
    GMimePart *part = g_mime_part_new_with_type(type.constData(), subtype.constData());
    GMimeObject *object = GMIME_OBJECT(part);
    for (const MimeParameter &p : entity.contentParameters)
        g_mime_object_set_content_type_parameter(object, headerText(p.name).constData(),
                                                 headerText(p.value).constData());
    const bool text = !entity.hasAttachment;
    // A charset is added only if the entity names none and its body is known to be UTF-8. Raw
    // bytes stay unlabelled, since their charset is not known here.
    if (text && type == "text" && !hasParameter(entity.contentParameters, "charset") && entity.bodyIsUtf8)
        g_mime_object_set_content_type_parameter(object, "charset",
                                                 isAscii(entity.body) ? "us-ascii" : "utf-8");
    if (!entity.dispositionType.isEmpty()) {
        GMimeContentDisposition *disposition = g_mime_content_disposition_new();
        g_mime_content_disposition_set_disposition(disposition,
                                                   headerText(entity.dispositionType).constData());
        for (const MimeParameter &p : entity.dispositionParameters)
            g_mime_content_disposition_set_parameter(disposition, headerText(p.name).constData(),
                                                     headerText(p.value).constData());
        g_mime_object_set_content_disposition(object, disposition);
        g_object_unref(disposition);
    }
    // Quoted-printable files take a path of their own, because GMime's encoder would change their
    // LF bytes.
    const bool fileAsQuotedPrintable = !text
        && entity.transferEncoding.trimmed().compare(QLatin1String(encodingQuotedPrintable),
                                                     Qt::CaseInsensitive)
            == 0;
    if (fileAsQuotedPrintable) {
        // Already encoded: GMime writes it as it is.
        setContent(part, binaryQuotedPrintable(entity.attached), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
        // The part's encoding must equal the one given for its content, or GMime would encode the
        // text a second time.
        g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
        return object;
    }
    setContent(part, text ? entity.body : entity.attached);
    setTransferEncoding(part, entity, text);
    return object;
}

// True when a line of the part's text starts with the multipart delimiter.
bool holdsDelimiter(GMimeObject *object, const QByteArray &boundary)
{
    // Looks at the part as rendered, with its headers and encoded content, because that is the
    // text a reader searches for the delimiter.
    char *text = g_mime_object_to_string(object, nullptr);
    const QByteArray rendered(text);
    g_free(text);
    const QByteArray delimiter = "--" + boundary;
    // The first line has no line break before it, hence the separate startsWith. A line that
    // merely begins with the delimiter also counts, so with boundary "b1" the line "--b1x" matches
    // too.
    return rendered.startsWith(delimiter) || rendered.contains("\n" + delimiter);
}

// A part whose text holds a line with the boundary (a file that quotes it, by chance or
// on purpose) would end early and let its rest be read as parts or headers of their
// own. Such a part goes out in base64, whose alphabet has no "_" and no "-" run at a
// line start, so it can never hold the delimiter. BinHex text has no "_" either.
GMimeObject *renderPart(const MimeEntity &entity, const QByteArray &boundary)
{
    GMimeObject *object = renderEntity(entity);
    const bool binHex
        = entity.transferEncoding.trimmed().compare(QLatin1String(encodingBinHex), Qt::CaseInsensitive) == 0;
    // Without a boundary there is nothing to compare. BinHex content is already encoded and must
    // keep its label, so it is not switched to base64.
    if (boundary.isEmpty() || binHex || !holdsDelimiter(object, boundary))
        return object;
    g_object_unref(object);
    // Works on a copy, as the entity belongs to the caller's message. The first rendering is
    // released and the part is built again from the same content.
    MimeEntity safe = entity;
    safe.transferEncoding = QStringLiteral("base64");
    return renderEntity(safe);
}

GMimeObject *renderBody(const OutgoingMessage &message)
{
    // Without parts the root entity is the whole body. Once parts exist, only the root's type and
    // parameters are used and its body text is not written, so that text must be in a part.
    if (message.parts.isEmpty())
        return renderEntity(message.root);
    // The root's subtype counts only if its type is multipart; a text/plain root with parts goes
    // out as multipart/mixed.
    const QString subtype
        = message.root.contentType.compare(QLatin1String("multipart"), Qt::CaseInsensitive) == 0
            && !message.root.contentSubtype.isEmpty()
        ? message.root.contentSubtype
        : QStringLiteral("mixed");
    GMimeMultipart *multipart = g_mime_multipart_new_with_subtype(headerText(subtype).constData());
    for (const MimeParameter &p : message.root.contentParameters) {
        // The boundary comes only from message.boundary, the value each part is checked against.
        // Another one from the parameters would make that check meaningless.
        if (p.name.compare(QLatin1String("boundary"), Qt::CaseInsensitive) != 0)
            g_mime_object_set_content_type_parameter(GMIME_OBJECT(multipart), headerText(p.name).constData(),
                                                     headerText(p.value).constData());
    }
    const QByteArray boundary = headerText(message.boundary);
    if (!boundary.isEmpty())
        g_mime_multipart_set_boundary(multipart, boundary.constData());
    for (const MimeEntity &part : message.parts) {
        GMimeObject *child = renderPart(part, boundary);
        g_mime_multipart_add(multipart, child);
        // The multipart has taken its own reference to the child.
        g_object_unref(child);
    }
    return GMIME_OBJECT(multipart);
}

}

void initialiseMime()
{
    g_mime_init();
}

QList<Mailbox> parseAddressList(const QString &text)
{
    QList<Mailbox> out;
    // Line breaks become spaces first, so a list typed over several lines is read as one.
    const QString flat = QString::fromUtf8(headerText(text));
    for (const QString &item : splitAddressList(flat)) {
        if (item.trimmed().isEmpty())
            continue;
        // Each item is parsed separately, so one unreadable address does not affect its
        // neighbours.
        InternetAddressList *list = internet_address_list_parse(nullptr, item.trimmed().toUtf8().constData());
        const QList<Mailbox> boxes = mailboxesOf(list);
        if (list)
            g_object_unref(list);
        // An item GMime finds no mailbox in is kept as typed, so a mistyped address is not dropped
        // silently from the recipients.
        out += boxes.isEmpty() ? QList<Mailbox>{{QString(), item.trimmed()}} : boxes;
    }
    return out;
}

QList<QByteArray> envelopeRecipients(const OutgoingMessage &message)
{
    QList<QByteArray> out;
    // Blind copies must be included here, since renderMessage leaves them out and the envelope is
    // their only route. Duplicates stay: an address in both To and Cc is listed twice.
    for (const QString *list : {&message.recipients, &message.copyRecipients, &message.blindCopyRecipients}) {
        for (const Mailbox &box : parseAddressList(*list))
            out.append(envelopeAddress(box.address));
    }
    return out;
}

QByteArray envelopeSender(const OutgoingMessage &message)
{
    return envelopeAddress(message.sender.address);
}

QByteArray renderMessage(const OutgoingMessage &message)
{
    GMimeMessage *mime = g_mime_message_new(FALSE);
    // The same object under its base type, not a second reference, so it needs no release of its
    // own.
    GMimeObject *object = GMIME_OBJECT(mime);
    g_mime_message_add_mailbox(mime, GMIME_ADDRESS_TYPE_FROM, headerText(message.sender.name).constData(),
                               headerText(message.sender.address).constData());
    if (!message.replyTo.address.isEmpty())
        g_mime_message_add_mailbox(mime, GMIME_ADDRESS_TYPE_REPLY_TO,
                                   headerText(message.replyTo.name).constData(),
                                   headerText(message.replyTo.address).constData());
    // Headers are set before the body is attached, and blind copies are left out on purpose.
    addMailboxes(mime, GMIME_ADDRESS_TYPE_TO, message.recipients);
    addMailboxes(mime, GMIME_ADDRESS_TYPE_CC, message.copyRecipients);
    g_mime_message_set_subject(mime, headerText(message.subject).constData(), "utf-8");
    // A message without a valid date is stamped with the time of rendering.
    setDate(mime, message.date.isValid() ? message.date : QDateTime::currentDateTime());
    const QByteArray id
        = messageIdLeft(message.messageIdentifier) + '@' + messageIdDomain(message.sender.address);
    g_mime_message_set_message_id(mime, id.constData());
    for (const QString &line : message.headerLines)
        appendHeaderLine(object, line);
    GMimeObject *body = renderBody(message);
    g_mime_message_set_mime_part(mime, body);
    g_object_unref(body);

    // A copy of the default options, so that the newline setting applies to this message alone.
    GMimeFormatOptions *format = g_mime_format_options_clone(nullptr);
    // Servers refuse bare LF line ends.
    g_mime_format_options_set_newline_format(format, GMIME_NEWLINE_FORMAT_DOS);
    GMimeStream *stream = g_mime_stream_mem_new();
    g_mime_object_write_to_stream(object, format, stream);
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    // The byte array belongs to the stream, so its bytes are copied before the stream is released.
    const QByteArray out(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
    g_object_unref(stream);
    g_mime_format_options_free(format);
    // Releases the message together with the body it holds.
    g_object_unref(mime);
    return out;
}
