/*
 * Sends mail through libcurl, with a single handle kept from connect to disconnect. connect,
 * transfer and disconnect queue jobs under m_mutex; run takes them in order, perform carries each
 * out and the reporter gets the outcome. doConnect creates the handle and settles whether TLS and
 * a login are used; doTransfer applies the same choices so that the open connection can be reused.
 * The disconnect must be posted even after a failure, because run ends at no other step.
 */
#include "mail/smtpsession.h"

#include <curl/curl.h>
#include <thread>

namespace {

constexpr long connectTimeoutSeconds = 60;
constexpr long stalledSeconds = 120;

size_t discardReply(char *, size_t size, size_t count, void *)
{
    return size * count;
}

struct Upload
{
    const QByteArray *bytes;
    qsizetype sent = 0;
};

// libcurl calls this until it returns 0, which marks the end of the message. With 100000 bytes and
// a buffer of 65536 it returns 65536, then 34464, then 0.
size_t readUpload(char *buffer, size_t size, size_t count, void *data)
{
    auto *upload = static_cast<Upload *>(data);
    const size_t wanted = size * count;
    const size_t left = size_t(upload->bytes->size() - upload->sent);
    const size_t n = std::min(wanted, left);
    memcpy(buffer, upload->bytes->constData() + upload->sent, n);
    upload->sent += qsizetype(n);
    return n;
}

// Only the library's notes and the server's replies are traced: the commands sent
// carry the credentials.
int traceLine(CURL *, curl_infotype type, char *data, size_t size, void *tracer)
{
    if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN) {
        const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        (*static_cast<SmtpSession::Tracer *>(tracer))(line);
    }
    return 0;
}

}

std::shared_ptr<SmtpSession> SmtpSession::start(Server server, Reporter reporter, Tracer tracer)
{
    std::shared_ptr<SmtpSession> session(
        new SmtpSession(std::move(server), std::move(reporter), std::move(tracer)));
    // The lambda's copy of the pointer holds the session until run returns, so the detached thread
    // never outlives its object.
    std::thread([session] { session->run(); }).detach();
    return session;
}

SmtpSession::SmtpSession(Server server, Reporter reporter, Tracer tracer)
    : m_server(std::move(server))
    , m_reporter(std::move(reporter))
    , m_tracer(std::move(tracer))
{ }

SmtpSession::~SmtpSession()
{
    release();
}

// Cleanup comes before the list is freed because the handle still refers to it through
// CURLOPT_RESOLVE. Clearing both pointers lets this run twice: the destructor calls it again after
// a disconnect.
void SmtpSession::release()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
    curl_slist_free_all(static_cast<curl_slist *>(m_resolved));
    m_curl = nullptr;
    m_resolved = nullptr;
}

void SmtpSession::connect()
{
    post({Step::Connect, {}});
}

void SmtpSession::transfer(Envelope envelope)
{
    post({Step::Transfer, std::move(envelope)});
}

void SmtpSession::disconnect()
{
    post({Step::Disconnect, {}});
}

void SmtpSession::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SmtpSession::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty(); });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The lock is released by now, so posting never waits for the network and the reporter may
        // itself post the next step without deadlock.
        const Outcome outcome = perform(job);
        m_reporter(job.step, outcome);
        if (job.step == Step::Disconnect)
            return;
    }
}

SmtpSession::Outcome SmtpSession::perform(const Job &job)
{
    switch (job.step) {
    case Step::Connect:
        return doConnect();
    case Step::Transfer:
        if (m_failed)
            return {false, 0, QStringLiteral("The connection to the mail server failed.")};
        // Neither this refusal nor the one above changes m_failed, so a message without recipients
        // does not spoil the session for the next one.
        if (job.envelope.recipients.isEmpty())
            return {false, 0, QStringLiteral("The message has no recipient.")};
        return doTransfer(job.envelope);
    case Step::Disconnect:
        // Cleaning up the handle that owns the connection says QUIT.
        release();
        return {};
    }
    return {};
}

