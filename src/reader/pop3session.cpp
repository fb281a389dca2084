/*
 * Fetches and deletes mail by running one blocking libcurl command after another on a single easy
 * handle, driven through a multi handle that keeps the connection between them. list(), retrieve()
 * and remove() each fill a Transfer and hand it to perform(), which sets the options anew, runs
 * the command and lets failure() turn a curl code into an Outcome. The callbacks write to that
 * Transfer while perform() loops. The first failure marks the session broken and later commands
 * are refused, since message numbers hold for one connection only.
 */
#include "reader/pop3session.h"

#include <QHash>
#include <QSet>

#include <curl/curl.h>
#include <mutex>

namespace {

constexpr long connectTimeoutSeconds = 30;
constexpr long responseTimeoutSeconds = 60;
constexpr long stalledSeconds = 60;
constexpr int pollMilliseconds = 1000;
// RFC 1939: a unique-id is 1 to 70 characters 0x21 to 0x7E; a little slack for servers
// that stray, never a line of any length.
constexpr qsizetype longestUidl = 512;

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isUidlText(const QByteArray &value)
{
    if (value.isEmpty() || value.size() > longestUidl)
        return false;
    for (char c : value) {
        // A plain char can be signed, and a byte such as 0xE9 would then be negative and fail as a
        // control character; unsigned, it passes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

}

// Lives on the stack of list(), retrieve() or remove() while perform() blocks, so the callbacks
// can use its address. The two flags at the end keep the reason for a refused chunk, which libcurl
// itself reports only as a write error.
struct Pop3Session::Transfer
{
    QByteArray command;   // custom request; empty: LIST or RETR from the path
    QByteArray path;      // message number or empty
    bool oneLine = false; // a one-line answer: no body follows
    QByteArray collected; // the answer's data when there is no sink
    // Negative: no limit. 0 lets not even one byte through.
    qint64 limit = -1;
    qint64 received = 0;
    const Sink *sink = nullptr;
    bool tooLarge = false;
    bool sinkRefused = false;
};

namespace {

// A return value below the full count makes libcurl end the transfer. The limit is tested before
// the chunk is passed on: with limit 1000 and two chunks of 600, the first reaches the sink, the
// second brings received to 1200 and is dropped whole.
size_t receive(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Pop3Session::Transfer *>(userData);
    const size_t bytes = size * count;
    transfer->received += qint64(bytes);
    if (transfer->limit >= 0 && transfer->received > transfer->limit) {
        transfer->tooLarge = true;
        return 0;
    }
    if (transfer->sink) {
        if (!(*transfer->sink)(data, bytes)) {
            transfer->sinkRefused = true;
            return 0;
        }
    } else {
        transfer->collected.append(data, qsizetype(bytes));
    }
    return bytes;
}

// libcurl's debug callback sees traffic in both directions; only the server's response lines are
// let through. data has no terminating zero, hence the size.
int watchServerLines(CURL *, curl_infotype type, char *data, size_t size, void *session)
{
    if (type == CURLINFO_HEADER_IN)
        static_cast<Pop3Session *>(session)->noteServerLine(data, size);
    return 0;
}

// The one-line answers come through the header callback: nothing to keep.
size_t ignoreHeader(char *, size_t size, size_t count, void *)
{
    return size * count;
}

}

// Works for both answers, as a size in digits passes isUidlText() too. "3 1024\r" gives {3,
// "1024"}; the empty piece after the last line break, a line beginning with a space, number 0 and
// "3 10 20" (a space inside the value) are skipped.
QList<QPair<int, QByteArray>> parsePopListing(const QByteArray &data)
{
    QList<QPair<int, QByteArray>> out;
    for (const QByteArray &rawLine : data.split('\n')) {
        const QByteArray line = rawLine.endsWith('\r') ? rawLine.chopped(1) : rawLine;
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        bool ok = false;
        const int number = line.left(space).toInt(&ok);
        const QByteArray value = line.mid(space + 1).trimmed();
        if (!ok || number <= 0 || !isUidlText(value))
            continue;
        out.append({number, value});
    }
    return out;
}

Pop3Session::Pop3Session(const PopAccount &account)
    : m_account(account)
{
    initialiseCurl();
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
}

Pop3Session::~Pop3Session()
{
    CURL *easy = static_cast<CURL *>(m_easy);
    // The connection lives in the multi handle's cache: cleaning that up says QUIT,
    // which makes the server carry out this session's deletions.
    if (easy)
        curl_easy_cleanup(easy);
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM *>(m_multi));
}

// The flag is set before the wake-up, so that the loop in perform() finds it when
// curl_multi_poll() returns. A wake-up that comes between two polls makes the next one return at
// once. Nothing clears the flag: a stopped session stays unusable.
void Pop3Session::stop()
{
    m_stop = true;
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM *>(m_multi));
}

