/*
 * Turns the outcomes of a run into terminal lines, JSON and a JUnit file, and keeps the counts
 * that the summary and the exit status rest on. partnerChecked stores and counts an outcome first,
 * then tells its errors and its result, and redraws the progress line last. finish ends the run:
 * it stops the status timer, tells the totals and writes the JUnit file from the stored outcomes.
 * Both output streams may show on one terminal, so printOut, error and finish take the progress
 * line away before they write.
 */
#include "cli/runreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <unistd.h>

namespace {

// A terminal redraws the line at most this often; more would only flicker.
constexpr int redrawIntervalMs = 100;

// These words go into the JSON member "outcome" and into the type of a JUnit failure, so a change
// here reaches the readers of both.
const char *outcomeWord(PartnerOutcome::Verdict verdict)
{
    switch (verdict) {
    case PartnerOutcome::Verdict::Found:
        return "found";
    case PartnerOutcome::Verdict::Missing:
        return "missing";
    case PartnerOutcome::Verdict::Failed:
        break;
    }
    return "failed";
}

const char *mailWord(PartnerOutcome::Mail mail)
{
    switch (mail) {
    case PartnerOutcome::Mail::Sent:
        return "sent";
    case PartnerOutcome::Mail::Failed:
        return "failed";
    case PartnerOutcome::Mail::None:
        break;
    }
    return "none";
}

// A value as JSON text, escaped by Qt's own writer.
QByteArray json(const QJsonValue &value)
{
    // QJsonDocument takes only an array or an object at its top, so the value goes into an array
    // of one and the brackets are cut off again: null becomes [null], then null.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// A QJsonObject would sort its keys by name; joined as text, the members keep the order in which
// the caller lists them.
QByteArray member(const char *name, const QJsonValue &value)
{
    return json(QString::fromLatin1(name)) + ':' + json(value);
}

// "1:05" or "0:09": minutes and seconds.
QString clockText(double seconds)
{
    // Rounded before it is split, so that 59.7 seconds give 1:00 and not 0:60. Hours are not split
    // off: 3725 seconds give 62:05.
    const qint64 whole = qint64(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Adds no line end: the progress line needs to stay open, and the other callers bring their own.
void writeErr(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// XML 1.0 has no place for most control characters, which a partner's page address
// may hold: they stand as U+FFFD.
QString xmlText(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = QChar::ReplacementCharacter;
    }
    return text;
}

// What a JUnit reader shows of a partner that did not pass.
QString failureMessage(const PartnerOutcome &outcome)
{
    // writeJunit asks only about verdicts other than Found, so what is not Failed here is Missing.
    if (outcome.verdict == PartnerOutcome::Verdict::Failed)
        return QStringLiteral("Page not downloaded: ") + outcome.failure;
    return QStringLiteral("Code not found on the page");
}

}

RunReport::RunReport(Choices choices, int total, QObject *parent)
    : QObject(parent)
    , m_choices(std::move(choices))
    , m_total(total)
    , m_terminal(::isatty(STDERR_FILENO) == 1)
{
    // The rate, the time left and the duration in the summary all count from here.
    m_clock.start();
    // The timer fires only while the event loop runs. Its lines end in a line feed and hold no
    // control codes, so they suit a log file.
    if (!m_choices.quiet && !m_terminal) {
        m_statusTimer.setInterval(statusIntervalMs);
        connect(&m_statusTimer, &QTimer::timeout, this,
                [this] { writeErr(QStringLiteral("quillox-check: %1\n").arg(progressText()).toUtf8()); });
        m_statusTimer.start();
    }
}

RunReport::~RunReport()
{
    // A run that ends without finish would otherwise leave the shell's prompt behind the progress
    // text.
    clearProgress();
}

QString RunReport::progressText() const
{
    const int done = int(m_outcomes.size());
    const double seconds = m_clock.elapsed() / 1000.0;
    // The rate is the average since the start. With 20 of 50 partners done in 10 seconds it is
    // 2.0, and the 30 to come take 30 / 2 = 15 seconds, shown as "0:15 left".
    const double rate = seconds > 0 ? done / seconds : 0;
    QString text = QStringLiteral("%1/%2 partners, %3 pages/s").arg(done).arg(m_total).arg(rate, 0, 'f', 1);
    // Before the first outcome the rate is 0, and dividing by it would give no usable time.
    if (rate > 0 && done < m_total)
        text += QStringLiteral(", %1 left").arg(clockText((m_total - done) / rate));
    return text;
}

void RunReport::drawProgress()
{
    if (m_choices.quiet || !m_terminal)
        return;
    // The carriage return goes back to the first column and the escape code erases to the end of
    // the line, so a shorter text leaves no rest of a longer one.
    writeErr("\r\033[K" + QStringLiteral("quillox-check: %1").arg(progressText()).toUtf8());
    m_progressShown = true;
    m_lastDrawn.start();
}

void RunReport::clearProgress()
{
    // The flag is set only by a drawing on a terminal, so the escape code never gets into a
    // redirected log.
    if (!m_progressShown)
        return;
    writeErr("\r\033[K");
    m_progressShown = false;
}

void RunReport::printOut(const QByteArray &line)
{
    clearProgress();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // Standard output is buffered in blocks when it goes to a pipe; the flush hands a reader each
    // line as it comes.
    std::fflush(stdout);
}

void RunReport::error(const QString &text)
{
    // Quiet does not hold this back. The progress line stays away until partnerChecked draws it
    // again.
    clearProgress();
    writeErr("quillox-check: " + text.toUtf8() + '\n');
}

void RunReport::partnerChecked(const PartnerOutcome &outcome)
{
    // Stored before anything is printed, because progressText and the test for the last partner
    // take the number done from this list.
    m_outcomes.append(outcome);
    switch (outcome.verdict) {
    case PartnerOutcome::Verdict::Found:
        ++m_found;
        break;
    case PartnerOutcome::Verdict::Missing:
        ++m_missing;
        break;
    case PartnerOutcome::Verdict::Failed:
        ++m_failed;
        break;
    }
    m_mailSent += outcome.mail == PartnerOutcome::Mail::Sent ? 1 : 0;
    m_mailFailed += outcome.mail == PartnerOutcome::Mail::Failed ? 1 : 0;

    // These three troubles are independent, so one partner can bring three lines; none of them
    // changes the verdict counts. Both texts go to a single arg call, which fills the markers in
    // one pass: an address holding "%2F" would otherwise have its "%2" taken for the second
    // marker.
    if (!outcome.markError.isEmpty())
        error(QStringLiteral("%1: the verdict was not stored: %2").arg(outcome.page, outcome.markError));
    if (!outcome.logWritten)
        error(QStringLiteral("%1: the check log entry could not be written").arg(outcome.page));
    if (outcome.mail == PartnerOutcome::Mail::Failed)
        error(QStringLiteral("%1: the notification to %2 was not sent: %3")
                  .arg(outcome.page, outcome.email, outcome.mailError));

    // JSON comes before quiet, so each partner gets its object even then. As text, a found partner
    // gets no line.
    if (m_choices.json)
        printJson(outcome);
    else if (!m_choices.quiet && outcome.verdict == PartnerOutcome::Verdict::Missing)
        printOut(QStringLiteral("missing  %1%2")
                     .arg(outcome.page,
                          outcome.mail == PartnerOutcome::Mail::Sent
                              ? QStringLiteral("  (notified %1)").arg(outcome.email)
                              : QString())
                     .toUtf8());
    else if (!m_choices.quiet && outcome.verdict == PartnerOutcome::Verdict::Failed)
        printOut(QStringLiteral("failed   %1  (%2)").arg(outcome.page, outcome.failure).toUtf8());

    // Redraws at once when a printed line has just cleared the progress, otherwise only after the
    // interval: an outcome 30 ms after the last drawing is skipped, one after 110 ms is drawn. The
    // last partner is always drawn, so the line does not stop short of the total.
    if (!m_progressShown || !m_lastDrawn.isValid() || m_lastDrawn.hasExpired(redrawIntervalMs)
        || int(m_outcomes.size()) == m_total)
        drawProgress();
}

void RunReport::printJson(const PartnerOutcome &outcome)
{
    const FetchDetails &fetch = outcome.fetch;
    QJsonArray flags;
    for (const QString &word : outcome.words)
        flags.append(word);
    // A status of 0 and an empty final address are written as null, so that a reader can tell
    // "none" from a value.
    const QList<QByteArray> members{
        member("page", outcome.page),
        member("email", outcome.email),
        member("outcome", QString::fromLatin1(outcomeWord(outcome.verdict))),
        member("http_status", fetch.httpStatus > 0 ? QJsonValue(fetch.httpStatus) : QJsonValue()),
        member("final_url", fetch.finalUrl.isEmpty() ? QJsonValue() : QJsonValue(fetch.finalUrl)),
        member("ms", QJsonValue(fetch.milliseconds)),
        member("flags", flags),
        member("mail", QString::fromLatin1(mailWord(outcome.mail))),
    };
    QByteArray line = "{";
    for (qsizetype i = 0; i < members.size(); ++i)
        line += (i ? "," : "") + members.at(i);
    printOut(line + '}');
}

void RunReport::printSummaryJson(bool stopped, double seconds)
{
    const QList<QByteArray> members{
        member("partners", m_total),
        member("checked", int(m_outcomes.size())),
        member("found", m_found),
        member("missing", m_missing),
        member("failed", m_failed),
        member("mail_sent", m_mailSent),
        member("mail_failed", m_mailFailed),
        member("seconds", qRound(seconds * 1000) / 1000.0),
        member("stopped", stopped),
    };
    // The outer key "summary" sets this line apart from the partners' objects on the same stream.
    QByteArray line = "{\"summary\":{";
    for (qsizetype i = 0; i < members.size(); ++i)
        line += (i ? "," : "") + members.at(i);
    printOut(line + "}}");
}

bool RunReport::finish(bool stopped)
{
    // Stopped first, so that no status line follows the summary.
    m_statusTimer.stop();
    // Measured once, so that the JSON, the text and the JUnit report name the same duration.
    const double seconds = m_clock.elapsed() / 1000.0;
    if (m_choices.json)
        printSummaryJson(stopped, seconds);
    clearProgress();
    if (!m_choices.quiet) {
        QString text = stopped
            ? QStringLiteral("stopped after %1 of %2 partners").arg(m_outcomes.size()).arg(m_total)
            : QStringLiteral("%1 partners checked").arg(m_total);
        text += QStringLiteral(" in %1 s: %2 found, %3 missing, %4 failed")
                    .arg(seconds, 0, 'f', 1)
                    .arg(m_found)
                    .arg(m_missing)
                    .arg(m_failed);
        if (m_mailSent + m_mailFailed > 0)
            text += QStringLiteral("; %1 notified, %2 notifications not sent")
                        .arg(m_mailSent)
                        .arg(m_mailFailed);
        writeErr("quillox-check: " + text.toUtf8() + '\n');
    }
    QString why;
    // Comes after the summary, so the totals are told even when the file fails. The result is
    // separate from exitStatus, which looks at the counts alone.
    if (!m_choices.junitFile.isEmpty() && !writeJunit(seconds, &why)) {
        error(QStringLiteral("%1: the JUnit report could not be written: %2").arg(m_choices.junitFile, why));
        return false;
    }
    return true;
}

bool RunReport::writeJunit(double seconds, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a return
    // before that leaves an earlier report as it was.
    QSaveFile file(m_choices.junitFile);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Missing and failed both count as failures, matching the failure elements written below;
    // "errors" stays 0.
    const QString failures = QString::number(m_missing + m_failed);
    // Counts the recorded outcomes, not the planned total, so a stopped run lists only the
    // partners it reached.
    const QString tests = QString::number(m_outcomes.size());
    const QString time = QString::number(seconds, 'f', 3);
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("quillox-check"));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), failures);
    xml.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), time);
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("link partners"));
    xml.writeAttribute(QStringLiteral("tests"), tests);
    xml.writeAttribute(QStringLiteral("failures"), failures);
    xml.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), time);
    for (const PartnerOutcome &outcome : m_outcomes) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), QStringLiteral("quillox-check"));
        xml.writeAttribute(QStringLiteral("name"), xmlText(outcome.page));
        xml.writeAttribute(QStringLiteral("time"),
                           QString::number(outcome.fetch.milliseconds / 1000.0, 'f', 3));
        if (outcome.verdict != PartnerOutcome::Verdict::Found) {
            xml.writeStartElement(QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("type"), QString::fromLatin1(outcomeWord(outcome.verdict)));
            xml.writeAttribute(QStringLiteral("message"), xmlText(failureMessage(outcome)));
            xml.writeCharacters(xmlText(outcome.email));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer is asked first: after a write error nothing is committed.
    if (xml.hasError() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
