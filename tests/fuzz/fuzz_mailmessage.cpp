// A received message of any bytes, as the reader reads it: the summary, the bounce
// recogniser, the partner mark, every part's content and its offered name, and the
// header read alone. None may crash; the texts shown hold no control characters but
// tabs and line ends, and an offered name is short, has no folder and does not hide.
#include "reader/bounce.h"
#include "reader/mailmessage.h"
#include "reader/partnermarks.h"

#include <QByteArray>

#include <cstdio>

namespace {

void checkAt(bool ok, int line)
{
    if (ok)
        return;
    fprintf(stderr, "check at line %d failed\n", line);
    __builtin_trap();
}
#define check(ok) checkAt(ok, __LINE__)

bool isShowable(const QString &text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

void checkOfferedName(const QString &name)
{
    check(!name.isEmpty() && name.toUtf8().size() <= 200);
    check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    check(!name.startsWith(QLatin1Char('.')));
    check(isShowable(name) && !name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\t')));
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    const MailMessage message = readMailMessage(raw);
    check(isShowable(message.text) && isShowable(message.header) && isShowable(message.subject));
    for (int i = 0; i < message.parts.size(); ++i) {
        check(mailPartContent(raw, i).size() == message.parts.at(i).size);
        checkOfferedName(offeredPartName(message.parts.at(i).name, i));
    }
    check(mailPartContent(raw, int(message.parts.size())).isEmpty());

    const BounceReport bounce = recogniseBounce(raw);
    check(bounce.isBounce == !bounce.failedAddresses.isEmpty());
    PartnerAddresses partners;
    for (const QString &address : bounce.failedAddresses)
        partners.add(1, address);
    const PartnerMark mark = markFor(message, bounce, partners);
    // A bounce is never taken for a partner's reply.
    check(!bounce.isBounce || mark.mark != MailMark::Reply);

    const qsizetype headEnd = raw.indexOf("\n\n");
    const MailMessage head = readMailHeader(headEnd < 0 ? raw : raw.left(headEnd + 2));
    check(isShowable(head.subject));
    mayBeBounce(raw);
    return 0;
}
