// What the main window's check adds to its verdicts: the check history row of every
// verdict and failed fetch, and the link analysis of a found code.
#include "app/frmmain.h"

#include <QLabel>
#include <QPointer>

#include "app/clock.h"
#include "app/form2.h"
#include "diagnostics/checkdiagnostics.h"
#include "fetch/inet.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"

// The mark and its history row are committed together.
qint64 frmMain::markWithHistory(const QString &done, const char *outcome)
{
    const LinkDatabase::Transaction transaction(partners->database());
    markPartner(done, QStringLiteral(" ; "));
    return recordCheck(outcome);
}

qint64 frmMain::recordCheck(const char *outcome)
{
    return m_diagnostics->record({partners->database(), partners->currentRowId(), text3->text(), outcome,
                                  Inet1->lastDetails(), now()});
}

void frmMain::analyseFoundLink(qint64 historyRow, int reportRow, const QString &code, const QString &page)
{
    LinkFacts facts;
    facts.pageText = page;
    facts.code = code;
    facts.pageAddress = text3->text();
    facts.fetch = Inet1->lastDetails();
    // A report closed meanwhile took its rows with it.
    const QPointer<Form2> report = Form2::current();
    m_diagnostics->analyse(partners->database(), historyRow, std::move(facts),
                           [report, reportRow](const QStringList &words) {
                               if (report)
                                   report->setRowWords(reportRow, words);
                           });
}
