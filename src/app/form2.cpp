#include "app/form2.h"

#include "ui/formbuilder.h"
#include "ui/windowtools.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

namespace {

using K = ControlKind;

// clang-format off
constexpr ControlSpec controls[] = {
    {K::Label, "Label1", nullptr, "Result:", 120, 60, 900, 225},
    {K::Label, "Label2", nullptr, "Link:", 480, 60, 900, 225},
    {K::ListBox, "List1", nullptr, nullptr, 120, 330, 7470, 6135},
    {K::Button, "Command1", nullptr, "&Close", 3263, 6660, 1200, 375},
};
// clang-format on

constexpr int clientWidth = 7725;
constexpr int clientHeight = 7440;

QPointer<Form2> &openReport()
{
    static QPointer<Form2> report;
    return report;
}

}

Form2 *Form2::instance(QWidget *owner)
{
    if (!openReport())
        openReport() = new Form2(owner);
    return openReport();
}

Form2 *Form2::current()
{
    return openReport();
}

void Form2::showReport(QWidget *owner)
{
    bringForward(instance(owner));
}

Form2::Form2(QWidget *owner)
    : QDialog(owner)
{
    buildDialog(this, QStringLiteral("Quillox Report"), controls, {clientWidth, clientHeight});
    Label1 = control<QLabel>(this, "Label1");
    Label2 = control<QLabel>(this, "Label2");
    List1 = control<QListWidget>(this, "List1");
    Command1 = control<QPushButton>(this, "Command1");
    setTextColor(Label1, captionBlue);
    setTextColor(Label2, captionBlue);
    // "Link:" stands above the texts, which start after the tick boxes.
    const int textStart = List1->x() + style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
    const int afterResult = Label1->x() + Label1->fontMetrics().horizontalAdvance(Label1->text()) + 12;
    Label2->move(qMax(textStart, afterResult), Label2->y());

    // Snaking columns: rows run down a column as wide as the view, then on in the next
    // column, and the list scrolls sideways.
    List1->setFlow(QListView::TopToBottom);
    List1->setWrapping(true);
    List1->setResizeMode(QListView::Adjust);
    List1->setUniformItemSizes(true);
    List1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    List1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List1->setAccessibleName(QStringLiteral("Checked pages"));
    fitColumnToView();

    connect(Command1, &QPushButton::clicked, this, &Form2::close);

    // Ctrl+C copies the whole report wherever the focus is in the window; the list's
    // menu offers the same.
    auto *copy = new QAction(QStringLiteral("&Copy report"), this);
    copy->setObjectName(QStringLiteral("copyReport"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    connect(copy, &QAction::triggered, this, &Form2::copyReport);
    addAction(copy);
    List1->addAction(copy);
    List1->setContextMenuPolicy(Qt::ActionsContextMenu);
}

int Form2::addRow(const QString &text)
{
    return addRow(ReportRow{text});
}

// The row is complete before it joins the list: a run adds one for every page, and each
// change of a listed row is news for the view.
int Form2::addRow(ReportRow row)
{
    m_rows.append(std::move(row));
    auto *item = new QListWidgetItem;
    // The tick shows the verdict; the user cannot change it.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    showRowIn(item, m_rows.constLast());
    List1->addItem(item);
    List1->repaint();
    return rowCount() - 1;
}

void Form2::tickRow(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    m_rows[index].ticked = true;
    showRow(index);
}

void Form2::addWarnings(int index, const QStringList &lines)
{
    if (index < 0 || index >= rowCount() || lines.isEmpty())
        return;
    m_rows[index].warnings += lines;
    showRow(index);
}

void Form2::showRow(int index)
{
    if (QListWidgetItem *item = List1->item(index))
        showRowIn(item, m_rows.at(index));
}

void Form2::showRowIn(QListWidgetItem *item, const ReportRow &row) const
{
    item->setText(row.page);
    item->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
    item->setIcon(row.warnings.isEmpty() ? QIcon() : style()->standardIcon(QStyle::SP_MessageBoxWarning));
    QStringList tip = row.warnings;
    if (!row.verdict.isEmpty())
        tip.prepend(row.verdict);
    item->setToolTip(tip.join(QLatin1Char('\n')));
}

QString Form2::reportText() const
{
    QString text;
    for (const ReportRow &row : m_rows) {
        QStringList fields{row.ticked ? QStringLiteral("[x]") : QStringLiteral("[ ]"), row.page};
        if (!row.verdict.isEmpty())
            fields << row.verdict;
        fields += row.warnings;
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void Form2::copyReport() const
{
    QGuiApplication::clipboard()->setText(reportText());
}

// The close button and the close box both discard the rows: the next row starts a new
// report in a new window.
void Form2::done(int result)
{
    List1->clear();
    m_rows.clear();
    if (openReport() == this)
        openReport() = nullptr;
    QDialog::done(result);
    deleteLater();
}

void Form2::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        centreOnScreen(this);
        m_placed = true;
    }
    QDialog::showEvent(event);
}

void Form2::fitColumnToView()
{
    const int rowHeight
        = qMax(List1->fontMetrics().height(), style()->pixelMetric(QStyle::PM_IndicatorHeight)) + 2;
    List1->setGridSize({List1->width() - 2 * List1->frameWidth(), rowHeight});
}
