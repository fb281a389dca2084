/*
 * Runs one POP3 session on a worker thread and brings its results back to the thread of the
 * object. start launches work, which prepares the folder and the record of fetched messages, lets
 * runSession do the exchange with the server, and at last queues a call that joins the thread and
 * emits finished. The session pointer and the stop flag are shared under m_mutex, so that stop can
 * reach a session that lives on the other thread.
 */
#include "reader/mailfetch.h"

#include "reader/fetchedmessages.h"
#include "reader/mailbox.h"
#include "reader/maildir.h"
#include "reader/pop3session.h"

#include <QMetaObject>
#include <QSet>

struct MailFetch::Summary
{
    bool ok = true;
    QString message;
    int fetched = 0;
    int tooLarge = 0;
};

MailFetch::MailFetch(FetchedMessages *fetched, QObject *parent)
    : QObject(parent)
    , m_fetched(fetched)
{ }

MailFetch::~MailFetch()
{
    // The stop comes first, or the join would wait for the whole session to run its course.
    stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool MailFetch::start(const Request &request)
{
    if (m_running)
        return false;
    // Assigning to a std::thread that is still joinable ends the program, so an old one is joined
    // first.
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = false;
    }
    m_running = true;
    m_thread = std::thread([this, request] { work(request); });
    return true;
}

void MailFetch::stop()
{
    std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    if (m_session)
        m_session->stop();
}

void MailFetch::report(std::function<void()> call)
{
    // The call runs later in the event loop of this object's thread, and Qt drops it if the object
    // is gone by then.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void MailFetch::work(Request request)
{
    Summary summary;
    Maildir maildir(request.mailFolder);
    if (!maildir.create()) {
        summary = {false, QStringLiteral("The message folder %1 cannot be made.").arg(request.mailFolder)};
    } else {
        maildir.removeStaleTemporaries();
        m_fetched->load();
        Pop3Session session(request.account);
        {
            std::lock_guard lock(m_mutex);
            m_session = &session;
            // A stop that came while the folder was being prepared found no session to end; the
            // flag makes up for that here.
            if (m_stopRequested)
                session.stop();
        }
        runSession(request, session, &summary);
        std::lock_guard lock(m_mutex);
        // The pointer is cleared under the lock before the session is destroyed at the end of this
        // block, so stop cannot reach a dead session.
        m_session = nullptr;
        // The session's end (QUIT) carries out its deletions.
    }
    m_fetched->compact();
    report([this, summary] {
        if (m_thread.joinable())
            m_thread.join();
        // Cleared before the signal, so a slot connected to finished can start the next session.
        m_running = false;
        emit finished(summary.ok, summary.message, summary.fetched, summary.tooLarge);
    });
}

void MailFetch::runSession(const Request &request, Pop3Session &session, Summary *summary)
{
    const auto fail = [summary](const Pop3Session::Outcome &outcome) {
        summary->ok = false;
        summary->message = outcome.message;
    };
    QList<Pop3Session::Listing> listing;
    Pop3Session::Outcome outcome = session.list(&listing);
    if (!outcome.ok())
        return fail(outcome);

    int total = 0;
    for (const Pop3Session::Listing &message : listing) {
        // The same tests as in the loop below, so that done can reach total.
        if (request.fetchNew && !m_fetched->contains(message.uidl) && message.size <= largestFetchedMessage)
            ++total;
    }
    report([this, total] { emit progress(0, total); });

    Maildir maildir(request.mailFolder);
    int done = 0;
    for (const Pop3Session::Listing &message : listing) {
        const FetchedMessages::Entry known = m_fetched->entry(message.uidl);
        if (m_fetched->contains(message.uidl)) {
            if (known.state == FetchedMessages::State::DeleteOnServer
                && !(outcome = session.remove(message.number)).ok())
                return fail(outcome);
            continue;
        }
        if (!request.fetchNew)
            continue;
        if (message.size > largestFetchedMessage) {
            m_fetched->recordTooLarge(message.uidl, message.size);
            ++summary->tooLarge;
            continue;
        }
        const std::unique_ptr<Maildir::Delivery> delivery = maildir.deliver();
        outcome = session.retrieve(
            message.number, largestFetchedMessage,
            [&delivery](const char *data, size_t size) { return delivery->write(data, qsizetype(size)); });
        if (outcome.failure == Pop3Session::Failure::TooLarge) {
            delivery->abort();
            // The listed size was within the limit but the data was not. The true size is unknown,
            // so one byte above the limit is recorded.
            m_fetched->recordTooLarge(message.uidl, largestFetchedMessage + 1);
            ++summary->tooLarge;
        }
        if (!outcome.ok())
            return fail(outcome);
        const QString entry = delivery->commit();
        if (entry.isEmpty())
            return fail({Pop3Session::Failure::Sink,
                         QStringLiteral("A message could not be stored in %1.").arg(request.mailFolder)});
        // Recorded only after commit: if the program ends in between, the message is fetched twice
        // rather than lost.
        m_fetched->recordFetched(message.uidl, Maildir::baseName(entry));
        ++summary->fetched;
        ++done;
        report([this, entry, done, total] {
            emit delivered(entry);
            emit progress(done, total);
        });
        if (!request.leaveCopyOnServer) {
            // The wish is recorded before the server is asked. If the session breaks off before
            // its deletions are carried out, the next one finds the wish and repeats it.
            m_fetched->requestServerDelete(message.uidl);
            if (!(outcome = session.remove(message.number)).ok())
                return fail(outcome);
        }
    }
    QSet<QByteArray> listed;
    for (const Pop3Session::Listing &message : listing)
        listed.insert(message.uidl);
    // Each failure returns earlier, so the record is trimmed only after a complete pass over the
    // listing.
    m_fetched->keepOnly(listed);
}
