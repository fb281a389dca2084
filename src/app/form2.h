#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// One row of the check report: what it shows, and what its tool tip says, the verdict
// in words first and every warning of the check below it.
struct ReportRow
{
    QString page;         // the row's text: the partner's page address
    QString verdict;      // "Code found on the page", "Page not downloaded: 404 ; Not Found"
    QStringList warnings; // a row with any is marked with a warning sign
    bool ticked = false;  // the code was found
};

// The check report "Quillox Report": one row per checked or undownloadable partner page,
// ticked where the code was found. Rows collect while the window is hidden and are
// discarded when it closes; the next row or showing starts a new, empty report.
class Form2 final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form2)

public:
    // The open report, created hidden when there is none.
    static Form2 *instance(QWidget *owner);
    // The open report, or nullptr.
    static Form2 *current();
    // Shows the report without blocking the owner.
    static void showReport(QWidget *owner);

    // Appends a row with a clear tick and returns its index; the second form appends
    // the row as given, ticked when row.ticked says so.
    int addRow(const QString &text);
    int addRow(ReportRow row);
    // Ticks a row; ticks are never removed while the row exists.
    void tickRow(int index);
    // Adds warnings below the row's verdict, which mark it.
    void addWarnings(int index, const QStringList &lines);
    int rowCount() const { return int(m_rows.size()); }
    ReportRow row(int index) const { return m_rows.value(index); }

    // The whole list as text, a row a line: its tick ("[x]" or "[ ]"), its page and
    // its tool tip's lines, separated by tabs. Ctrl+C in the window copies it.
    QString reportText() const;
    void copyReport() const;

    QLabel *Label1 = nullptr; // "Result:"
    QLabel *Label2 = nullptr; // "Link:"
    QListWidget *List1 = nullptr;
    QPushButton *Command1 = nullptr; // "&Close"

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    explicit Form2(QWidget *owner);
    void fitColumnToView();
    void showRow(int index);
    void showRowIn(QListWidgetItem *item, const ReportRow &row) const;

    QList<ReportRow> m_rows; // beside the list's rows, in the same order
    bool m_placed = false;
};
