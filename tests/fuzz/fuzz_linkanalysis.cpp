// The link analysis of a checked page, whole: any page, code and response header
// fields give words in their order, the same whether or not the analysis is told where
// the check found the code, and no input crashes or hangs it. The first line
// of the input is the code, the second an X-Robots-Tag value, the third a Link value,
// the fourth a Refresh value; the rest is the page, also read as a robots.txt.
#include "fetch/codematch.h"
#include "fetch/pagetext.h"
#include "fetch/robotsrules.h"
#include "diagnostics/linkanalysis.h"
#include "diagnostics/linkwords.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QByteArray> lines = input.split('\n');
    while (lines.size() < 5)
        lines.append(QByteArray());
    const QByteArray body
        = input.mid(lines[0].size() + lines[1].size() + lines[2].size() + lines[3].size() + 4);

    LinkFacts facts;
    facts.code = QString::fromUtf8(lines[0]);
    facts.pageText = decodePageText(body, "text/html");
    facts.pageAddress = QStringLiteral("http://partner.example/links.html");
    facts.fetch.finalUrl = QStringLiteral("http://partner.example/links.html");
    facts.fetch.headers = {{"X-Robots-Tag", lines[1]}, {"Link", lines[2]}, {"Refresh", lines[3]}};
    facts.robotsAllowed = RobotsRules::parse(body).isAllowed("Googlebot", lines[0]);
    const QStringList words = analyseLink(facts);
    if (LinkWords::ordered(words) != words)
        __builtin_trap();
    // Told where the check found the code, the analysis says the same.
    facts.firstMatch = findCode(facts.pageText, facts.code);
    if (!facts.code.isEmpty() && facts.firstMatch >= 0 && analyseLink(facts) != words)
        __builtin_trap();
    return 0;
}