void SmtpSession::applyServerOptions(bool useTls)
{
    CURL *curl = static_cast<CURL *>(m_curl);
    curl_easy_setopt(curl, CURLOPT_URL, m_server.url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorText);
    // Without this, libcurl may use signals for timeouts, which does not work reliably in a
    // program with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, stalledSeconds);
    // Together these two abort a transfer that stays below 1 byte per second for 120 seconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stalledSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardReply);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, traceLine);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &m_tracer);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_server.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_server.caFile.constData());
    curl_easy_setopt(curl, CURLOPT_RESOLVE, static_cast<curl_slist *>(m_resolved));
    // Credentials travel only inside TLS: without STARTTLS the session stays
    // anonymous and a server that insists on AUTH refuses the message.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, useTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    const bool login = useTls && !m_anonymous && !m_server.userName.isEmpty();
    // A null clears credentials left on the handle by an earlier call, which the anonymous retries
    // in doConnect depend on.
    curl_easy_setopt(curl, CURLOPT_USERNAME, login ? m_server.userName.constData() : nullptr);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login ? m_server.password.constData() : nullptr);
}

SmtpSession::Outcome SmtpSession::performOnce(int *libraryCode)
{
    CURL *curl = static_cast<CURL *>(m_curl);
    // libcurl need not write a text for each failure, so an old one could otherwise be reported
    // again.
    m_errorText[0] = '\0';
    const CURLcode result = curl_easy_perform(curl);
    if (libraryCode)
        *libraryCode = int(result);
    if (result == CURLE_OK)
        return {};
    // A 550 from the server is returned as 550; a refused connection leaves no reply, so the code
    // is the library's 7.
    long reply = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
    const QString detail
        = m_errorText[0] ? QString::fromUtf8(m_errorText) : QString::fromUtf8(curl_easy_strerror(result));
    // A refusal by the server carries its reply code, anything else the library's.
    return {false, reply >= 400 ? int(reply) : int(result), detail};
}

SmtpSession::Outcome SmtpSession::doConnect()
{
    m_curl = curl_easy_init();
    if (!m_curl) {
        m_failed = true;
        return {false, int(CURLE_FAILED_INIT), QStringLiteral("The mail library could not start.")};
    }
    CURL *curl = static_cast<CURL *>(m_curl);
    if (!m_server.resolved.isEmpty())
        m_resolved = curl_slist_append(nullptr, m_server.resolved.constData());
    // The greeting, EHLO and (when offered) STARTTLS; NOOP ends the step with the
    // connection left open for the transfer.
    applyServerOptions(true);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    int libraryCode = 0;
    Outcome outcome = performOnce(&libraryCode);
    // The required TLS could not be had. The retry in plain text carries no login, its outcome
    // replaces the first, and m_tlsRefused makes doTransfer choose the same.
    if (libraryCode == CURLE_USE_SSL_FAILED) {
        m_tlsRefused = true;
        applyServerOptions(false);
        outcome = performOnce();
    } else if (libraryCode == CURLE_LOGIN_DENIED) {
        // A server may offer AUTH without needing it; one that needs it refuses
        // the anonymous message with its own reply.
        m_anonymous = true;
        applyServerOptions(true);
        outcome = performOnce();
    }
    m_failed = !outcome.ok;
    return outcome;
}

SmtpSession::Outcome SmtpSession::doTransfer(const Envelope &envelope)
{
    CURL *curl = static_cast<CURL *>(m_curl);
    applyServerOptions(!m_tlsRefused);
    // Options persist on the handle, so the NOOP set by doConnect is withdrawn here.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, envelope.from.constData());
    curl_slist *recipients = nullptr;
    for (const QByteArray &rcpt : envelope.recipients)
        recipients = curl_slist_append(recipients, rcpt.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    // libcurl copies neither the upload state nor the recipient list: both must live until
    // performOnce returns.
    Upload upload{&envelope.message};
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(envelope.message.size()));
    const Outcome outcome = performOnce();
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(recipients);
    // A refusal of one message counts too: later transfers are then turned away in perform without
    // reaching the server.
    m_failed = !outcome.ok;
    return outcome;
}
