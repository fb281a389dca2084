// Page text decoding: any bytes and any Content-Type become text, and the code check
// runs over the result. The first line of the input is the Content-Type value.
#include "fetch/codematch.h"
#include "fetch/pagetext.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray body = newline < 0 ? input : input.mid(newline + 1);
    const QString text = decodePageText(body, contentType);
    if (upperSameLength(text).size() != text.size())
        __builtin_trap();
    const QString code = text.left(8);
    const qsizetype at = findCode(text, code);
    if (!text.isEmpty() && at != 0)
        __builtin_trap();
    return 0;
}
