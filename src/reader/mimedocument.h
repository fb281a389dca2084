#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;

// A part of the tree that is not a multipart, with the multipart that holds it.
struct MimeLeaf
{
    GMimeObject *part = nullptr;
    GMimeObject *parent = nullptr;
};

// A received message parsed by GMime, for the reader's own files: the message tree
// and whether the parser met damage it could not read past.
class MimeDocument
{
public:
    explicit MimeDocument(const QByteArray &raw);
    ~MimeDocument();
    MimeDocument(const MimeDocument &) = delete;
    MimeDocument &operator=(const MimeDocument &) = delete;

    GMimeMessage *message() const { return m_message; }
    // No message could be read, or its structure is broken beyond what GMime mends.
    bool isMalformed() const { return !m_message || m_damaged; }

    // The leaves of the tree in order: every part that is not a multipart. A message
    // attached whole (message/rfc822) is one leaf.
    QList<MimeLeaf> leaves() const;

    // A header of the message, decoded (RFC 2047) and unfolded; empty when absent.
    QString header(const char *name) const;

private:
    GMimeMessage *m_message = nullptr;
    bool m_damaged = false;
};

// Once per process, before the first parse (any thread).
void initialiseMimeParser();

// Helpers on GMime objects, used by the message summary and the bounce recogniser.
namespace Mime {
// "text/plain", lower case; "text/plain" when the part has no type.
QString typeOf(GMimeObject *object);
bool isType(GMimeObject *object, const char *type, const char *subtype);
QString parameter(GMimeObject *object, const char *name);
bool isAttachment(GMimeObject *object);
// The decoded content of a leaf (transfer encoding undone); a message/rfc822 leaf
// gives the attached message as written.
QByteArray content(GMimeObject *object);
// The text of a text leaf in UTF-8, decoded from its charset.
QString text(GMimeObject *object);
// A header of any object or message, decoded.
QString header(GMimeObject *object, const char *name);
// Parses bytes that hold only header fields ("Name: value" lines, folded or not).
QList<QPair<QString, QString>> headerFields(const QByteArray &block);
}
