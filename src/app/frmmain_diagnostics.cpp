// What the main window's check adds to its verdicts: the check history row of every
// verdict and failed fetch, and the link analysis of a found code, whose words mark
// the report row.
#include "app/frmmain.h"

#include "base/clock.h"
#include "fetch/inet.h"
#include "store/checkhistory.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "diagnostics/checkdiagnostics.h"
#include "diagnostics/linkwords.h"
#include "check/checkstep.h"
#include "app/form2.h"

#include <QLabel>
#include <QPointer>

void frmMain::keepHistory(CheckStep &step)
{
    step.keepHistory(m_diagnostics, partners->database());
}

// A report closed meanwhile took its rows with it.
void frmMain::markReportRowWith(CheckStep &step, int row)
{
    const QPointer<Form2> report = Form2::current();
    step.showWords([report, row](const QStringList &words) {
        if (report)
            report->addWarnings(row, LinkWords::sentences(words));
    });
}

// A page that could not be fetched: its history row, in the transaction of the "P"
// mark when there is one.
void frmMain::recordUnreachableCheck(bool marked)
{
    const QString database = partners->database();
    const LinkDatabase::Transaction transaction(database);
    if (marked)
        markPartner(QStringLiteral("P"), QStringLiteral(" ; "));
    m_diagnostics->record({database, partners->currentRowId(), text3->text(), CheckHistory::failed,
                           Inet1->lastDetails(), now()});
}
