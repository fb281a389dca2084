#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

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

    // Appends a row with a clear tick and returns its index.
    int addRow(const QString &text);
    // Ticks a row; ticks are never removed while the row exists.
    void tickRow(int index);
    // Marks a row whose link may not count: a warning sign, and the reasons in its
    // tool tip, one a line. No words, no mark.
    void setRowWords(int index, const QStringList &words);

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

    bool m_placed = false;
};
