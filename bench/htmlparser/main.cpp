// Times libxml2's HTML parser on the pages the link analysis and the robot meet: a 5 KB
// partner page, 10 MB on one line and on many lines, deeply nested elements, and the
// small pages of a folder (the analysis tests' pages). Each parse runs in a process of
// its own, so that its peak memory is its own. "libxml2" builds the parser's own tree;
// "wrapper" is HtmlDocument, the program's own use of libxml2 (events only, no tree),
// without its limits; "text" is the wrapper and the page's text taken from it.
// Usage: bench_htmlparser [folder of pages]     (or: bench_htmlparser --one PARSER FILE)
#include "fetch/htmldocument.h"
#include "loopbackpages.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <libxml/HTMLparser.h>

namespace {

// Elements in the tree, so no parse can be skipped as unused.
int countLibxml(const xmlNode *node)
{
    int n = 0;
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            n += 1 + countLibxml(node->children);
    }
    return n;
}

// One parse of file by parser in this process: prints milliseconds, elements, peak KB.
int parseOnce(const QString &parser, const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = in.readAll();
    const int repetitions = bytes.size() < 100000 ? 200 : 1;
    double best = 1e300;
    int elements = 0;
    // The wrapper as the analysis uses it, without its limits, for the same work.
    HtmlDocument::Limits unlimited;
    unlimited.maxBytes = bytes.size();
    unlimited.maxDepth = 1 << 30;
    unlimited.maxMilliseconds = 1 << 30;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (parser == QLatin1String("text")) {
            const HtmlDocument document = HtmlDocument::parse(bytes, unlimited);
            elements = document.isParsed() ? int(document.text().size()) : -1;
        } else if (parser == QLatin1String("wrapper")) {
            const HtmlDocument document = HtmlDocument::parse(bytes, unlimited);
            elements = document.isParsed() ? int(document.elements().size()) : -1;
        } else {
            htmlDocPtr doc = htmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                                            HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                                | HTML_PARSE_NONET | HTML_PARSE_COMPACT);
            elements = doc ? countLibxml(xmlDocGetRootElement(doc)) : 0;
            xmlFreeDoc(doc);
        }
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    std::printf("%.3f %d %ld\n", best, elements, peakKilobytes());
    return 0;
}

QByteArray repeatedTo(const QByteArray &piece, qsizetype size)
{
    QByteArray out;
    out.reserve(size + piece.size());
    while (out.size() < size)
        out += piece;
    return out;
}

QByteArray nested(int depth)
{
    return "<html><body>" + repeatedTo("<div>", 5 * depth).left(5 * depth)
        + "<a href=\"http://x.example/\">x</a>" + repeatedTo("</div>", 6 * depth).left(6 * depth)
        + "</body></html>";
}

void compare(const QString &self, const QString &name, const QString &file, long baseKb)
{
    std::printf("%-34s %9.1f KB", qPrintable(name), QFile(file).size() / 1024.0);
    for (const char *parser : {"libxml2", "wrapper", "text"}) {
        QProcess child;
        child.start(self, {QStringLiteral("--one"), QString::fromLatin1(parser), file});
        // A parse that takes minutes is reported as such, not waited for.
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            std::printf("  %-7s   > 60 s", parser);
            continue;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 3) {
            std::printf("  %-7s  failed", parser);
            continue;
        }
        std::printf("  %-7s %9.3f ms %7s el %7ld KB", parser, figures[0].toDouble(), figures[1].constData(),
                    std::max(0L, figures[2].toLong() - baseKb));
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--one"))
        return parseOnce(args[2], args[3]);

    QTemporaryDir dir;
    const QString line = QStringLiteral("<p class=\"entry\">Lorem ipsum dolor sit amet, "
                                        "<a href=\"http://site.example/\">Site</a></p>");
    const qsizetype tenMB = 10 * 1000 * 1000;
    const QList<std::pair<QString, QByteArray>> pages = {
        {QStringLiteral("5 KB partner page"), benchPageBytes(0)},
        {QStringLiteral("10 MB on one line"), repeatedTo(line.toUtf8(), tenMB) + benchCode},
        {QStringLiteral("10 MB on many lines"), repeatedTo(line.toUtf8() + "\r\n", tenMB) + benchCode},
        {QStringLiteral("1,000 nested div"), nested(1000)},
        {QStringLiteral("2,000 nested div"), nested(2000)},
        {QStringLiteral("8,000 nested div"), nested(8000)},
        {QStringLiteral("32,000 nested div"), nested(32000)},
        {QStringLiteral("10,000 unclosed <b>"), "<body>" + repeatedTo("<b>x", 40000)},
    };
    // What an empty child process holds, so that each figure is its parse's own.
    QFile empty(dir.filePath(QStringLiteral("empty.html")));
    empty.open(QIODevice::WriteOnly);
    empty.close();
    QProcess probe;
    probe.start(args[0], {QStringLiteral("--one"), QStringLiteral("wrapper"), empty.fileName()});
    probe.waitForFinished();
    const long baseKb = probe.readAllStandardOutput().trimmed().split(' ').value(2).toLong();

    std::printf("time is the best of 200 parses below 100 KB, of one above; memory over an empty parse\n");
    int i = 0;
    for (const auto &[name, bytes] : pages) {
        const QString file = dir.filePath(QStringLiteral("page%1.html").arg(i++));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        compare(args[0], name, file, baseKb);
    }
    if (args.size() > 1) {
        const QDir folder(args[1]);
        for (const QString &name : folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
            compare(args[0], name, folder.filePath(name), baseKb);
    }
    return 0;
}
