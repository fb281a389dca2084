// GMime's headers first: GLib uses the word that Qt defines as a macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "reader/mimedocument.h"

#include <QStringDecoder>

#include <mutex>

namespace {

// GMime calls this during the parse with the flag that parseMessage() was given. The flag is only
// ever set here, so one of the listed codes is enough to mark the message, whatever follows; other
// warnings leave it alone.
void noteWarning(gint64, GMimeParserWarning code, const gchar *, gpointer damaged)
{
    switch (code) {
    case GMIME_WARN_MALFORMED_MESSAGE:
    case GMIME_CRIT_INVALID_HEADER_NAME:
    case GMIME_CRIT_CONFLICTING_HEADER:
    case GMIME_CRIT_CONFLICTING_PARAMETER:
    case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY:
    case GMIME_CRIT_NESTING_OVERFLOW:
    case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT:
        *static_cast<bool *>(damaged) = true;
        break;
    default:
        break;
    }
}

// The caller owns the result and must unref it; null means that no message could be read. The flag
// must start out false, because it is not reset here.
GMimeMessage *parseMessage(const QByteArray &raw, bool *damaged)
{
    // The stream takes its own copy of the bytes, so the message may outlive raw. The unrefs below
    // drop only the references held here.
    GMimeStream *stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
    GMimeParser *parser = g_mime_parser_new_with_stream(stream);
    GMimeParserOptions *options = g_mime_parser_options_new();
    g_mime_parser_options_set_warning_callback(options, noteWarning, damaged);
    GMimeMessage *message = g_mime_parser_construct_message(parser, options);
    g_mime_parser_options_free(options);
    g_object_unref(parser);
    g_object_unref(stream);
    return message;
}

bool canConvert(const char *charset)
{
    // The converter is opened only to learn whether the charset is known, and closed again at
    // once.
    iconv_t converter = g_mime_iconv_open("UTF-8", charset);
    if (converter == iconv_t(-1))
        return false;
    g_mime_iconv_close(converter);
    return true;
}

QString fromUtf8OrLatin(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call. The bytes "caf" and 0xE9 thus fail as UTF-8 and come out as "café" from
    // Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Not every Qt build has this codec; Latin-1 is built in and takes any byte.
    QStringDecoder windows("windows-1252");
    return windows.isValid() ? QString(windows.decode(bytes)) : QString::fromLatin1(bytes);
}

}

void initialiseMimeParser()
{
    static std::once_flag once;
    // Threads that arrive together wait here until g_mime_init() has returned, so none parses too
    // early.
    std::call_once(once, [] { g_mime_init(); });
}

MimeDocument::MimeDocument(const QByteArray &raw)
{
    initialiseMimeParser();
    m_message = parseMessage(raw, &m_damaged);
    // A message without a single header field is not mail at all.
    if (m_message && !g_mime_object_get_header_list(GMIME_OBJECT(m_message)))
        m_damaged = true;
    // GMime can build a message from bytes that hold no header field; its list then exists but
    // counts 0.
    if (m_message
        && g_mime_header_list_get_count(g_mime_object_get_header_list(GMIME_OBJECT(m_message))) == 0)
        m_damaged = true;
}

MimeDocument::~MimeDocument()
{
    if (m_message)
        g_object_unref(m_message);
}

// The pointers are borrowed from the message and stay valid only while this document lives.
// Without a message or a body the list is empty, and a body that is no multipart gives one leaf
// with a null parent.
QList<MimeLeaf> MimeDocument::leaves() const
{
    QList<MimeLeaf> out;
    GMimeObject *root = m_message ? g_mime_message_get_mime_part(m_message) : nullptr;
    if (!root)
        return out;
    // Depth first, with a stack of our own: nesting may be deep.
    QList<MimeLeaf> stack{{root, nullptr}};
    while (!stack.isEmpty()) {
        const MimeLeaf step = stack.takeLast();
        if (GMIME_IS_MULTIPART(step.part)) {
            GMimeMultipart *multipart = GMIME_MULTIPART(step.part);
            // Children are pushed last to first because takeLast() takes the newest: parts A, B, C
            // go in as C, B, A and come out as A, B, C. If A is a multipart, its own children come
            // out before B.
            for (int i = g_mime_multipart_get_count(multipart); i > 0; --i)
                stack.append(MimeLeaf{g_mime_multipart_get_part(multipart, i - 1), step.part});
        } else {
            out.append(step);
        }
    }
    return out;
}