// libcurl logs in by APOP, and by nothing else, when the greeting offers it and the
// server offers no SASL: a refusal then is APOP's.
void Pop3Session::noteServerLine(const char *line, size_t size)
{
    // After the first successful command the greeting is long past, and a later +OK line must not
    // be mistaken for it.
    if (m_connected)
        return;
    const QByteArray text = QByteArray(line, qsizetype(size)).trimmed();
    if (text.startsWith("+OK") && text.endsWith('>') && text.indexOf('<') > 0 && text.contains('@'))
        m_apopOffered = true;
}

// curl_easy_reset() drops the options but keeps the live connection, so each command starts from
// the same settings without a new login. libcurl copies the strings given here, but not the error
// buffer, which must outlive the transfer.
void Pop3Session::reset()
{
    CURL *easy = static_cast<CURL *>(m_easy);
    curl_easy_reset(easy);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseTimeoutSeconds);
    // Under 1 byte a second for stalledSeconds ends the transfer as timed out; a large message may
    // take longer than that as long as it keeps moving.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stalledSeconds);
    // The password goes only into TLS, and only to a server whose certificate and
    // name check out: without STLS the session ends before USER is sent.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_account.caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, m_account.caFile.constData());
    curl_easy_setopt(easy, CURLOPT_USERNAME, m_account.userName.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, m_account.password.constData());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, watchServerLines);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, ignoreHeader);
}

// Blocks until the command has ended, failed or been stopped. Command and path together make the
// request: "DELE" with "5" sends DELE 5, an empty command with "5" RETR 5, and both empty LIST.
Pop3Session::Outcome Pop3Session::perform(Transfer &transfer)
{
    if (!m_multi || !m_easy)
        return {Failure::Other, QStringLiteral("The mail library could not start.")};
    if (m_broken)
        return {Failure::Lost, QStringLiteral("The connection to the mail server was lost.")};
    CURL *easy = static_cast<CURL *>(m_easy);
    CURLM *multi = static_cast<CURLM *>(m_multi);
    reset();
    const QByteArray url = m_account.url + transfer.path;
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST,
                     transfer.command.isEmpty() ? nullptr : transfer.command.constData());
    // A one-line answer with a body expected would wait for a body that never comes.
    curl_easy_setopt(easy, CURLOPT_NOBODY, transfer.oneLine ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    m_errorText[0] = '\0';

    curl_multi_add_handle(multi, easy);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done) {
        // Tested before any work in each round, so a stop() that came before the command keeps it
        // from being sent.
        if (m_stop) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
                done = true;
            }
        }
        if (!done)
            curl_multi_poll(multi, nullptr, 0, pollMilliseconds, nullptr);
    }
    // Removing a handle in the middle of a command closes its connection.
    curl_multi_remove_handle(multi, easy);

    // libcurl opens a new connection by itself when the kept one has died. The first command
    // counts 1 here, a later one on the same connection 0.
    long connects = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
    if (result != CURLE_OK) {
        // Even a plain refusal of one command ends the session for later ones.
        m_broken = true;
        return failure(int(result), transfer);
    }
    if (m_connected && connects > 0) {
        // The numbers listed belong to the connection that went away.
        m_broken = true;
        return {Failure::Lost, QStringLiteral("The connection to the mail server was lost.")};
    }
    m_connected = true;
    return {};
}

