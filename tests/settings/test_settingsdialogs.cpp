/*
 * Drives the first-run connection form and the Options window as a user would, with clicks and
 * keys, and compares the exact bytes of quillox.ini, the settings in memory and the signals sent.
 * Loading the settings can open a modal form that blocks the caller, so a test arms a timer
 * beforehand that acts on the form once it is visible. Message boxes go through a replaceable
 * dialog object that records the texts and supplies the answers. Options is a single window that
 * destroys itself after closing, so the tests wait for its end before they open the next one.
 */
#include "ui/selectalllineedit.h"
#include "settings/appsettings.h"
#include "settings/connectionoptionsform.h"
#include "settings/frmoptions.h"
#include "settings/settingsio.h"
#include "appfixture.h"
#include "scripteddialogs.h"
#include "settingsfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

// Lets the struct travel in a QVariant, which both the test data columns and the recorded signal
// arguments need. It must stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(LoggingMarks)

namespace {

// The third line is the password's and stays blank, although the form shows a placeholder there:
// passwords are not written to the file.
const QByteArray placeholderTexts = "pop.mail.example.invalid\r\nfpginmfokrnppor\r\n\r\n"
                                    "smtp.mail.example.invalid\r\nyour.name@example.com\r\n"
                                    "username\r\n";
// AppFixture::writeDefaultSettings() holds these, then 60 and five options on.
const QByteArray defaultTexts = "pop.example.invalid\r\nuser\r\n\r\n127.0.0.1:1\r\n"
                                "webmaster@example.com\r\nWeb Master\r\n";
// Part of a longer message, to be searched for with countOf().
const QString storeUnreachable = QStringLiteral("password store cannot be reached");

// Runs action on the next shown top-level window of type T (a modal dialog's exec()
// blocks the test until then).
template<typename T> void whenShown(std::function<void(T *)> action)
{
    // Has no parent and frees itself after the window has been found. It must be started before
    // the call that blocks, since nothing after that call runs until the form is closed.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            T *window = qobject_cast<T *>(widget);
            if (window && window->isVisible()) {
                // Stopped before the action, which may itself run the event loop and would
                // otherwise be entered again. Deletion is put off because this code is running
                // inside the timer's own signal.
                poll->stop();
                poll->deleteLater();
                action(window);
                // Leaves the loop at once, because the action may have closed or destroyed windows
                // that are still in the list being walked.
                return;
            }
        }
    });
    poll->start();
}

QStringList placeholderBoxes(ConnectionOptionsForm *form)
{
    // The order is that of the first six lines in the file, so the result can be compared with a
    // plain list of placeholders.
    return {form->PopHost->text(),  form->PopUserName->text(), form->PopPassword->text(),
            form->SmtpHost->text(), form->Email->text(),       form->UserName->text()};
}

int countOf(const QStringList &messages, const QString &part)
{
    return int(
        std::count_if(messages.begin(), messages.end(), [&](const QString &m) { return m.contains(part); }));
}

// Answers the first question by running repair and saying Yes, as a user who freed
// the disk and chose to retry.
class RepairingDialogs final : public DialogSeam
{
public:
    // Installs itself as the dialog object for the whole process. The destructor leaves none
    // installed and does not bring back an earlier one, so a test uses this class in place of
    // ScriptedDialogs and not beside it.
    explicit RepairingDialogs(std::function<void()> repair)
        : m_repair(std::move(repair))
    {
        setDialogs(this);
    }
    ~RepairingDialogs() override { setDialogs(nullptr); }

    QStringList asked;

    QMessageBox::StandardButton message(QWidget *, QMessageBox::Icon, const QString &text,
                                        QMessageBox::StandardButtons) override
    {
        asked << text;
        if (m_repair) {
            // Takes the function out of the member before calling it. The repair therefore runs
            // once, and a second question finds the member empty and gets OK.
            std::exchange(m_repair, {})();
            return QMessageBox::Yes;
        }
        return QMessageBox::Ok;
    }
    // The remaining functions act as if the user had cancelled or the system had refused. They are
    // here because the interface demands them.
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    bool openUrl(const QUrl &) override { return false; }
    bool startDetached(const QString &, const QStringList &, std::function<void(int)>) override
    {
        return false;
    }

private:
    std::function<void()> m_repair;
};

