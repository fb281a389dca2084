/*
 * Lists recorded checks in a table and exports them as CSV. showFor sets the partner on the one
 * open window and calls refresh, which picks the query by the check box and hands the records to
 * show. show keeps them in m_records, and listedRows turns them into the texts that both the table
 * and the export use, so the two agree without a second query.
 */
#include "diagnostics/checkhistorywindow.h"

#include "base/csv.h"
#include "ui/dialogseam.h"
#include "ui/formbuilder.h"
#include "diagnostics/linkwords.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the window is deleted, so a closed window is never handed
// out.
QPointer<CheckHistoryWindow> &openWindow()
{
    static QPointer<CheckHistoryWindow> window;
    return window;
}

// The order must match the cells in listedRows; show also counts on the words being last.
const QStringList columns
    = {QStringLiteral("Date"),   QStringLiteral("Page"),          QStringLiteral("Outcome"),
       QStringLiteral("Status"), QStringLiteral("Final address"), QStringLiteral("Words")};

// A stamp that is not an ISO date is shown as it is stored, so it is not lost from view.
QString dateText(const QString &stamp)
{
    const QDateTime when = QDateTime::fromString(stamp, Qt::ISODate);
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stamp;
}

}

QString outcomeText(const QString &outcome)
{
    if (outcome == QLatin1String(CheckHistory::found))
        return QStringLiteral("Code found");
    if (outcome == QLatin1String(CheckHistory::missing))
        return QStringLiteral("Code missing");
    if (outcome == QLatin1String(CheckHistory::failed))
        return QStringLiteral("Not downloaded");
    // An outcome unknown here is shown as stored.
    return outcome;
}

QString wordsText(const CheckRecord &record, const QString &separator)
{
    // Flags that are absent mean that no analysis has been stored; flags that are present but
    // empty go on to LinkWords.
    if (!record.flags)
        return QStringLiteral("Not analysed yet");
    return LinkWords::sentences(LinkWords::split(*record.flags)).join(separator);
}

CheckHistoryWindow *CheckHistoryWindow::showFor(QWidget *owner, const QString &databasePath, qint64 partner,
                                                const QString &page)
{
    // The owner matters only when a window is made; one already open keeps its first parent.
    if (!openWindow())
        openWindow() = new CheckHistoryWindow(owner);
    CheckHistoryWindow *window = openWindow();
    window->m_databasePath = databasePath;
    window->m_partner = partner;
    window->m_page = page;
    window->refresh();
    // Named with its class because the private show, which takes records, hides QDialog's.
    window->QDialog::show();
    window->raise();
    window->activateWindow();
    return window;
}

CheckHistoryWindow *CheckHistoryWindow::current()
{
    return openWindow();
}

CheckHistoryWindow::CheckHistoryWindow(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Check history"));
    // Closing deletes the window, which empties the pointer in openWindow, and the next showFor
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(formFont());
    lblShown = new QLabel(this);
    lblShown->setObjectName(QStringLiteral("lblShown"));
    tblChecks = new QTableWidget(0, int(columns.size()), this);
    tblChecks->setObjectName(QStringLiteral("tblChecks"));
    tblChecks->setHorizontalHeaderLabels(columns);
    tblChecks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblChecks->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblChecks->verticalHeader()->hide();
    tblChecks->horizontalHeader()->setStretchLastSection(true);
    tblChecks->setAccessibleName(QStringLiteral("Checks"));
    chkNotCounting = new QCheckBox(QStringLiteral("Links that do not count"), this);
    chkNotCounting->setObjectName(QStringLiteral("chkNotCounting"));
    cmdExport = new QPushButton(QStringLiteral("Export..."), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkNotCounting);
    buttons->addStretch();
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblShown);
    layout->addWidget(tblChecks);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(chkNotCounting, &QCheckBox::toggled, this, &CheckHistoryWindow::refresh);
    connect(cmdExport, &QPushButton::clicked, this, &CheckHistoryWindow::exportList);
    connect(cmdClose, &QPushButton::clicked, this, &CheckHistoryWindow::close);
}

void CheckHistoryWindow::refresh()
{
    // The partner is kept while this list is shown, so clearing the box brings its checks back.
    // showFor leaves the box alone, so a new partner does not end this view.
    if (chkNotCounting->isChecked()) {
        lblShown->setText(QStringLiteral("The latest check of every partner whose link may not count"));
        show(CheckHistory::linksThatDoNotCount(m_databasePath));
    } else {
        lblShown->setText(m_page.isEmpty() ? QStringLiteral("No partner is shown")
                                           : QStringLiteral("Checks of %1").arg(m_page));
        // A negative number stands for no partner and gives an empty table without a query.
        show(m_partner < 0 ? QList<CheckRecord>() : CheckHistory::forPartner(m_databasePath, m_partner));
    }
}

void CheckHistoryWindow::show(const QList<CheckRecord> &records)
{
    // Must come before listedRows, which reads m_records; row r of the table is then record r.
    m_records = records;
    // Going through zero rows drops the old items together with their tool tips.
    tblChecks->setRowCount(0);
    tblChecks->setRowCount(int(records.size()));
    const QList<QStringList> rows = listedRows();
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            tblChecks->setItem(r, c, new QTableWidgetItem(rows[r][c]));
        // The words one a line where the column is too narrow for them.
        tblChecks->item(r, int(columns.size()) - 1)->setToolTip(wordsText(records[r], QStringLiteral("\n")));
    }
    tblChecks->resizeColumnsToContents();
}

QList<QStringList> CheckHistoryWindow::listedRows() const
{
    QList<QStringList> rows;
    for (const CheckRecord &r : m_records) {
        // The status cell stays empty when the number is 0 or less.
        rows.append({dateText(r.checkedAt), r.page, outcomeText(r.outcome),
                     r.httpStatus > 0 ? QString::number(r.httpStatus) : QString(), r.finalUrl,
                     wordsText(r, QStringLiteral("; "))});
    }
    return rows;
}

void CheckHistoryWindow::exportList()
{
    const QString path = dialogs().saveFileName(this, QStringLiteral("Export"), QStringLiteral("checks.csv"),
                                                QStringLiteral("CSV files (*.csv);;All files (*)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // A copy, so the three columns added for the export stay out of the window. Their order must
    // match the values appended to each row below.
    QStringList header = columns;
    header << QStringLiteral("Redirects") << QStringLiteral("Bytes") << QStringLiteral("Milliseconds");
    QList<QStringList> rows = listedRows();
    // Row i comes from record i, since listedRows adds one row for each record in order.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CheckRecord &r = m_records.at(i);
        rows[i] << QString::number(r.redirects) << QString::number(r.bytes)
                << QString::number(r.milliseconds);
    }
    QString error;
    if (!Csv::writeFile(path, header, rows, &error))
        notice(this, QStringLiteral("The list could not be exported to %1: %2").arg(path, error),
               QMessageBox::Warning);
}
