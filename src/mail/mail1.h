#pragma once

#include "mail/outgoingmessage.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class SmtpSession;

// The composer's mail component: it holds one message under composition and sends it
// over SMTP. The message is built with GMime and sent with libcurl on a thread of
// its own; every action that talks to the server reports its end on the UI thread
// with Done or AsyncError. When the component is destroyed in the middle of a send,
// the message still goes out, and nothing is reported any more.
//
// Content values belong to the current entity: the message itself, or the part
// entered with enterPart() until leavePart().
class Mail1 final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Mail1)

public:
    // The error codes of connectToHost(); host not found keeps its Windows Sockets number.
    static constexpr int hostNotFound = 11001;
    static constexpr int alreadyConnected = 10056;

    struct Error
    {
        int code = 0;
        QString message;
    };

    explicit Mail1(QObject *parent = nullptr);
    ~Mail1() override;

    // The certificate authorities that a server's certificate must chain to (tests hand
    // in their own); empty: the system's.
    static void setTrustedCertificates(const QString &caFile);

    // Message values. Address lists are separated by commas or semicolons.
    void setRecipient(const QString &addresses) { m_message.recipients = addresses; }
    QString recipient() const { return m_message.recipients; }
    void setCopyRecipients(const QString &addresses) { m_message.copyRecipients = addresses; }
    void setBlindCopyRecipients(const QString &addresses) { m_message.blindCopyRecipients = addresses; }
    void setSubject(const QString &subject) { m_message.subject = subject; }
    void setSender(const QString &name, const QString &address) { m_message.sender = {name, address}; }
    // The quoted sender goes out as the reply address.
    void setQuotedSender(const QString &name, const QString &address) { m_message.replyTo = {name, address}; }
    void setMessageIdentifier(const QString &identifier) { m_message.messageIdentifier = identifier; }
    // "Name: value" lines, written in order after the standard ones.
    void appendHeaderLine(const QString &line) { m_message.headerLines.append(line); }
    // "host" or "host:port"; the port is 25 unless given.
    void setHost(const QString &host) { m_host = host; }
    // Used only inside TLS, and only when the server offers authentication.
    void setCredentials(const QString &userName, const QString &password);
    void setBoundary(const QString &boundary) { m_message.boundary = boundary; }
    int partCount() const { return int(m_message.parts.size()); }
    // Where the next addPart() puts its part (0 = first); afterwards parts go at the end.
    void setPartPosition(int position) { m_partPosition = position; }

    // Values of the current entity.
    void setContentType(const QString &type) { current().contentType = type; }
    QString contentType() const { return current().contentType; }
    void setContentSubtype(const QString &subtype) { current().contentSubtype = subtype; }
    void setContentParameters(const MimeParameters &parameters) { current().contentParameters = parameters; }
    void setTransferEncoding(const QString &encoding) { current().transferEncoding = encoding; }
    void setDisposition(const QString &type, const MimeParameters &parameters);
    void setBodyText(const QString &text);
    // 8-bit text taken byte for byte (a text file sent as it is).
    void setBodyBytes(const QByteArray &bytes);
    void setFileToAttach(const QString &path) { current().fileToAttach = path; }

    // Part actions; they complete before they return.
    void addPart();
    void enterPart();
    void leavePart();
    // Reads the file to attach into the current part; false when it cannot be read.
    bool attachFile();
    // One attached file, as "&Attachments:" adds it: the first makes the message
    // multipart/mixed under a boundary drawn once; each adds a part typed by the file's
    // extension and encoded as `encoding` says (a ".txt" file goes in as its text).
    // False when the file could not be read: its part stays, empty.
    bool attach(const QString &path, const QString &encoding);

    // Server actions. connectToHost() looks the host up before it returns, so a host
    // that cannot be found fails there (false, lastError()); everything later ends
    // with Done or AsyncError. Events go on while the host is looked up: the component
    // may be destroyed meanwhile, and then returns false at once.
    bool connectToHost();
    void transferMessage();
    void disconnectFromHost();
    Error lastError() const { return m_lastError; }
    bool inTransit() const { return m_lookingUp || m_session; }

    // The message as it would go out now (the Date is the clock's time).
    QByteArray renderMessage() const;

signals:
    void Done();
    void AsyncError(int code, const QString &message);
    void Debug(const QString &text);

private:
    enum class Progress { None, Connecting, Transferring, Disconnecting };

    MimeEntity &current();
    const MimeEntity &current() const;
    bool fail(int code, const QString &message);
    void stepEnded(bool ok, int code, const QString &message);
    void transferNow();

    OutgoingMessage m_message;
    QString m_host;
    QString m_userName;
    QString m_password;
    int m_partPosition = -1;
    int m_currentPart = -1;
    int m_lastAddedPart = -1;
    Error m_lastError;
    std::shared_ptr<SmtpSession> m_session;
    Progress m_progress = Progress::None;
    bool m_transferRequested = false;
    bool m_lookingUp = false;
};
