#pragma once

#include "reader/popaccount.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

// One mailbox session over POP3 with libcurl: one handle and one connection, logged
// in on the first command. The calls block; the reader makes them on a thread of its
// own, and stop() (from any thread) ends the command under way at once.
//
// Message numbers are those of this connection's listing: a command that would need
// a new connection fails instead. Deletions take effect when the session ends
// normally (the handle's clean-up says QUIT); a stopped or broken session deletes
// nothing.
class Pop3Session
{
public:
    enum class Failure {
        None,
        NoTls,       // neither POP3 over TLS nor STLS: the password was not sent
        Tls,         // the TLS handshake failed
        Certificate, // the server's certificate could not be verified
        Login,       // user name or password refused
        Unreachable, // host not found, connection refused or timed out
        Lost,        // the connection went away during the session
        NoUidl,      // the server lists no unique identifiers
        Refused,     // the server answered -ERR
        Stopped,
        TooLarge, // more bytes than the limit of retrieve()
        Sink,     // the receiver of a message could not take it
        Other,
    };
    struct Outcome
    {
        Failure failure = Failure::None;
        QString message;
        bool ok() const { return failure == Failure::None; }
    };
    struct Listing
    {
        int number = 0;
        QByteArray uidl;
        qint64 size = -1;
    };
    // Takes the bytes of a message as they come; false stops the retrieval.
    using Sink = std::function<bool(const char *data, size_t size)>;

    explicit Pop3Session(const PopAccount &account);
    ~Pop3Session();
    Pop3Session(const Pop3Session &) = delete;
    Pop3Session &operator=(const Pop3Session &) = delete;

    // UIDL (never with an argument: the whole list) and LIST, on one connection. Lines
    // that do not parse, and messages with no identifier, are left out.
    Outcome list(QList<Listing> *out);
    // RETR: the message, without the byte-stuffing, into sink; at most limit bytes.
    Outcome retrieve(int number, qint64 limit, const Sink &sink);
    // DELE of a message of this connection's listing.
    Outcome remove(int number);

    void stop();

    // One command's state, seen by libcurl's callbacks.
    struct Transfer;
    // Notes what the server's lines tell (never what is sent: that holds the password).
    void noteServerLine(const char *line, size_t size);

private:
    Outcome perform(Transfer &transfer);
    Outcome failure(int code, const Transfer &transfer) const;
    void reset();

    PopAccount m_account;
    void *m_multi = nullptr;    // CURLM *
    void *m_easy = nullptr;     // CURL *
    bool m_connected = false;   // the first command has logged in
    bool m_broken = false;      // a failure ended the connection
    bool m_apopOffered = false; // the greeting carried an APOP timestamp
    std::atomic<bool> m_stop{false};
    char m_errorText[256] = {};
};

// Parses the data of an argument-free UIDL or LIST answer: "number value" lines.
QList<QPair<int, QByteArray>> parsePopListing(const QByteArray &data);
