// The outgoing message with hostile names, addresses, subjects and file names: the
// bytes that go to the server must stay one well-formed message. Parsed back, it has
// one header block holding only the fields the program writes, exactly as many parts
// as were attached, and every attached file decodes to its bytes. Envelope addresses
// hold nothing that could end or split an SMTP command.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "mail/attachmentrule.h"
#include "mail/binhex.h"
#include "mail/outgoingmessage.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString text(FuzzedDataProvider &in)
{
    const std::string bytes = in.ConsumeRandomLengthString(200);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QByteArray bytes(FuzzedDataProvider &in)
{
    const std::string raw = in.ConsumeRandomLengthString(600);
    return QByteArray(raw.data(), qsizetype(raw.size()));
}

// An attached file, made as the composer makes it from the path the user chose.
MimeEntity attachment(FuzzedDataProvider &in)
{
    static const char *const encodings[]
        = {encodingBase64, encodingQuotedPrintable, encodingBinHex, encodingUu};
    const QString path = text(in);
    const AttachmentRule rule
        = attachmentRule(path, QString::fromLatin1(encodings[in.ConsumeIntegralInRange(0, 3)]));
    MimeEntity part;
    part.contentType = rule.contentType;
    part.contentSubtype = rule.contentSubtype;
    part.contentParameters = rule.contentParameters;
    part.transferEncoding = rule.transferEncoding;
    part.dispositionType = rule.dispositionType;
    part.dispositionParameters = rule.dispositionParameters;
    const QByteArray content = bytes(in);
    if (rule.bodyFromFile) {
        part.transferEncoding = textPartEncoding(content);
        part.body = content;
        part.bodyIsUtf8 = false;
    } else {
        const bool binHex = part.transferEncoding == QLatin1String(encodingBinHex);
        part.attached = binHex ? BinHexEncoder::encode(path.section(QLatin1Char('/'), -1), content) : content;
        part.hasAttachment = true;
    }
    return part;
}

OutgoingMessage message(FuzzedDataProvider &in)
{
    OutgoingMessage m;
    m.sender = {text(in), text(in)};
    if (in.ConsumeBool())
        m.replyTo = m.sender;
    m.recipients = text(in);
    m.copyRecipients = text(in);
    m.blindCopyRecipients = text(in);
    m.subject = text(in);
    m.messageIdentifier = text(in);
    m.headerLines << QStringLiteral("X-Mailer: Vellomire");
    // The program's own lines all carry an X- name.
    if (in.ConsumeBool())
        m.headerLines << QStringLiteral("X-") + text(in);
    m.date = QDateTime(QDate(2001, 3, 14), QTime(10, 22, 5));
    const int files = in.ConsumeIntegralInRange(0, 3);
    const QString body = text(in);
    if (files == 0) {
        m.root.body = body.toUtf8();
        return m;
    }
    m.boundary = QStringLiteral("12345678901_boundary");
    m.root.contentType = QStringLiteral("multipart");
    m.root.contentSubtype = QStringLiteral("mixed");
    m.root.contentParameters = {{QStringLiteral("boundary"), m.boundary}};
    MimeEntity first;
    first.body = body.toUtf8();
    m.parts << first;
    for (int i = 0; i < files; ++i)
        m.parts << attachment(in);
    return m;
}

// The names of the extra header lines that the message carries.
QSet<QByteArray> extraFieldNames(const OutgoingMessage &m)
{
    QSet<QByteArray> names;
    for (const QString &line : m.headerLines)
        if (line.contains(QLatin1Char(':')))
            names << line.left(line.indexOf(QLatin1Char(':'))).trimmed().toLatin1().toLower();
    return names;
}

// The message under test, shown with a finding.
QByteArray &rendered()
{
    static QByteArray bytes;
    return bytes;
}

void checkAt(bool ok, int line)
{
    if (ok)
        return;
    fprintf(stderr, "check at line %d failed on:\n%s\n", line, rendered().constData());
    __builtin_trap();
}
#define check(ok) checkAt(ok, __LINE__)

// Every line of the header block is a field of its own or the continuation of one;
// returns the field names in order.
QList<QByteArray> headerBlockNames(const QByteArray &block)
{
    QList<QByteArray> names;
    for (const QByteArray &line : block.split('\n')) {
        check(line.endsWith('\r') && !line.chopped(1).contains('\r') && !line.contains('\0'));
        check(line.size() <= 1000);
        if (line.startsWith(' ') || line.startsWith('\t')) {
            check(!names.isEmpty());
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        check(colon > 0);
        names << line.left(colon).toLower();
    }
    return names;
}

QList<QByteArray> parsedNames(GMimeObject *object)
{
    QList<QByteArray> names;
    GMimeHeaderList *headers = g_mime_object_get_header_list(object);
    for (int i = 0; i < g_mime_header_list_get_count(headers); ++i)
        names << QByteArray(g_mime_header_get_name(g_mime_header_list_get_header_at(headers, i))).toLower();
    return names;
}

QByteArray decodedContent(GMimePart *part)
{
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    check(content);
    GMimeStream *stream = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, stream);
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    const QByteArray out(reinterpret_cast<const char *>(array->data), qsizetype(array->len));
    g_object_unref(stream);
    return out;
}

void checkParsed(const OutgoingMessage &m, const QByteArray &rendered, const QList<QByteArray> &topNames)
{
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(rendered.constData(), size_t(rendered.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage *parsed = g_mime_parser_construct_message(parser, nullptr);
    check(parsed);
    // The parser hands the Content- fields of the header block to the body.
    GMimeObject *body = g_mime_message_get_mime_part(parsed);
    check(body && parsedNames(GMIME_OBJECT(parsed)) + parsedNames(body) == topNames);
    if (m.parts.isEmpty()) {
        check(GMIME_IS_PART(body));
    } else {
        check(GMIME_IS_MULTIPART(body));
        GMimeMultipart *multipart = GMIME_MULTIPART(body);
        check(g_mime_multipart_get_count(multipart) == m.parts.size());
        static const QSet<QByteArray> partFields
            = {"content-type", "content-transfer-encoding", "content-disposition"};
        for (int i = 0; i < m.parts.size(); ++i) {
            GMimeObject *child = g_mime_multipart_get_part(multipart, i);
            check(GMIME_IS_PART(child));
            const QList<QByteArray> names = parsedNames(child);
            check(QSet<QByteArray>(names.begin(), names.end()).size() == names.size());
            for (const QByteArray &name : names)
                check(partFields.contains(name));
            const MimeEntity &sent = m.parts.at(i);
            if (!sent.hasAttachment)
                continue;
            // BinHex text goes out as it is, with the message's CR LF line ends.
            QByteArray expected = sent.attached;
            if (sent.transferEncoding == QLatin1String(encodingBinHex))
                expected.replace('\n', "\r\n");
            check(decodedContent(GMIME_PART(child)) == expected);
        }
    }
    g_object_unref(parsed);
    g_object_unref(parser);
    g_object_unref(stream);
}

void checkEnvelope(const OutgoingMessage &m)
{
    QList<QByteArray> addresses = envelopeRecipients(m);
    addresses << envelopeSender(m);
    for (const QByteArray &address : addresses) {
        check(address.startsWith('<') && address.endsWith('>'));
        const QByteArray inner = address.mid(1, address.size() - 2);
        for (char c : inner)
            check(static_cast<unsigned char>(c) > 0x20 && c != '<' && c != '>' && c != 0x7f);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool initialised = (initialiseMime(), true);
    (void)initialised;
    FuzzedDataProvider in(data, size);
    const OutgoingMessage m = message(in);
    rendered() = renderMessage(m);

    const qsizetype blockEnd = rendered().indexOf("\r\n\r\n");
    check(blockEnd > 0);
    const QList<QByteArray> names = headerBlockNames(rendered().left(blockEnd + 1));
    static const QSet<QByteArray> fixedFields
        = {"from", "reply-to",   "to",           "cc",           "subject",
           "date", "message-id", "mime-version", "content-type", "content-transfer-encoding"};
    const QSet<QByteArray> extra = extraFieldNames(m);
    for (const QByteArray &name : names)
        check(fixedFields.contains(name) || extra.contains(name));
    for (const char *once : {"from", "subject", "date", "message-id", "mime-version", "content-type"})
        check(names.count(once) == 1);
    check(names.count("reply-to") <= 1 && names.count("to") <= 1 && names.count("cc") <= 1);
    check(!names.contains("bcc"));
    checkParsed(m, rendered(), names);
    checkEnvelope(m);
    return 0;
}
