#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class SelectAllLineEdit;
struct MailBoxes;

// "Connection Options": the first-run dialog, shown while no settings file can be read.
// Ok saves the six boxes; Cancel and the close box leave everything as it was.
class ConnectionOptionsForm final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionOptionsForm)
public:
    // exec() result when the settings could not be saved and the user chose to quit.
    static constexpr int QuitRequested = 2;

    explicit ConnectionOptionsForm(QWidget *parent = nullptr);

    SelectAllLineEdit *PopHost;
    SelectAllLineEdit *PopUserName;
    SelectAllLineEdit *PopPassword;
    SelectAllLineEdit *SmtpHost;
    SelectAllLineEdit *UserName;
    SelectAllLineEdit *Email;
    QLabel *Label4;
    QPushButton *Ok;
    QPushButton *Cancel;

private:
    void findControls();
    MailBoxes boxes() const;
    void fillFromSettings();
    void showPlaceholders();
    void onOk();
};
