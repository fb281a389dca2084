#pragma once

#include "editor/editorhost.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

class Cursor;
class ExactTextEdit;
class FieldBinder;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RecordNavigator;

// "Code and Links": the partner record editor. Pages through the partners, edits,
// adds, deletes, searches and imports them, and hands a partner to the main window.
// The window exists from startup (created hidden) until it is closed; every close
// destroys it and the next opening creates it afresh on the full partner list.
class frmlinks final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmlinks)

public:
    // The window, created (load step included) when create is true and none exists.
    static frmlinks *instance(bool create = true);
    // OpenLinkDatabase's partner editor step: create the window hidden, then bind its
    // navigator once more to the full partner list.
    static void openAtStartup();
    // "Edit data&base" and the toolbar's "Edit Database": shown non-modally.
    static frmlinks *showEditor();
    // "&Edit field": the editor on the partners whose page is texts.page, standing on
    // the main window's current partner (row) among them, with the four boxes filled
    // as edits; shown modally with editFromMainWindow set until it closes.
    static void editField(const PartnerTexts &texts, qint64 row);
    // The main window, which "&Use" and "&Close" talk to. Not owned.
    static void setHost(PartnerEditorHost *host);
    // Ending the program: the window goes without storing anything further.
    static void discard();

    ~frmlinks() override;

    Cursor *datPrimaryRS = nullptr;
    RecordNavigator *navigator = nullptr;
    // txtFields(0) page, (1) e-mail, (2) code, (3) name; lineField() and codeField()
    // give them with their own types.
    QWidget *txtFields[4] = {};
    QLineEdit *lineField(int index) const;
    ExactTextEdit *codeField() const;
    QLineEdit *Text1 = nullptr; // date checked
    QCheckBox *Check1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QRadioButton *Option3 = nullptr;
    QRadioButton *Option4 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QComboBox *Combo1 = nullptr;
    QLineEdit *Text2 = nullptr;      // search text
    QPushButton *Command3 = nullptr; // "S&earch"
    QLabel *Label4 = nullptr;
    QLabel *lblMailEvent = nullptr; // "Notification bounced" or "Partner replied", dated
    QWidget *picButtons = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdUpdate = nullptr;
    QPushButton *Command1 = nullptr; // "&Use"
    QPushButton *Command2 = nullptr; // "&Refresh DB"
    QPushButton *cmdClose = nullptr;
    QAction *mnuImport = nullptr;
    QAction *mnuExit = nullptr;

    // The status group as a done code, and the code shown for a record's value.
    QString statusCode() const;
    static QString statusShownFor(const QString &done);
    bool isAddingRecord() const { return m_addingRecord; }
    // The last store or query failure of a command of the window itself.
    QString lastError() const { return m_lastError; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmlinks(QWidget *parent = nullptr);

    void findControls();
    void bindBoxes();
    void fitCheck1();
    void fitStatusRow();
    void fitDateBox();
    void buildButtons(QWidget *area);
    void buildMenus();

    void load();
    void reposition();
    void validate();
    void dataError(const QString &message);

    void add();
    void remove();
    void save();
    void use();
    void closeByButton();
    void closeByMenu();
    void search();
    void refresh();
    void importTextFile();

    void showStatus(const QString &done);
    void showMailEvent();
    void setCaptionFromCursor();
    void showModally();
    QString handedOverText(int index, const QString &field) const;

    FieldBinder *m_binder = nullptr;
    bool m_addingRecord = false;
    bool m_captionShown = false;
    bool m_discarded = false;
    int m_commandDepth = 0; // > 0: failures go to the command, not to a message
    QString m_lastError;

    friend class CommandScope;
    static QPointer<frmlinks> s_instance;
    static PartnerEditorHost *s_host;
};
