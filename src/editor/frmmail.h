#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>

class Cursor;
class ExactTextEdit;
class FieldBinder;
class QPushButton;
class RecordNavigator;

// "Custom Mail message": the notification template editor. Pages through the mail
// table's templates, adds, edits, deletes and stores them, and with "&Use" chooses the
// template the composer takes from then on. Created hidden at startup; every close
// destroys it and the next opening creates it afresh.
class frmmail final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmmail)

public:
    // The window, created (load step included) when create is true and none exists.
    static frmmail *instance(bool create = true);
    // OpenLinkDatabase's template editor step: create the window hidden, then bind its
    // navigator once more to "Select * from [mail]".
    static void openAtStartup();
    // "&Customize": shown non-modally.
    static frmmail *showEditor();
    // Ending the program: the window goes without storing anything further.
    static void discard();

    ~frmmail() override;

    Cursor *datPrimaryRS = nullptr;
    RecordNavigator *navigator = nullptr;
    ExactTextEdit *txtFields[2] = {}; // header, footer
    QWidget *picButtons = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdRefresh = nullptr; // "&Use"
    QPushButton *cmdUpdate = nullptr;
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmmail(QWidget *parent = nullptr);

    void buildButtons(QWidget *area);
    void buildMenu();

    void load();
    void reposition();
    void add();
    void remove();
    void use();
    void save();
    void closeByButton();

    FieldBinder *m_binder = nullptr;
    bool m_discarded = false;
    QString m_lastError;

    static QPointer<frmmail> s_instance;
};
