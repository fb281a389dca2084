// What the web robot and the mail reader read of any page: its title, links, robots
// directives and text. The first line of the input is an X-Robots-Tag value, the rest
// the page. Beside running without harm, the text starts and ends with no blank and
// holds no empty line beyond one, and the title is one line.
#include "fetch/htmldocument.h"
#include "reader/htmltext.h"
#include "robot/crawledpage.h"

#include <QByteArray>

namespace {

bool tidy(const QString &text)
{
    return text == text.trimmed() && !text.contains(QLatin1String("\n\n\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray header = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray page = newline < 0 ? input : input.mid(newline + 1);
    FetchDetails details;
    details.headers = {{"Content-Type", "text/html"}, {"X-Robots-Tag", header}};
    const PageReading reading
        = readPage(QString::fromUtf8(page), QUrl("http://partner.example/dir/page.html"), details);
    if (reading.title.contains(QLatin1Char('\n')))
        __builtin_trap();
    const HtmlDocument document = HtmlDocument::parse(page);
    if (document.isParsed() && !tidy(document.text()))
        __builtin_trap();
    const QString mail = htmlAsText(page);
    if (document.isParsed() && !tidy(mail))
        __builtin_trap();
    return 0;
}
