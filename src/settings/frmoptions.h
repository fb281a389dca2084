#pragma once

#include "settings/settingsfile.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SelectAllLineEdit;
struct MailBoxes;

// "Options": edits AppSettings after the first start. Not modal; created on each
// opening and destroyed when one of its three buttons closes it.
class frmOptions final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmOptions)
public:
    // Shows the dialog, or brings forward the one already open. onCreated runs only for
    // a newly created dialog, before it is shown: the place to connect its signals.
    static frmOptions *open(QWidget *parent, const std::function<void(frmOptions *)> &onCreated = {});
    // The dialog now open, or nullptr.
    static frmOptions *current();

    explicit frmOptions(QWidget *parent = nullptr);
    ~frmOptions() override;

    QTabWidget *SSTab1;
    SelectAllLineEdit *PopHost;
    SelectAllLineEdit *PopUserName;
    SelectAllLineEdit *PopPassword;
    SelectAllLineEdit *SmtpHost;
    SelectAllLineEdit *UserName;
    QLineEdit *Email;
    QLineEdit *Text1;
    std::array<QCheckBox *, 5> Check1{};
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QPushButton *cmdApply;

signals:
    // OK and Apply: the main window's five logging menu entries follow the saved options.
    void loggingMarksChanged(const LoggingMarks &marks);
    // OK and Apply: the request timeout of the page fetch, in seconds.
    void requestTimeoutChanged(int seconds);
    // Apply only: the maximum of the main window's progress bar.
    void progressMaximumChanged(int maximum);

private:
    void findControls();
    MailBoxes boxes() const;
    void fillFromSettings();
    bool takeIntoSettings();
    void save(bool apply);
};