QString MimeDocument::header(const char *name) const
{
    return m_message ? Mime::header(GMIME_OBJECT(m_message), name) : QString();
}

namespace Mime {

QString typeOf(GMimeObject *object)
{
    GMimeContentType *type = object ? g_mime_object_get_content_type(object) : nullptr;
    if (!type)
        return QStringLiteral("text/plain");
    const char *media = g_mime_content_type_get_media_type(type);
    const char *sub = g_mime_content_type_get_media_subtype(type);
    return (QString::fromUtf8(media ? media : "text") + QLatin1Char('/')
            + QString::fromUtf8(sub ? sub : "plain"))
        .toLower();
}

bool isType(GMimeObject *object, const char *type, const char *subtype)
{
    GMimeContentType *content = object ? g_mime_object_get_content_type(object) : nullptr;
    return content && g_mime_content_type_is_type(content, type, subtype);
}

QString parameter(GMimeObject *object, const char *name)
{
    const char *value = object ? g_mime_object_get_content_type_parameter(object, name) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

bool isAttachment(GMimeObject *object)
{
    // A part without a disposition is no attachment, even if its type carries a file name.
    GMimeContentDisposition *disposition = object ? g_mime_object_get_content_disposition(object) : nullptr;
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

QByteArray content(GMimeObject *object)
{
    // An object that is neither an attached message nor a plain part writes nothing and gives an
    // empty array.
    GMimeStream *stream = g_mime_stream_mem_new();
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage *attached = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (attached)
            g_mime_object_write_to_stream(GMIME_OBJECT(attached), nullptr, stream);
    } else if (GMIME_IS_PART(object)) {
        GMimeDataWrapper *wrapper = g_mime_part_get_content(GMIME_PART(object));
        if (wrapper)
            g_mime_data_wrapper_write_to_stream(wrapper, stream);
    }
    // The byte array belongs to the stream, so its bytes are copied before the unref.
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    const QByteArray out(reinterpret_cast<const char *>(bytes->data), qsizetype(bytes->len));
    g_object_unref(stream);
    return out;
}

QString text(GMimeObject *object)
{
    if (GMIME_IS_TEXT_PART(object)) {
        // GMime converts from the part's charset; without one, or with one it does not
        // know, the bytes are read as UTF-8 when they are, else as Windows-1252.
        const char *charset = g_mime_text_part_get_charset(GMIME_TEXT_PART(object));
        if (charset && canConvert(charset)) {
            if (char *converted = g_mime_text_part_get_text(GMIME_TEXT_PART(object))) {
                const QString out = QString::fromUtf8(converted);
                g_free(converted);
                return out;
            }
        }
    }
    // Objects that are not text parts end here too, as does a text part whose conversion returned
    // null.
    return fromUtf8OrLatin(content(object));
}

QString header(GMimeObject *object, const char *name)
{
    const char *value = object ? g_mime_object_get_header(object, name) : nullptr;
    // simplified() also turns the line break and indent of a folded value into one space.
    return value ? QString::fromUtf8(value).simplified() : QString();
}

// The parser must have been initialised before this is called. The damage flag is dropped, since a
// bare block of fields is no complete message.
QList<QPair<QString, QString>> headerFields(const QByteArray &block)
{
    QList<QPair<QString, QString>> out;
    bool damaged = false;
    // The fields end at the first empty line; the parser reads them as a message's.
    GMimeMessage *message = parseMessage(block + "\n\n", &damaged);
    if (!message)
        return out;
    GMimeHeaderList *headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    // Walking by index keeps the order of the fields and gives repeated names an entry each.
    for (int i = 0; i < count; ++i) {
        GMimeHeader *field = g_mime_header_list_get_header_at(headers, i);
        const char *name = g_mime_header_get_name(field);
        const char *value = g_mime_header_get_value(field);
        out.append({QString::fromUtf8(name ? name : ""), QString::fromUtf8(value ? value : "").simplified()});
    }
    // The names and values belong to the message, so it is released only after they were copied
    // into the list.
    g_object_unref(message);
    return out;
}

}
