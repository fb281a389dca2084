#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

// The About box "About.....": the program's version, credits and the maker's web
// address, which opens in the browser when pressed.
class om final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(om)

public:
    explicit om(QWidget *owner = nullptr);

    // Shows the About box without blocking the owner; brings it forward when open.
    static om *showAbout(QWidget *owner);
    // "2.5 Build: 86": major and minor version and the build number of this program.
    static QString versionText();

    QLabel *Image1 = nullptr;
    QLabel *Label2 = nullptr; // "Version:"
    QLabel *Label3 = nullptr; // the version text
    QLabel *credits[3] = {};
    QPushButton *Command2 = nullptr; // "&Ok"
    QGroupBox *Frame1 = nullptr;
    QLabel *lblURL = nullptr; // the maker's web address

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openMakerSite();
};
