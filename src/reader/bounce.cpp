// GMime's headers first: GLib uses the word that Qt defines as a macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "reader/bounce.h"

#include "reader/mailmessage.h"
#include "reader/mimedocument.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Below this score a message with no delivery report is ordinary mail.
constexpr int bounceThreshold = 2;

const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+"));
    return pattern;
}

// "rfc822; a@example.org" or "<a@example.org>": the address alone.
QString typedAddress(const QString &value)
{
    // Without a semicolon indexOf gives -1 and the whole value is kept. Diagnostic-Code goes
    // through here too: "smtp; 550 unknown user" becomes "550 unknown user".
    QString address = value.mid(value.indexOf(QLatin1Char(';')) + 1).trimmed();
    if (address.startsWith(QLatin1Char('<')) && address.endsWith(QLatin1Char('>')))
        address = address.mid(1, address.size() - 2).trimmed();
    return address;
}

QString strippedId(QString id)
{
    id = id.trimmed();
    if (id.startsWith(QLatin1Char('<')))
        id.remove(0, 1);
    if (id.endsWith(QLatin1Char('>')))
        id.chop(1);
    return id.trimmed();
}

// Drops values without an @ and repeats that differ in letter case alone; the spelling seen first
// stays.
void addAddress(QStringList *list, const QString &address)
{
    if (address.isEmpty() || !address.contains(QLatin1Char('@')))
        return;
    for (const QString &known : *list) {
        if (known.compare(address, Qt::CaseInsensitive) == 0)
            return;
    }
    list->append(address);
}

// The field blocks of a message/delivery-status part: the per-message block, then one
// block per recipient, separated by empty lines.
QList<QByteArray> fieldBlocks(const QByteArray &content)
{
    QByteArray text = content;
    text.replace("\r\n", "\n");
    QList<QByteArray> blocks;
    QByteArray current;
    for (const QByteArray &line : text.split('\n')) {
        if (line.trimmed().isEmpty()) {
            if (!current.isEmpty())
                blocks.append(current);
            current.clear();
        } else {
            current += line + '\n';
        }
    }
    if (!current.isEmpty())
        blocks.append(current);
    return blocks;
}

void readDeliveryStatus(GMimeObject *part, BounceReport *report)
{
    // The per-message block names no recipient: every block that does is one.
    for (const QByteArray &block : fieldBlocks(Mime::content(part))) {
        QString finalRecipient, originalRecipient, action, status, diagnostic;
        for (const auto &[name, value] : Mime::headerFields(block)) {
            if (name.compare(QLatin1String("Final-Recipient"), Qt::CaseInsensitive) == 0)
                finalRecipient = typedAddress(value);
            else if (name.compare(QLatin1String("Original-Recipient"), Qt::CaseInsensitive) == 0)
                originalRecipient = typedAddress(value);
            else if (name.compare(QLatin1String("Action"), Qt::CaseInsensitive) == 0)
                action = value.trimmed().toLower();
            else if (name.compare(QLatin1String("Status"), Qt::CaseInsensitive) == 0)
                status = value.trimmed();
            else if (name.compare(QLatin1String("Diagnostic-Code"), Qt::CaseInsensitive) == 0)
                diagnostic = typedAddress(value);
        }
        // Action decides when present: "delayed" with status 5.0.0 is no failure, while a missing
        // Action with 5.1.1 is. A block with neither field drops out here.
        const bool failed
            = action == QLatin1String("failed") || (action.isEmpty() && status.startsWith(QLatin1Char('5')));
        if (!failed)
            continue;
        // Status and diagnostic come from the first failed block; they are set before its
        // addresses are added, as the list being empty is what marks it as first.
        if (report->failedAddresses.isEmpty()) {
            report->status = status;
            report->diagnostic = diagnostic;
        }
        addAddress(&report->failedAddresses, finalRecipient);
        addAddress(&report->failedAddresses, originalRecipient);
    }
}

QString messageIdOfHeaders(const QByteArray &headers)
{
    for (const auto &[name, value] : Mime::headerFields(headers)) {
        if (name.compare(QLatin1String("Message-ID"), Qt::CaseInsensitive) == 0)
            return strippedId(value);
    }
    return {};
}

