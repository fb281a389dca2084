#pragma once

#include "store/checkhistory.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// "Check history": the checks of the partner shown in the main window, newest first,
// or, switched to "Links that do not count", the latest check of every partner whose
// link may not count; "Export..." writes what it lists as CSV. Not modal.
class CheckHistoryWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckHistoryWindow)

public:
    // Shows the window (one at a time) for the partner's checks.
    static CheckHistoryWindow *showFor(QWidget *owner, const QString &databasePath, qint64 partner,
                                       const QString &page);
    // The open window, or nullptr.
    static CheckHistoryWindow *current();

    // Reads the history again.
    void refresh();
    // The rows as listed: date, page, outcome, status, final address, words.
    QList<QStringList> listedRows() const;
    void exportList();

    QLabel *lblShown = nullptr;
    QTableWidget *tblChecks = nullptr;
    QCheckBox *chkNotCounting = nullptr; // "Links that do not count"
    QPushButton *cmdExport = nullptr;    // "Export..."
    QPushButton *cmdClose = nullptr;     // "&Close"

private:
    explicit CheckHistoryWindow(QWidget *owner);
    void show(const QList<CheckRecord> &records);

    QString m_databasePath;
    qint64 m_partner = -1;
    QString m_page;
    QList<CheckRecord> m_records;
};

// What the window shows of a check, also in the export.
QString outcomeText(const QString &outcome);
QString wordsText(const CheckRecord &record, const QString &separator);
