// What the main window's check adds to its verdicts: the check history row of every
// verdict and failed fetch, and the link analysis of a found code, whose words mark
// the report row.
#include "app/frmmain.h"

#include "base/runstate.h"
#include "fetch/inet.h"
#include "store/cursor.h"
#include "store/partnermark.h"
#include "settings/appsettings.h"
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

// A page that could not be fetched: its log entry, its mark and its history row, as a
// checker without windows records them.
void frmMain::recordUnreachablePage()
{
    ::recordUnreachable(
        {QString(), QString(), text3->text(), text4->text(), partners->currentRowId(), Inet1->lastDetails()},
        runState(), appSettings(), cursorMarker(*partners), m_diagnostics, partners->database(),
        [this](const QString &text) { setStatusText(text); });
}
