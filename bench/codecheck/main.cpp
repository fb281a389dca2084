// Times the code check of a 10 MB page (trim the code, upper-case code and page with
// the length-keeping upper case, search) against `grep -ciF` on the same text in a
// UTF-8 locale, in one run. Usage: bench_codecheck [repetitions]
#include "fetch/codematch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr qsizetype pageChars = 10 * 1000 * 1000;
// The blanks around it and the upper-case HREF differ from the trimmed lower-case copy in the
// page, so only a trimmed search that ignores case finds it.
const QString code = QStringLiteral("  <a HREF=\"http://www.quillox-partner.example/\">Our Partner</a>  ");

// Lines of ordinary HTML; the code stands only at the very end, so all of it is searched.
QString buildPage(const QString &line)
{
    QString page;
    // The extra 200 characters hold the overshoot of the last line and the closing paragraph with
    // the code, so the text is not moved while it grows.
    page.reserve(pageChars + 200);
    for (int i = 0; page.size() < pageChars; ++i)
        page += line.arg(i);
    page += QStringLiteral("<p>") + trimBlanks(code).toLower() + QStringLiteral("</p>\r\n");
    return page;
}

double bestMs(int repetitions, const std::function<void()> &work)
{
    // Higher than any real time, so the first repetition replaces it. The fastest repetition
    // counts, as the one least disturbed by other load; main passes at least 1.
    double best = 1e300;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

void measure(const char *name, const QString &page, const QString &file, int repetitions)
{
    // Set anew by each repetition and printed, so the report shows where the code was found.
    // Trimming the code is part of the timed work.
    qsizetype found = -1;
    const double checkMs = bestMs(repetitions, [&] { found = findCode(page, trimBlanks(code)); });

    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(page.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return;
    }
    // Closing writes out what is still buffered; grep reads the file by name and must find the
    // whole page there.
    out.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale variables, so grep decodes the page as UTF-8 whatever the
    // caller's locale is.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QByteArray grepCount;
    // This time includes starting grep and reading the file, while the code check works on text
    // already in memory.
    const double grepMs = bestMs(repetitions, [&] {
        QProcess grep;
        grep.setProcessEnvironment(env);
        grep.start(QStringLiteral("grep"), {QStringLiteral("-ciF"), trimBlanks(code), file});
        grep.waitForFinished(-1);
        grepCount = grep.readAllStandardOutput().trimmed();
    });

    // The size is that of the UTF-8 text, so a page with many two-byte letters shows more than 10
    // MB. A ratio below 1 means the code check was faster: 5 ms against 10 ms prints 0.50.
    std::printf("%-22s %6.1f MB  code check %7.2f ms (found at %lld)  grep -ciF %7.2f ms (%s lines)"
                "  ratio %.2f\n",
                name, page.toUtf8().size() / 1e6, checkMs, static_cast<long long>(found), grepMs,
                grepCount.constData(), checkMs / grepMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    measure("plain HTML page",
            buildPage(QStringLiteral("<p class=\"entry\">Lorem ipsum dolor sit amet, "
                                     "<a href=\"http://site%1.example/\">Site</a></p>\r\n")),
            dir.filePath(QStringLiteral("plain.html")), repetitions);
    // The usual upper case of this letter is "SS", two characters for one, which would shift every
    // later position. This page fills the text with that case, while the code itself has none of
    // it.
    measure("page with many \u00df",
            buildPage(
                QStringLiteral("<p>Gr\u00fc\u00dfe aus der Stra\u00dfe \u00df\u00df\u00df\u00df "
                               "Ma\u00dfe Fu\u00dfball Nr. %1 \u00df\u00df\u00df\u00df\u00df\u00df</p>\r\n")),
            dir.filePath(QStringLiteral("sharp-s.html")), repetitions);
    return 0;
}
