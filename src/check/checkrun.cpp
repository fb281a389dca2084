#include "check/checkrun.h"

#include "base/runstate.h"
#include "fetch/inet.h"
#include "store/openlinkdatabase.h"
#include "settings/appsettings.h"
#include "diagnostics/linkwords.h"

namespace {

// A connection timeout of 0 would time out at once, and a negative one never: both
// stand for "wait long", as in the main window, which keeps the replacement.
int replaceUnsetTimeout(AppSettings &settings)
{
    if (settings.connectionTimeout <= 0)
        settings.connectionTimeout = Inet::unsetRequestTimeout;
    return settings.connectionTimeout;
}

}

const char *selectionQuery(RunSelection selection)
{
    switch (selection) {
    case RunSelection::Pending:
        return Queries::pendingLinks;
    case RunSelection::Notified:
        return Queries::notifiedLinks;
    case RunSelection::All:
        break;
    }
    return Queries::allLinks;
}

CheckRun::CheckRun(const QString &databasePath, RunState &run, AppSettings &settings, CheckRunOptions options,
                   QObject *parent)
    : QObject(parent)
    , m_databasePath(databasePath)
    , m_run(run)
    , m_settings(settings)
    , m_options(options)
    , m_check(run, settings, &m_diagnostics)
    , m_pages(replaceUnsetTimeout(settings), options.limits)
{
    connect(&m_pages, &RunPages::pageReady, this, &CheckRun::pageReady);
}

CheckRun::~CheckRun()
{
    m_pages.cancel();
}

bool CheckRun::start()
{
    m_partners.setDatabase(m_databasePath);
    m_partners.setQuery(QString::fromLatin1(selectionQuery(m_options.selection)));
    if (!m_partners.reread()) {
        m_error = m_partners.lastError();
        return false;
    }
    loadMailTemplate(m_templates, m_databasePath, m_run);
    m_run.runMode
        = m_options.selection == RunSelection::All ? QStringLiteral("all-in-one") : QStringLiteral("annars");
    m_run.mailDeclined = 0;
    QStringList addresses;
    for (int i = 0; i < m_partners.count(); ++i)
        addresses << m_partners.fieldAt(i, QStringLiteral("page"));
    m_pages.start(addresses);
    if (addresses.isEmpty()) {
        m_ending = true;
        QMetaObject::invokeMethod(this, &CheckRun::tellReady, Qt::QueuedConnection);
        return true;
    }
    m_pages.next();
    return true;
}

void CheckRun::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_pages.cancel();
    // In the middle of a partner its check ends it; between two the run ends now.
    if (!m_checking && !m_ending) {
        m_ending = true;
        QMetaObject::invokeMethod(this, &CheckRun::tellReady, Qt::QueuedConnection);
    }
}

// The run flags as every fetch start of the main window takes them from its controls:
// Auto-Check Links and Enable Logging ticked, and the mail option chosen.
void CheckRun::prepareFetch()
{
    m_run.autoCheckLinks = 1;
    m_run.loggingEnabled = 1;
    m_run.autoSendEmail = m_options.sendMail ? 1 : 0;
    if (!m_options.sendMail)
        m_run.mailDeclined = 1;
    m_run.includeSearchCode = m_options.includeCode ? 1 : 0;
    m_run.stopRequest = 0;
}

void CheckRun::pageReady(int index, const RunPage &page)
{
    if (m_ending || !m_partners.moveTo(index))
        return;
    prepareFetch();
    m_checking = true;
    const PartnerOutcome outcome = checkPage(index, page);
    m_checking = false;
    // A found code's words come with its link analysis.
    const bool analysed = outcome.verdict == PartnerOutcome::Verdict::Found && m_diagnostics.analyses();
    m_waiting.push_back({outcome, analysed});
    tellReady();
    // Pages whose analysis is behind are not let pile up.
    m_checking = true;
    m_diagnostics.waitForRoom();
    m_checking = false;
    if (m_stopped || index + 1 >= m_partners.count()) {
        m_ending = true;
        tellReady();
        return;
    }
    m_pages.next();
}

PartnerOutcome CheckRun::checkPage(int index, const RunPage &page)
{
    PartnerOutcome outcome;
    outcome.index = index;
    outcome.page = m_partners.field(QStringLiteral("page"));
    outcome.email = m_partners.field(QStringLiteral("email"));
    outcome.fetch = page.details;
    if (!page.fetched) {
        outcome.verdict = PartnerOutcome::Verdict::Failed;
        outcome.failure = page.failure;
        const UnreachableResult result = m_check.unreachable(m_partners, page.details);
        outcome.markError = result.markError;
        outcome.logWritten = result.logWritten;
        return outcome;
    }
    const CheckResult result
        = m_check.check(m_partners, page.text, page.details, [this, index](const QStringList &words) {
              m_analysisWords.insert(index, words);
              tellReady();
          });
    outcome.verdict = result.found ? PartnerOutcome::Verdict::Found : PartnerOutcome::Verdict::Missing;
    outcome.words = result.words();
    outcome.markError = result.markError;
    outcome.logWritten = result.logWritten;
    if (result.mailPath == MailPath::Automatic) {
        outcome.mail = result.mailDelivered ? PartnerOutcome::Mail::Sent : PartnerOutcome::Mail::Failed;
        outcome.mailError = m_check.lastMail().error;
    }
    return outcome;
}

// Tells the outcomes whose words are known, in partner order, and the end once every
// outcome is told.
void CheckRun::tellReady()
{
    while (!m_waiting.empty()) {
        Waiting &first = m_waiting.front();
        if (first.awaitingWords) {
            const auto arrived = m_analysisWords.constFind(first.outcome.index);
            if (arrived == m_analysisWords.cend())
                break;
            first.outcome.words = LinkWords::ordered(first.outcome.words + *arrived);
            first.awaitingWords = false;
            m_analysisWords.erase(arrived);
        }
        const PartnerOutcome outcome = first.outcome;
        m_waiting.pop_front();
        emit partnerChecked(outcome);
    }
    if (m_ending && m_waiting.empty() && !m_finished) {
        m_finished = true;
        m_diagnostics.storeWaitingFlags();
        emit finished();
    }
}
