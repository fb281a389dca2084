// The robots.txt matcher on any file and any path: the first line of the input is the
// path, the rest the file. Beside running without harm it must keep its laws:
// robots.txt itself is always allowed, a final line end changes nothing, and a
// Crawl-delay is never negative.
#include "fetch/robotsrules.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray path = newline < 0 ? input : input.left(newline);
    const QByteArray file = newline < 0 ? QByteArray() : input.mid(newline + 1);
    const RobotsRules rules = RobotsRules::parse(file);
    const bool allowed = rules.isAllowed("Quillox/1.0.1", path);
    if (!rules.isAllowed("Quillox", QByteArray("/robots.txt")))
        __builtin_trap();
    if (file.size() < RobotsRules::maxBytes
        && RobotsRules::parse(file + '\n').isAllowed("Quillox/1.0.1", path) != allowed)
        __builtin_trap();
    const std::optional<double> delay = rules.crawlDelay("Quillox");
    if (delay && !(*delay >= 0))
        __builtin_trap();
    return 0;
}