// The original as the report returns it: a message/rfc822 part, or its headers alone.
bool readOriginal(GMimeObject *part, BounceReport *report)
{
    // True means the part is a returned original, even if it has no identifier:
    // recogniseInformalBounce counts it as a sign either way.
    if (GMIME_IS_MESSAGE_PART(part)) {
        GMimeMessage *original = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        const char *id = original ? g_mime_message_get_message_id(original) : nullptr;
        if (id)
            report->originalMessageId = strippedId(QString::fromUtf8(id));
        return true;
    }
    if (Mime::isType(part, "text", "rfc822-headers")) {
        report->originalMessageId = messageIdOfHeaders(Mime::content(part));
        return true;
    }
    return false;
}

// Takes the parent of a leaf and accepts null. A multipart/report of another report-type, such as
// a read receipt, does not qualify.
bool isReport(GMimeObject *object)
{
    return object && Mime::isType(object, "multipart", "report")
        && Mime::parameter(object, "report-type")
               .compare(QLatin1String("delivery-status"), Qt::CaseInsensitive)
        == 0;
}

// Lines that mailers put between their own words and the returned original.
const QRegularExpression &originalMarker()
{
    // Takes either two or more dashes with one of the phrases after them, or "original message
    // follows" and "returned message follows" without dashes: "--- Below this line is a copy of
    // the message." matches. As \s also takes line ends, blank lines before the marker belong to
    // the match.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(-{2,}.*(original message|copy of the (original )?message|returned message|"
                       "message (text )?follows|below this line).*|"
                       "(original message|returned message) follows.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression &bounceSubject()
{
    // Matches anywhere in the subject, so ordinary mail about a "rejected" offer matches as well;
    // that gives one point, short of the threshold of two.
    static const QRegularExpression pattern(
        QStringLiteral("undeliver|undelivered|returned mail|returned to sender|delivery status notification|"
                       "delivery (has )?fail|failure notice|mail delivery failed|could not be delivered|"
                       "non-?delivery|delivery problem|mail system error|rejected"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isDaemonSender(const MailMessage &message)
{
    const QString local = message.fromAddress.section(QLatin1Char('@'), 0, 0).toLower();
    static const QSet<QString> daemons{QStringLiteral("mailer-daemon"), QStringLiteral("mailer_daemon"),
                                       QStringLiteral("mailerdaemon"), QStringLiteral("mail-daemon"),
                                       QStringLiteral("postmaster")};
    if (daemons.contains(local))
        return true;
    return message.fromName.contains(QLatin1String("Mail Delivery"), Qt::CaseInsensitive);
}

// The failed addresses the text of a non-standard bounce names: qmail's "<a@b>:"
// lines, the indented addresses under Exim's "following address(es) failed", and
// otherwise every address of the text above the original but the sender's own.
QStringList namedAddresses(const QString &text, const QString &sender)
{
    // Three readings from strict to loose; the first that yields an address ends the search, so
    // the loose one cannot add bystanders to a precise list.
    QStringList out;
    static const QRegularExpression qmailLine(QStringLiteral("^<([^<>\\s]+@[^<>\\s]+)>:\\s*$"),
                                              QRegularExpression::MultilineOption);
    for (auto it = qmailLine.globalMatch(text); it.hasNext();)
        addAddress(&out, it.next().captured(1));
    if (!out.isEmpty())
        return out;
    // Group 2 takes the run of indented lines after the heading and stops at an empty or
    // unindented one.
    static const QRegularExpression eximList(
        QStringLiteral(
            "following (address\\(es\\)|addresses|recipients?)[^\\n]*failed:?\\s*\\n((?:[ \\t]+\\S.*\\n?)+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch exim = eximList.match(text);
    if (exim.hasMatch()) {
        for (auto it = addressPattern().globalMatch(exim.captured(2)); it.hasNext();)
            addAddress(&out, it.next().captured(0));
        if (!out.isEmpty())
            return out;
    }
    for (auto it = addressPattern().globalMatch(text); it.hasNext();) {
        const QString address = it.next().captured(0);
        const QString local = address.section(QLatin1Char('@'), 0, 0).toLower();
        if (address.compare(sender, Qt::CaseInsensitive) == 0 || local == QLatin1String("postmaster")
            || local == QLatin1String("mailer-daemon"))
            continue;
        addAddress(&out, address);
    }
    return out;
}

// Adds one point for each sign and two for X-Failed-Recipients, then asks for both the threshold
// and an address. An empty return path with a postmaster sender makes 2, but with no address found
// the message still counts as ordinary mail.
void recogniseInformalBounce(const MimeDocument &document, const MailMessage &message, BounceReport *report)
{
    int score = 0;
    if (message.returnPath.trimmed() == QLatin1String("<>"))
        ++score;
    if (isDaemonSender(message))
        ++score;
    if (bounceSubject().match(message.subject).hasMatch())
        ++score;

    bool originalAttached = false;
    QString ownText;
    for (const MimeLeaf &leaf : document.leaves()) {
        if (readOriginal(leaf.part, report)) {
            originalAttached = true;
            continue;
        }
        if (ownText.isEmpty() && Mime::isType(leaf.part, "text", "plain"))
            ownText = displayableText(Mime::text(leaf.part));
    }
    const QRegularExpressionMatch marker = originalMarker().match(ownText);
    if (marker.hasMatch()) {
        originalAttached = true;
        // The quoted part must be copied before the truncation discards it. Cutting the text keeps
        // addresses inside the original, such as its Cc, out of namedAddresses.
        const QString quoted = ownText.mid(marker.capturedEnd());
        ownText.truncate(marker.capturedStart());
        if (report->originalMessageId.isEmpty()) {
            static const QRegularExpression idLine(QStringLiteral("^Message-ID:\\s*(<[^>\\n]*>|\\S+)"),
                                                   QRegularExpression::CaseInsensitiveOption
                                                       | QRegularExpression::MultilineOption);
            const QRegularExpressionMatch id = idLine.match(quoted);
            if (id.hasMatch())
                report->originalMessageId = strippedId(id.captured(1));
        }
    }
    // An original both attached and announced by a marker still counts once.
    if (originalAttached)
        ++score;

    const QString failedField = document.header("X-Failed-Recipients");
    if (!failedField.isEmpty()) {
        // The field alone reaches the threshold, and when it holds an address the text is not
        // searched.
        score += 2;
        for (auto it = addressPattern().globalMatch(failedField); it.hasNext();)
            addAddress(&report->failedAddresses, it.next().captured(0));
    }
    if (report->failedAddresses.isEmpty())
        report->failedAddresses = namedAddresses(ownText, message.fromAddress);
    report->score = score;
    report->isBounce = score >= bounceThreshold && !report->failedAddresses.isEmpty();
    // Score and originalMessageId stay filled in, so callers must go by isBounce and not by these.
    if (!report->isBounce)
        report->failedAddresses.clear();
}

}

bool BounceReport::couldBeOurs() const
{
    if (originalMessageId.isEmpty())
        return true;
    return originalMessageId.section(QLatin1Char('@'), 0, 0).endsWith(QLatin1String("_Quillox"));
}

BounceReport recogniseBounce(const QByteArray &raw)
{
    BounceReport report;
    const MimeDocument document(raw);
    if (document.isMalformed())
        return report;
    const QList<MimeLeaf> leaves = document.leaves();
    bool standard = false;
    for (const MimeLeaf &leaf : leaves) {
        if (!isReport(leaf.parent))
            continue;
        standard = true;
        if (Mime::isType(leaf.part, "message", "delivery-status"))
            readDeliveryStatus(leaf.part, &report);
        else
            readOriginal(leaf.part, &report);
    }
    // One leaf of a standard report rules out the scoring, even when no recipient failed: a delay
    // notice with an empty return path and a bounce subject would otherwise score 2.
    if (standard) {
        report.deliveryStatus = true;
        report.isBounce = !report.failedAddresses.isEmpty();
        return report;
    }
    recogniseInformalBounce(document, mailHeaderOf(document), &report);
    return report;
}

// One sign is enough here, where recogniseInformalBounce wants two points. Given the whole header,
// nothing it accepts is missed: a returned original, the one sign not visible here, gives a single
// point, so another must come from the header. Giving the original more weight would break this.
bool mayBeBounce(const QByteArray &head)
{
    const MimeDocument document(head);
    if (!document.message())
        return false;
    GMimeObject *root = g_mime_message_get_mime_part(document.message());
    if (root && Mime::isType(root, "multipart", "report"))
        return true;
    const MailMessage header = mailHeaderOf(document);
    return header.returnPath.trimmed() == QLatin1String("<>") || isDaemonSender(header)
        || bounceSubject().match(header.subject).hasMatch()
        || !document.header("X-Failed-Recipients").isEmpty();
}
