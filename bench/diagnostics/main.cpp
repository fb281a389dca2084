// What the link diagnostics cost a check: the analysis of a 5 KB partner page and of a
// 10 MB one, and the history row beside the mark, on a links.mdb whose history already
// holds many rows (default 1,000,000), with the history's two lists read from it.
// Usage: bench_diagnostics [history rows]
#include "fetch/codematch.h"
#include "store/checkhistory.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "diagnostics/checkdiagnostics.h"
#include "diagnostics/linkanalysis.h"
#include "appfixture.h"
#include "loopbackpages.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Times the whole loop with one clock and returns the mean, so the call through std::function is
// part of each figure. The work is handed 0 to count - 1, which lets a caller move on to another
// row each turn. The count is the divisor and must be above zero.
double microsecondsEach(int count, const std::function<void(int)> &work)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i)
        work(i);
    // Dividing by 1e3 first makes this floating point: 2000 calls in 10 ms are 10,000,000 ns,
    // 10,000 us, so 5 us each.
    return clock.nsecsElapsed() / 1e3 / count;
}

// Fills in by hand what a fetch would deliver, so the analysis is timed without a network. Callers
// build the facts before the clock starts, which keeps the UTF-8 conversion and the code search
// out of the figures.
LinkFacts factsOf(const QByteArray &page)
{
    LinkFacts facts;
    facts.pageText = QString::fromUtf8(page);
    facts.code = QString::fromUtf8(benchCode);
    facts.firstMatch = findCode(facts.pageText, facts.code); // as the check hands it over
    facts.pageAddress = QStringLiteral("http://127.0.0.1:8080/p0.html");
    facts.fetch.finalUrl = facts.pageAddress;
    facts.fetch.headers = {{"Content-Type", "text/html"}, {"Server", "nginx"}};
    facts.robotsAllowed = true;
    return facts;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int historyRows = argc > 1 ? std::max(0, atoi(argv[1])) : 1000000;

    const LinkFacts small = factsOf(benchPageBytes(0));
    std::printf("analysis of a 5 KB page:      %8.1f us\n",
                microsecondsEach(2000, [&](int) { analyseLink(small); }));
    QByteArray big;
    // Stops at the first size of 10,000,000 bytes or more, so it overshoots by less than one
    // paragraph.
    while (big.size() < 10 * 1000 * 1000)
        big += "<p class=\"entry\">Lorem ipsum dolor sit amet, <a "
               "href=\"http://site.example/\">Site</a></p>\r\n";
    const LinkFacts large = factsOf(big + benchCode);
    std::printf("analysis of a 10 MB page:     %8.1f us (not parsed: over 2 MiB)\n",
                microsecondsEach(3, [&](int) { analyseLink(large); }));

    AppFixture fixture;
    fixture.addPartners(1000);
    // i runs from 0 to the row count less one and i % 1000 spreads the rows over partners 1 to
    // 1000: a million rows give each partner 1000. Every seventh row, from i = 0, is flagged
    // nofollow, 142,858 of a million.
    fixture.exec(
        QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?) "
                       "insert into checks (partner, page, checked_at, outcome, http_status, final_url, "
                       "redirects, bytes, ms, flags) select 1 + i % 1000, 'http://127.0.0.1/p' || (i % 1000) "
                       "|| '.html', '2026-01-01T10:00:00+01:00', 'found', 200, 'http://127.0.0.1/p.html', 0, "
                       "5132, 1, case when i % 7 = 0 then 'nofollow' else '' end from n"),
        {historyRows});
    const QString db = fixture.databasePath();
    Cursor partners;
    partners.setDatabase(db);
    partners.setQuery(QStringLiteral("Select * from [links]"));
    partners.reread();
    // The remainder keeps the index within the 1000 partners, so 5000 checks go over them five
    // times, writing the same values again.
    auto mark = [&](int i) {
        partners.updateRow(partners.rowIdAt(i % 1000),
                           {{QStringLiteral("done"), QStringLiteral("CC")},
                            {QStringLiteral("datechecked"), QStringLiteral("01-01-2026 ; 10:00:00")}});
    };
    CheckDiagnostics diagnostics;
    const QDateTime when = QDateTime::currentDateTime();
    const int checks = 5000;
    const double markOnly = microsecondsEach(checks, mark);
    const double markAndRow = microsecondsEach(checks, [&](int i) {
        // Declared first and so destroyed last: the mark, the row and its flags all fall within
        // this one transaction's scope.
        const LinkDatabase::Transaction transaction(db);
        mark(i);
        const CheckHistory::RowTicket row = diagnostics.record({db,
                                                                partners.rowIdAt(i % 1000),
                                                                QStringLiteral("http://127.0.0.1/p.html"),
                                                                CheckHistory::found,
                                                                {},
                                                                when});
        // The ticket from record() tells which row gets the flags.
        CheckHistory::setFlags(db, row, QString());
    });
    CheckRecord plain;
    plain.partner = 1;
    plain.checkedAt = QStringLiteral("2026-01-01T10:00:00+01:00");
    plain.outcome = QStringLiteral("found");
    // Same transaction scope, but a plain add in place of record() and setFlags(), so the gap to
    // markAndRow is the cost of those two.
    const double markAndAdd = microsecondsEach(checks, [&](int i) {
        const LinkDatabase::Transaction transaction(db);
        mark(i);
        CheckHistory::add(db, plain);
    });
    std::printf("mark and bare row:             %8.1f us a check\n", markAndAdd);
    // No transaction is opened here. With the loop before, this gives partner 1 another 10,000
    // rows, which the first list below has to read.
    const double addOnly = microsecondsEach(checks, [&](int) { CheckHistory::add(db, plain); });
    std::printf("bare row alone:                %8.1f us a check\n", addOnly);
    std::printf("history of %d rows\n", historyRows);
    std::printf("mark alone:                    %8.1f us a check\n", markOnly);
    std::printf("mark, history row and flags:   %8.1f us a check (%.1f us more)\n", markAndRow,
                markAndRow - markOnly);
    std::printf("a partner's checks, newest first: %8.1f ms\n",
                microsecondsEach(20, [&](int i) { CheckHistory::forPartner(db, 1 + i); }) / 1e3);
    std::printf("links that do not count:         %8.1f ms\n",
                microsecondsEach(3, [&](int) { CheckHistory::linksThatDoNotCount(db); }) / 1e3);
    // Comes before the return, which destroys the fixture that the database belongs to.
    LinkDatabase::closeAll();
    return 0;
}
