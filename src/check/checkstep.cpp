#include "check/checkstep.h"

#include "base/clock.h"
#include "base/runstate.h"
#include "fetch/codematch.h"
#include "settings/appsettings.h"
#include "log/checklog.h"
#include "mail/notificationsender.h"

QString checkedStamp(const QDateTime &when)
{
    return checkDateText(when) + QStringLiteral(" ; ") + checkTimeText(when);
}

CheckStep::CheckStep(CheckInput input, RunState &run, const AppSettings &settings, PartnerMarker marker)
    : m_run(run)
    , m_settings(settings)
    , m_marker(std::move(marker))
{
    m_result.input = std::move(input);
    m_result.code = trimBlanks(m_result.input.code);
    m_result.position = findCode(m_result.input.page, m_result.code);
    m_result.found = m_result.position >= 0;
    m_result.length = m_result.found ? m_result.code.size() : 0;
    if (m_result.found)
        m_run.pendingFound = 1;
    else
        m_run.pendingNotFound = 1;
}

bool CheckStep::recordFound()
{
    QString error;
    m_result.marked
        = m_marker && m_marker(m_result.input.partnerRow, QStringLiteral("CC"), checkedStamp(now()), &error);
    m_result.markError = m_result.marked ? QString() : error;
    return m_result.marked;
}

MailPath CheckStep::mailPath()
{
    if (m_run.mailDeclined == 1)
        m_result.mailPath = MailPath::None;
    else if (m_run.autoSendEmail == 1)
        m_result.mailPath = MailPath::Automatic;
    else
        m_result.mailPath = MailPath::Ask;
    return m_result.mailPath;
}

bool CheckStep::sendNotification(NotificationSender &sender)
{
    sender.setPartnerRow(m_result.input.partnerRow);
    return sender.send(automaticNotification(m_result.input.email, m_result.input.code, m_run), m_settings);
}

void CheckStep::mailEnded(bool delivered)
{
    m_result.mailDelivered = delivered;
}

const CheckResult &CheckStep::finish(const std::function<void(const QString &)> &setStatus)
{
    // A page that carries the code is not notified; a missing one only by a message the
    // server accepted.
    m_run.mailDeclined = m_result.mailDelivered ? 0 : 1;
    if (m_run.loggingEnabled == 1)
        m_result.logWritten = writeCheckLogAndClearEvents(
            m_run, m_settings, m_result.input.pageAddress, m_result.input.email,
            setStatus ? setStatus : [](const QString &) {});
    m_run.mailDeclined = 0;
    clearPendingLogEvents(m_run);
    return m_result;
}
