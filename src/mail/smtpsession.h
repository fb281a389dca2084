#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// One SMTP connection, driven on a thread of its own because libcurl's SMTP blocks.
// The owner posts the three steps (connect, transfer, disconnect) in order; the thread
// carries out each, reports its outcome and ends after the disconnect. The session
// keeps itself alive until then, so a message in transit completes even when the
// window that sent it is gone.
class SmtpSession : public std::enable_shared_from_this<SmtpSession>
{
public:
    struct Server
    {
        QByteArray url;      // smtp://host:port
        QByteArray resolved; // host:port:address, so the worker uses the address found
        QByteArray userName; // empty: never authenticate
        QByteArray password;
        QByteArray caFile; // empty: the system's certificates
    };
    struct Outcome
    {
        bool ok = true;
        int code = 0; // the server's reply code, else the library's error number
        QString message;
    };
    struct Envelope
    {
        QByteArray from;
        QList<QByteArray> recipients;
        QByteArray message; // the serialised message, CR LF line ends
    };
    enum class Step { Connect, Transfer, Disconnect };

    // Both callbacks run on the session's thread.
    using Reporter = std::function<void(Step, const Outcome &)>;
    using Tracer = std::function<void(const QString &)>;

    static std::shared_ptr<SmtpSession> start(Server server, Reporter reporter, Tracer tracer);
    ~SmtpSession();

    void connect();
    void transfer(Envelope envelope);
    void disconnect();

private:
    struct Job
    {
        Step step;
        Envelope envelope;
    };

    SmtpSession(Server server, Reporter reporter, Tracer tracer);
    void post(Job job);
    void run();
    Outcome perform(const Job &job);
    Outcome doConnect();
    Outcome doTransfer(const Envelope &envelope);
    Outcome performOnce(int *libraryCode = nullptr);
    void applyServerOptions(bool useTls);
    void release();

    Server m_server;
    Reporter m_reporter;
    Tracer m_tracer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    void *m_curl = nullptr;     // CURL *, touched only by the session's thread
    void *m_resolved = nullptr; // curl_slist * of m_server.resolved
    bool m_tlsRefused = false;  // the server offers no STARTTLS
    bool m_anonymous = false;   // the server denied the login
    bool m_failed = false;      // after a failure only the disconnect is carried out
    char m_errorText[256] = {};
};