void showActive(QWidget *window)
{
    // Key presses and focus checks depend on an active window: QApplication::focusWidget() is null
    // while no window of the application has the focus.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

}

// The password store is unreachable in this process (its session bus address leads
// nowhere): the dialogs must work on, keeping the password in memory.
class TestSettingsDialogs : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        // A test that fails midway can leave Options open. The next open() would then hand back
        // that window with its changed boxes, so it is removed here.
        if (frmOptions *open = frmOptions::current())
            delete open;
    }

    void failedReadsOpenTheFirstRunDialog_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<LoggingMarks>("marks");
        QTest::newRow("no file") << QByteArray()
                                 << placeholderTexts + " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"
                                 << LoggingMarks{};
        // Empty but not null. The test tells the two apart with isNull(): a null value means that
        // no file is written at all, and this one creates a file of zero bytes.
        QTest::newRow("empty file") << QByteArray("")
                                    << placeholderTexts + " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"
                                    << LoggingMarks{};
        // Six texts, the timeout and four marks make eleven, so the fifth mark is missing. The
        // numbers that were read survive into the new file as 60 and four ones, the missing mark
        // becomes 0, and the texts go back to the placeholders.
        QTest::newRow("eleven values")
            << settingsFixture("eleven-values")
            << placeholderTexts + " 60 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n 0 \r\n"
            << LoggingMarks{true, true, true, true, false};
        // What is kept here is the timeout of 60 and the first mark, while the later marks are
        // written as 0.
        QTest::newRow("value above 32767")
            << settingsFixture("out-of-range")
            << placeholderTexts + " 60 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"
            << LoggingMarks{true, false, false, false, false};
    }
    void failedReadsOpenTheFirstRunDialog()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, written);
        QFETCH(LoggingMarks, marks);
        AppFixture app;
        ScriptedDialogs dialogs;
        if (!file.isNull())
            app.writeFile("quillox.ini", file);

        QStringList firstBoxes, secondBoxes;
        QString title;
        // Armed before LoadSettings(), which blocks in the form. Cancel does not end the start:
        // the form comes up a second time, and Ok on that one writes the file and lets the load
        // finish.
        whenShown<ConnectionOptionsForm>([&](ConnectionOptionsForm *first) {
            firstBoxes = placeholderBoxes(first);
            title = first->windowTitle();
            QTest::mouseClick(first->Cancel, Qt::LeftButton);
            // Armed after Cancel has hidden the first form, so the visibility test in whenShown()
            // cannot pick the same form again.
            whenShown<ConnectionOptionsForm>([&](ConnectionOptionsForm *second) {
                secondBoxes = placeholderBoxes(second);
                QTest::mouseClick(second->Ok, Qt::LeftButton);
            });
        });
        // All on at the start, a combination that no data row expects. If the callback did not
        // run, the comparison below would fail.
        LoggingMarks setMarks{true, true, true, true, true};
        int markCalls = 0;
        QCOMPARE(LoadSettings(nullptr,
                              [&](const LoggingMarks &m) {
                                  setMarks = m;
                                  ++markCalls;
                              }),
                 LoadSettingsOutcome::Loaded);

        const QStringList placeholders{"pop.mail.example.invalid",  "fpginmfokrnppor",       "enterpwdhere",
                                       "smtp.mail.example.invalid", "your.name@example.com", "username"};
        QCOMPARE(title, QStringLiteral("Connection Options"));
        QCOMPARE(firstBoxes, placeholders);
        QCOMPARE(secondBoxes, placeholders);
        QCOMPARE(app.readFile("quillox.ini"), written);
        // The marks are reported once per load, even though the form was shown twice.
        QCOMPARE(markCalls, 1);
        QCOMPARE(setMarks, marks);
        // No store: the password stays in memory only, and the user hears of it once.
        QCOMPARE(appSettings().popPassword, QStringLiteral("enterpwdhere"));
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(countOf(dialogs.messages(), storeUnreachable), 1);
    }

    void readableFileNeedsNoDialog()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        app.writeFile("quillox.ini", settingsFixture("old-windows-1252"));
        LoggingMarks marks;
        QCOMPARE(LoadSettings(nullptr, [&](const LoggingMarks &m) { marks = m; }),
                 LoadSettingsOutcome::Loaded);
        QCOMPARE(marks, (LoggingMarks{true, false, true, false, true}));
        QCOMPARE(appSettings().connectionTimeout, qint16(30));
        // The euro sign does not exist in Latin-1 but does in Windows-1252, so this name comes out
        // right only if the old file is read in the latter.
        QCOMPARE(appSettings().senderName, QStringLiteral("Jürgen Müller €"));
        QCOMPARE(appSettings().popPassword, QStringLiteral("old secret"));
        QCOMPARE(dialogs.messages(), QStringList()); // no store needed for this read

        // The next save moves the clear-text password out of the file; the store is not
        // reachable, so it stays in memory and the file is rewritten as UTF-8.
        QVERIFY(saveSettingsTellingFailure(nullptr, {std::nullopt, true}));
        const QByteArray saved = app.readFile("quillox.ini");
        // The two bytes C3 BC are the UTF-8 form of the umlaut, and the blank third line is where
        // the password stood.
        QVERIFY(saved.startsWith("pop.example.invalid\r\nJ\xc3\xbcrgen\r\n\r\n"));
        QVERIFY(!saved.contains("old secret"));
        QCOMPARE(appSettings().popPassword, QStringLiteral("old secret"));
        QCOMPARE(countOf(dialogs.messages(), storeUnreachable), 1);
    }

    void failedWriteAtStartupLetsTheUserQuit()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        // A folder with the name of the file can be neither read nor written as one. The failed
        // read brings up the form, and the failed write brings up the question.
        QVERIFY(QDir(app.folder()).mkdir("quillox.ini"));
        dialogs.answers << QMessageBox::Yes << QMessageBox::No; // retry once, then quit
        whenShown<ConnectionOptionsForm>(
            [](ConnectionOptionsForm *form) { QTest::mouseClick(form->Ok, Qt::LeftButton); });
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Quit);
        // The first Yes leads to another attempt, which fails in the same way and asks again. The
        // No that follows ends the load with Quit.
        QCOMPARE(dialogs.messages().size(), 2);
        for (const ScriptedDialogs::Asked &asked : dialogs.asked) {
            QVERIFY2(asked.text.contains(QDir::toNativeSeparators(app.path("quillox.ini"))),
                     qPrintable(asked.text));
            QVERIFY(asked.text.contains("Retry?"));
            QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        }
        // The failed attempts must not have replaced or removed what stood in the way.
        QVERIFY(QFileInfo(app.path("quillox.ini")).isDir());
    }

    void retriedWriteAtStartupSucceeds()
    {
        AppFixture app;
        QVERIFY(QDir(app.folder()).mkdir("quillox.ini"));
        // The empty folder is removed while the question is being answered, so the path is free
        // when Yes comes back and the write is tried again.
        RepairingDialogs dialogs([&] { QDir(app.folder()).rmdir("quillox.ini"); });
        whenShown<ConnectionOptionsForm>(
            [](ConnectionOptionsForm *form) { QTest::mouseClick(form->Ok, Qt::LeftButton); });
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        QVERIFY(dialogs.asked.value(0).contains("Retry?"));
        // With no file to read, all seven numbers are zero and the texts are those the form
        // offered.
        QCOMPARE(app.readFile("quillox.ini"),
                 placeholderTexts + " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    }

    void connectionOptionsKeys()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        {
            // Lives in a block of its own, so the rejected form is gone before the second one is
            // shown and takes the focus.
            ConnectionOptionsForm form;
            form.show();
            showActive(&form);
            QTest::keyClick(&form, Qt::Key_Escape);
            QCOMPARE(form.result(), int(QDialog::Rejected));
            QVERIFY(!QFile::exists(app.path("quillox.ini")));
        }
        ConnectionOptionsForm form;
        form.show();
        showActive(&form);
        form.PopHost->setFocus();
        QTest::keyClick(form.PopHost, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.PopUserName);
        // Moving in with Tab selects the whole text, so typing replaces the placeholder.
        QCOMPARE(form.PopUserName->selectedText(), QStringLiteral("fpginmfokrnppor"));
        QTest::keyClick(form.PopUserName, Qt::Key_Return); // Ok is the default button
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // LoadSettings() is not called in this test, so it is the form itself that writes the file
        // when it is accepted.
        QVERIFY(app.readFile("quillox.ini").startsWith(placeholderTexts));
    }

    void optionsSave_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("timeout"); // null: left as shown
        QTest::addColumn<int>("untick");      // -1: none
        QTest::addColumn<QByteArray>("numbers");
        QTest::addColumn<LoggingMarks>("marks");
        QTest::addColumn<int>("seconds");
        const LoggingMarks allOn{true, true, true, true, true};
        // The timeout is written as the text in the box, without the blanks that surround the
        // other numbers. OK writes six numbers, while Apply in the next row adds a seventh.
        QTest::newRow("OK unchanged")
            << false << QString() << -1 << QByteArray("60\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n") << allOn
            << 60;
        QTest::newRow("Apply unchanged")
            << true << QString() << -1 << QByteArray("60\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n")
            << allOn << 60;
        // The boxes count from 0, so 1 is the second mark, and the second of the five values is
        // the one that turns to 0.
        QTest::newRow("OK, Found Links unticked")
            << false << QString() << 1 << QByteArray("60\r\n 1 \r\n 0 \r\n 1 \r\n 1 \r\n 1 \r\n")
            << LoggingMarks{true, false, true, true, true} << 60;
        QTest::newRow("OK, timeout 90")
            << false << QStringLiteral("90") << -1 << QByteArray("90\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n")
            << allOn << 90;
        // The file keeps the typed 2.5, but the signals carry the whole number 2. Unticking box 4
        // clears the fifth mark.
        QTest::newRow("Apply, timeout 2.5 kept as typed")
            << true << QStringLiteral("2.5") << 4
            << QByteArray("2.5\r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n 0 \r\n")
            << LoggingMarks{true, true, true, true, false} << 2;
    }
    void optionsSave()
    {
        QFETCH(bool, apply);
        QFETCH(QString, timeout);
        QFETCH(int, untick);
        QFETCH(QByteArray, numbers);
        QFETCH(LoggingMarks, marks);
        QFETCH(int, seconds);
        AppFixture app;
        ScriptedDialogs dialogs;
        app.writeDefaultSettings();
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        // Loading has already told of the unreachable password store. Clearing that lets the last
        // check prove that saving does not repeat it.
        dialogs.clear();

        std::unique_ptr<QSignalSpy> marksSpy, timeoutSpy, progressSpy;
        // The callback receives the new window before open() returns, so the spies are in place
        // from the start. They keep what they recorded after the window is gone.
        frmOptions *options = frmOptions::open(nullptr, [&](frmOptions *created) {
            marksSpy = std::make_unique<QSignalSpy>(created, &frmOptions::loggingMarksChanged);
            timeoutSpy = std::make_unique<QSignalSpy>(created, &frmOptions::requestTimeoutChanged);
            progressSpy = std::make_unique<QSignalSpy>(created, &frmOptions::progressMaximumChanged);
        });
        QCOMPARE(options->Text1->text(), QStringLiteral("60"));
        if (!timeout.isNull())
            options->Text1->setText(timeout);
        if (untick >= 0)
            options->Check1[untick]->setChecked(false);
        // Both buttons close the window, Apply included, so the pointer from open() must not be
        // used after the click. The guarded one shows when the window has been destroyed.
        QPointer<frmOptions> watch(options);
        QTest::mouseClick(apply ? options->cmdApply : options->cmdOK, Qt::LeftButton);

        QCOMPARE(app.readFile("quillox.ini"), defaultTexts + numbers);
        QCOMPARE(marksSpy->size(), 1);
        QCOMPARE(marksSpy->at(0).at(0).value<LoggingMarks>(), marks);
        QCOMPARE(timeoutSpy->size(), 1);
        QCOMPARE(timeoutSpy->at(0).at(0).toInt(), seconds);
        // The progress maximum is sent by Apply alone. The marks and the request timeout are sent
        // by both buttons.
        QCOMPARE(progressSpy->size(), apply ? 1 : 0);
        if (apply)
            QCOMPARE(progressSpy->at(0).at(0).toInt(), seconds);
        QTRY_VERIFY(watch.isNull()); // closed and destroyed
        QCOMPARE(frmOptions::current(), nullptr);

        // The next opening shows what was saved.
        options = frmOptions::open(nullptr);
        // Shows the number now in use and not the typed text: after 2.5 the box reads 2.
        QCOMPARE(options->Text1->text(), QString::number(seconds));
        QCOMPARE(options->Check1[1]->isChecked(), marks.foundLinks);
        QCOMPARE(dialogs.messages(), QStringList()); // the store was told of at load
    }

    void optionsRejectTimeoutsTheNextStartCouldNotUse_data()
    {
        QTest::addColumn<QString>("timeout");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "sixty";
        QTest::newRow("negative") << "-5";
        // One more than a signed 16-bit number can hold, which is the type of the timeout in the
        // settings.
        QTest::newRow("above 32767") << "32768";
        // As a number this would be 1000 and in range, so it is the notation that is refused.
        QTest::newRow("exponent") << "1e3";
    }
    void optionsRejectTimeoutsTheNextStartCouldNotUse()
    {
        QFETCH(QString, timeout);
        AppFixture app;
        ScriptedDialogs dialogs;
        app.writeDefaultSettings();
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        dialogs.clear();
        frmOptions *options = frmOptions::open(nullptr);
        QSignalSpy marks(options, &frmOptions::loggingMarksChanged);
        options->Text1->setText(timeout);
        // A harmless change next to the bad timeout. It must not be saved either: a refused
        // timeout stops the whole save and not just its own box.
        options->PopHost->setText("changed.example.invalid");
        // Both buttons can be tried on the same window because a refusal leaves it open. Each
        // click gives one message, hence the two below.
        for (QPushButton *button : {options->cmdOK, options->cmdApply})
            QTest::mouseClick(button, Qt::LeftButton);

        QCOMPARE(dialogs.messages(),
                 QStringList(2,
                             "The connection timeout must be a whole number of seconds "
                             "from 0 to 32767."));
        QCOMPARE(frmOptions::current(), options);
        QVERIFY(options->isVisible());
        // The window turns to the tab with the timeout box, so the user sees what has to be
        // corrected.
        QCOMPARE(options->SSTab1->currentIndex(), 1);
        QCOMPARE(marks.size(), 0);
        QCOMPARE(appSettings().popHost, QStringLiteral("pop.example.invalid"));
        // The timeout still has its surrounding blanks as in the default file, so the file was not
        // rewritten with the same values either.
        QCOMPARE(app.readFile("quillox.ini"),
                 defaultTexts + " 60 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n");
    }

    void optionsCancelEscAndEnterSaveNothing()
    {
        AppFixture app;
        ScriptedDialogs dialogs;
        app.writeDefaultSettings();
        QCOMPARE(LoadSettings(nullptr, {}), LoadSettingsOutcome::Loaded);
        const QByteArray before = app.readFile("quillox.ini");
        const std::function<void(frmOptions *)> ways[] = {
            [](frmOptions *o) { QTest::mouseClick(o->cmdCancel, Qt::LeftButton); },
            [](frmOptions *o) { QTest::keyClick(o->PopHost, Qt::Key_Escape); },
        };
        for (const auto &leave : ways) {
            frmOptions *options = frmOptions::open(nullptr);
            showActive(options);
            options->SSTab1->setCurrentIndex(0);
            options->PopHost->setFocus();
            options->PopHost->setText("changed.example.invalid");
            options->Check1[0]->setChecked(false);
            // Return does nothing here, unlike in the connection form, where it presses Ok.
            QTest::keyClick(options->PopHost, Qt::Key_Return); // no default button
            QVERIFY(options->isVisible());
            QPointer<frmOptions> watch(options);
            leave(options);
            // The second round needs a fresh window. Until the old one is destroyed, open() could
            // return it again.
            QTRY_VERIFY(watch.isNull());
        }
        QCOMPARE(app.readFile("quillox.ini"), before);
        QCOMPARE(appSettings().popHost, QStringLiteral("pop.example.invalid"));
        // The first box stands for this value, and it was unticked above, so 1 shows that the
        // change did not reach the settings in memory.
        QCOMPARE(appSettings().logUnfoundLinks, qint16(1));
    }

    void optionsSelectAllOnFocus()
    {
        AppFixture app;
        // A reference to the shared settings. They are filled in directly, without a file, and
        // must be set before the window opens and copies them into its boxes.
        AppSettings &settings = appSettings();
        settings.popHost = "p.example.invalid";
        settings.popUserName = "a much longer user name";
        settings.senderEmail = "me@example.com";
        frmOptions *options = frmOptions::open(nullptr);
        showActive(options);
        options->SSTab1->setCurrentIndex(0);
        options->PopHost->setFocus();
        QTest::keyClick(options->PopHost, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), options->PopUserName);
        QCOMPARE(options->PopUserName->selectedText(), settings.popUserName);

        // A click normally places the caret and selects nothing, so the full selection shows that
        // this box handles its first click in its own way.
        QTest::mouseClick(options->PopHost, Qt::LeftButton, {}, QPoint(20, 5));
        QCOMPARE(QApplication::focusWidget(), options->PopHost);
        QCOMPARE(options->PopHost->selectedText(), settings.popHost);

        // The e-mail and timeout boxes keep the caret where the click put it.
        QTest::mouseClick(options->Email, Qt::LeftButton, {}, QPoint(3, 5));
        QCOMPARE(QApplication::focusWidget(), options->Email);
        QCOMPARE(options->Email->selectedText(), QString());
        QCOMPARE(options->Email->cursorPosition(), 0);
        options->SSTab1->setCurrentIndex(1);
        QTest::mouseClick(options->Text1, Qt::LeftButton, {}, QPoint(2, 5));
        QCOMPARE(QApplication::focusWidget(), options->Text1);
        QCOMPARE(options->Text1->selectedText(), QString());
    }

    void optionsWindow()
    {
        AppFixture app;
        int created = 0;
        // Counts windows created, not calls to open(): when the window already exists it is
        // brought forward and the callback is not run.
        const auto count = [&](frmOptions *) { ++created; };
        frmOptions *options = frmOptions::open(nullptr, count);
        QCOMPARE(options->windowTitle(), QStringLiteral("Options"));
        QCOMPARE(options->SSTab1->tabText(options->SSTab1->currentIndex()),
                 QStringLiteral("Logging options"));
        QVERIFY(options->windowFlags() & Qt::Tool);
        // With no close button in the title bar, the window is left through its own buttons or
        // Esc.
        QVERIFY(!(options->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!options->isModal());
        QCOMPARE(options->PopPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(options->Check1[3]->objectName(), QStringLiteral("Check1(3)"));
        QCOMPARE(options->size(), QSize(410, 328));

        QCOMPARE(frmOptions::open(nullptr, count), options); // brought forward
        QCOMPARE(created, 1);
        QPointer<frmOptions> watch(options);
        QTest::mouseClick(options->cmdCancel, Qt::LeftButton);
        // After the old window is destroyed the next open() must build a new one, which raises the
        // count to 2.
        QTRY_VERIFY(watch.isNull());
        QVERIFY(frmOptions::open(nullptr, count) != nullptr);
        QCOMPARE(created, 2);
    }
};

int main(int argc, char *argv[])
{
    // Has to come before the application object and any use of D-Bus, as the address is read when
    // a connection is made. It also keeps the tests away from the keyring of whoever runs them.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillox-no-bus");
    QApplication app(argc, argv);
    TestSettingsDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_settingsdialogs.moc"