// The stop flag and the transfer's own flags come first, because libcurl's codes for those endings
// do not tell the cause. host and detail go into one arg() call, so a "%1" within either text is
// not taken for a placeholder.
Pop3Session::Outcome Pop3Session::failure(int code, const Transfer &transfer) const
{
    const QString host = m_account.host;
    const QString detail = m_errorText[0] ? QString::fromUtf8(m_errorText)
                                          : QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
    if (m_stop)
        return {Failure::Stopped, QStringLiteral("Stopped.")};
    if (transfer.tooLarge)
        return {Failure::TooLarge, QStringLiteral("The message is larger than the server said.")};
    if (transfer.sinkRefused)
        return {Failure::Sink, QStringLiteral("The message could not be stored.")};
    switch (CURLcode(code)) {
    case CURLE_USE_SSL_FAILED:
        return {Failure::NoTls,
                QStringLiteral("The mail server %1 offers no encrypted connection (neither POP3 over TLS "
                               "nor STLS), so your password was not sent. Ask your provider for its "
                               "secure POP settings; many use port 995 (enter the POP host as %1:995).")
                    .arg(host)};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return {Failure::Certificate,
                QStringLiteral("The certificate of the mail server %1 could not be verified, so your "
                               "password was not sent (%2).")
                    .arg(host, detail)};
    case CURLE_SSL_CONNECT_ERROR:
        return {Failure::Tls,
                QStringLiteral("No encrypted connection could be made with the mail server %1, so your "
                               "password was not sent (%2).")
                    .arg(host, detail)};
    case CURLE_LOGIN_DENIED:
        if (m_apopOffered) {
            return {Failure::Login,
                    QStringLiteral("The mail server %1 refused the user name or the password. Its greeting "
                                   "offers APOP, so they were given by APOP; if APOP is not enabled for your "
                                   "account, ask your provider to enable it or to offer SASL PLAIN.")
                        .arg(host)};
        }
        return {Failure::Login,
                QStringLiteral("The mail server %1 refused the user name or the password.").arg(host)};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {Failure::Unreachable, QStringLiteral("The mail server %1 could not be found.").arg(host)};
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return {Failure::Unreachable,
                QStringLiteral("Quillox could not connect to the mail server %1 (%2).").arg(host, detail)};
    case CURLE_WEIRD_SERVER_REPLY:
        return {Failure::Refused,
                QStringLiteral("The mail server %1 refused a command (%2).").arg(host, detail)};
    default:
        return {Failure::Other, QStringLiteral("The mail server %1: %2").arg(host, detail)};
    }
}

// Both answers must come over one connection for the numbers to match; perform() fails the second
// command if they did not. On failure out is left empty.
Pop3Session::Outcome Pop3Session::list(QList<Listing> *out)
{
    out->clear();
    Transfer uidl;
    uidl.command = "UIDL";
    Outcome outcome = perform(uidl);
    if (outcome.failure == Failure::Refused) {
        return {Failure::NoUidl,
                QStringLiteral("The mail server %1 does not list message identifiers (UIDL), so Quillox "
                               "cannot tell which messages it has fetched before.")
                    .arg(m_account.host)};
    }
    if (!outcome.ok())
        return outcome;
    Transfer sizes; // LIST: the default command of a path without a message number
    outcome = perform(sizes);
    if (!outcome.ok())
        return outcome;

    QHash<int, qint64> sizeOf;
    for (const auto &[number, value] : parsePopListing(sizes.collected)) {
        bool ok = false;
        const qint64 size = value.toLongLong(&ok);
        if (ok && size >= 0)
            sizeOf.insert(number, size);
    }
    QSet<QByteArray> seen;
    for (const QPair<int, QByteArray> &line : parsePopListing(uidl.collected)) {
        const QByteArray &value = line.second;
        // Two messages under one identifier cannot be told apart: neither is taken.
        if (seen.contains(value)) {
            // value stays in seen, so a third message with it is dropped too: from "1 a", "2 b",
            // "3 a" only message 2 remains.
            out->removeIf([&value](const Listing &listing) { return listing.uidl == value; });
            continue;
        }
        seen.insert(value);
        // A size of -1 means that LIST gave none for this number.
        out->append({line.first, value, sizeOf.value(line.first, -1)});
    }
    return {};
}

// sink is used by address for the duration of the call only. After a failure it may already have
// taken the first part of the message.
Pop3Session::Outcome Pop3Session::retrieve(int number, qint64 limit, const Sink &sink)
{
    Transfer transfer;
    transfer.path = QByteArray::number(number);
    transfer.limit = limit;
    transfer.sink = &sink;
    return perform(transfer);
}

// Sends nothing once an earlier command has failed: the number would mean nothing on another
// connection.
Pop3Session::Outcome Pop3Session::remove(int number)
{
    Transfer transfer;
    transfer.command = "DELE";
    transfer.path = QByteArray::number(number);
    transfer.oneLine = true;
    return perform(transfer);
}
