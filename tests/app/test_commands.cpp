/*
 * Clicks and triggers the main window's commands and checks their effects: what the desktop and
 * the message boxes were asked, which windows opened, and what changed in the settings, the log
 * and the run state. init() gives every test a fresh folder, scripted dialogs and a started
 * window, in that order, and cleanup() takes them down with the folder last. The scripted dialogs
 * record requests and hand out prepared answers, so no real box blocks a test. Commands that open
 * a modal window need their reaction armed before the click, for which whenShownModally() polls. A
 * main() of its own sets the environment before the application exists.
 */
#include "base/runstate.h"
#include "fetch/inet.h"
#include "store/cursor.h"
#include "ui/exacttextedit.h"
#include "settings/appsettings.h"
#include "settings/frmoptions.h"
#include "editor/frmlinks.h"
#include "editor/frmmail.h"
#include "log/logfile.h"
#include "app/frmmain.h"
#include "app/om.h"
#include "appfixture.h"
#include "localhttpserver.h"
#include "scripteddialogs.h"
#include "topwindows.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// The same notice is expected for a refused connection and for a connect attempt while another
// request is running.
const QString stillExecuting = QStringLiteral("Still Executing last request......");

// Settings as the program finds them at start: texts, timeout 60, the five log options
// on. The password stands in line 3 as an old version wrote it, so the start needs no
// password store.
const QByteArray settingsAtStart = "pop.example.invalid\r\nuser\r\nold secret\r\n127.0.0.1:1\r\n"
                                   "webmaster@example.com\r\nWeb Master\r\n"
                                   " 60 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n";
// What OK writes for them: the password never goes to the file.
const QByteArray savedTexts = "pop.example.invalid\r\nuser\r\n\r\n127.0.0.1:1\r\n"
                              "webmaster@example.com\r\nWeb Master\r\n";

// Picks the requests of one kind in the order they were made and joins text and extra with a
// blank: a started program reads as "xdg-open" plus its file, while a request without an extra is
// its text alone.
QStringList kinds(const ScriptedDialogs &dialogs, const QString &kind)
{
    QStringList out;
    for (const ScriptedDialogs::Asked &asked : dialogs.asked)
        if (asked.kind == kind)
            out << asked.text + (asked.extra.isEmpty() ? QString() : ' ' + asked.extra);
    return out;
}

// The message boxes, without the one that tells of the unreachable password store.
QStringList notices(const ScriptedDialogs &dialogs)
{
    return dialogs.messagesBesideTheStore();
}

// The order is that of the option lines in the settings file, of Check1 in the options dialog and
// of the entries list further down, so an index means the same option in all of them.
QList<bool> marksOf(const frmMain &window)
{
    return {window.mnuunfound->isChecked(), window.mnuFound->isChecked(), window.mnuMailstatus->isChecked(),
            window.mnuDatestamp->isChecked(), window.mnuTimestamp->isChecked()};
}

// Runs action once a window of type T is shown modally (which blocks the test until
// the window closes).
template<typename T> void whenShownModally(std::function<void(T *)> action)
{
    // Allocated on the heap because this function returns before the window exists. The timer
    // keeps itself alive until the window is found and then deletes itself.
    auto *poll = new QTimer;
    poll->setInterval(10);
    // The lambda holds its own copy of action, since the parameter is gone by the time the timer
    // fires.
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<T *>(widget);
            // Visible alone is not enough: an editor already open beside the main window is
            // visible too, and the action must wait until it is shown as application modal.
            if (window && window->isVisible() && window->windowModality() == Qt::ApplicationModal) {
                // Stopped before the action runs, because the action may process events and the
                // next tick would then start it a second time.
                poll->stop();
                poll->deleteLater();
                action(window);
                return;
            }
        }
    });
    poll->start();
}

// Hidden windows are passed over, so a window that was created but not shown counts as not open
// and gives null.
template<typename T> T *openWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<T *>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

}

// The main window's own commands, driven through its buttons and menus over a scratch
// application folder.
class TestCommands : public WindowTest
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Held by pointers so that cleanup() can destroy them in a chosen order between tests.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<frmMain> m_window;

    // Shortcuts and keyboard focus depend on an active window, so the tests that press keys or
    // move the focus call this first.
    void showActive()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Returns the dialog that is current after the trigger. A second call while it is open
    // therefore gives the same object, which optionsFollowTheLoggingMenu() relies on.
    frmOptions *openOptions()
    {
        m_window->mnuoptions->trigger();
        frmOptions *options = frmOptions::current();
        // A dialog that never shows fails the test that looks at it.
        if (options && !QTest::qWaitForWindowExposed(options))
            return nullptr;
        return options;
    }

private slots:
    void init()
    {
        WindowTest::init();
        // The folder must exist, with its partners and settings file in place, before startup()
        // reads them. The scripted dialogs follow before the window, so they can also catch what
        // the start itself asks.
        m_app = std::make_unique<AppFixture>();
        m_app->addPartners(2);
        m_app->writeFile(QStringLiteral("quillox.ini"), settingsAtStart);
        m_dialogs = std::make_unique<ScriptedDialogs>();
        // No test reaches the maker's site: nothing listens here.
        frmMain::connectAddress
            = QStringLiteral("http://127.0.0.1:%1/online.txt").arg(LocalHttpServer::refusedPort());
        // The address assigned just above is static and outlives the window; setting it in each
        // init() keeps one test's server address from reaching the next test.
        m_window = std::make_unique<frmMain>();
        QVERIFY(m_window->startup());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Drops whatever the start asked, so a test that expects an empty list of messages sees
        // its own messages only.
        m_dialogs->clear();
    }

    void cleanup()
    {
        // The editors are discarded before the general sweep. The main window is excepted from the
        // sweep because m_window owns it and would otherwise delete it a second time.
        frmlinks::discard();
        frmmail::discard();
        deleteTopLevelWindowsBut(m_window.get());
        m_window.reset();
        m_dialogs.reset();
        WindowTest::cleanup();
        // Last, so the windows that work on the folder are gone before it is.
        m_app.reset();
    }

    // --- "View file in external browser" ---

    void browserOpensOnlyWebPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opened"); // empty: nothing handed to the desktop
        QTest::addColumn<QString>("status");

        // Not written by the command: the test puts this text on the status line before the click,
        // and an opened page must leave it there.
        const QString kept = QStringLiteral("Database updated....");
        const QString refused = QStringLiteral("Not opened: not an http or https address");
        QTest::newRow("http") << "http://www.example.com/links.html"
                              << "http://www.example.com/links.html" << kept;
        QTest::newRow("https with query") << "https://example.com/a?b=1#c"
                                          << "https://example.com/a?b=1#c" << kept;
        // Scheme and host are lowered because their case has no meaning; the path keeps its
        // capitals, since a server may tell "Links" from "links".
        QTest::newRow("capitals") << "HTTP://Example.COM/Links.html"
                                  << "http://example.com/Links.html" << kept;
        QTest::newRow("no scheme") << "www.example.com/links.html"
                                   << "http://www.example.com/links.html" << kept;
        // By URL syntax the part before the colon could be read as a scheme named "example.com".
        // The expected result takes it as a host with a port and puts http in front.
        QTest::newRow("no scheme, a port") << "example.com:8080/links.html"
                                           << "http://example.com:8080/links.html" << kept;
        QTest::newRow("blanks around") << "  http://example.com/  "
                                       << "http://example.com/" << kept;
        // The blank must arrive percent-encoded as %20, which is why the test compares the encoded
        // form of the address.
        QTest::newRow("blank in the path") << "http://example.com/our links.html"
                                           << "http://example.com/our%20links.html" << kept;
        QTest::newRow("file url") << "file:///etc/passwd"
                                  << "" << refused;
        QTest::newRow("file path") << "/home/pat/links.html"
                                   << "" << refused;
        // The drive letter looks like a one-letter scheme, so the address must be refused and not
        // completed with http as a bare host name would be.
        QTest::newRow("windows path") << "C:\\quillox.htm"
                                      << "" << refused;
        QTest::newRow("script") << "javascript:alert(1)"
                                << "" << refused;
        QTest::newRow("mail") << "mailto:webmaster@example.com"
                              << "" << refused;
        QTest::newRow("ftp") << "ftp://example.com/links.html"
                             << "" << refused;
        // The scheme alone does not suffice: without "//" and a host the rest is only a path.
        QTest::newRow("http without host") << "http:links.html"
                                           << "" << refused;
        QTest::newRow("a command") << "xdg-open; rm -rf ~"
                                   << "" << refused;
        // An empty box gets a text of its own and not the refusal for a wrong scheme.
        QTest::newRow("empty") << ""
                               << ""
                               << "No page address to open";
    }

    void browserOpensOnlyWebPages()
    {
        QFETCH(QString, page);
        QFETCH(QString, opened);
        QFETCH(QString, status);
        m_window->text3->setText(page);
        m_window->rtf->setText(QStringLiteral("Database updated...."));
        QTest::mouseClick(m_window->Command6[1], Qt::LeftButton);
        QStringList urls;
        // Collects every address handed over, so one click that opened two pages would fail as
        // well as one that opened the wrong page.
        for (const ScriptedDialogs::Asked &asked : m_dialogs->asked)
            if (asked.kind == QLatin1String("url"))
                urls << QString::fromLatin1(QUrl(asked.text).toEncoded());
        QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
        // The status text may settle a little later, so this is polled; for the kept rows it must
        // still be the text set before the click.
        QTRY_COMPARE(m_window->rtf->text(), status);
        QCOMPARE(m_dialogs->messages(), QStringList());
    }

    void browserFailureIsNotReported()
    {
        // Makes the scripted desktop report failure. The address is still handed over once, but
        // neither a box nor the status line mentions the outcome.
        m_dialogs->urlResult = false;
        m_window->rtf->clear();
        QTest::mouseClick(m_window->Command6[1], Qt::LeftButton);
        QCOMPARE(kinds(*m_dialogs, "url"), QStringList{"http://127.0.0.1/p1.html"});
        QCOMPARE(m_dialogs->messages(), QStringList());
        QTRY_COMPARE(m_window->rtf->text(), QString());
    }

    // --- "&Edit field" and the editors ---

    // The page address with a quote reaches the query as it is; the boxes show what the
    // main window shows, also where that differs from the database.
    void editFieldOpensTheEditorOnThePartner_data()
    {
        QTest::addColumn<bool>("alreadyOpen");
        QTest::newRow("editor hidden") << false;
        QTest::newRow("editor open beside the window") << true;
    }

    void editFieldOpensTheEditorOnThePartner()
    {
        QFETCH(bool, alreadyOpen);
        const QString page = QStringLiteral("http://127.0.0.1/o'brien's.html");
        // Stored with quotes in address, name and code: a query that pasted the address between
        // quotes would break at the first of them, or find no row.
        m_app->addPartner({{"page", page},
                           {"email", "ob@example.com"},
                           {"name", "O'Brien"},
                           {"code", "<a href='x'>us</a>"},
                           {"done", "N"},
                           {"datechecked", ""}});
        // The partner was added after init() had started the window, so this click comes before
        // the move to the last one; the comparison of text3 confirms that the new partner was
        // reached.
        m_window->Command10->click();
        m_window->partners->moveLast();
        QCOMPARE(m_window->text3->text(), page);
        // Now differs from the stored "O'Brien". The editor has to show this name, not the one in
        // the table.
        m_window->text5->setText(QStringLiteral("Pat O'Brien"));
        // Here the editor already stands open without being modal. The edit command must still
        // bring it up as modal, or the armed action would never run.
        if (alreadyOpen) {
            m_window->mnuEditDatabase->trigger();
            QVERIFY(!frmlinks::instance(false)->isModal());
        }

        QStringList boxes;
        qint16 flagWhileOpen = 0;
        bool modal = false;
        int rows = 0;
        // Armed before the click because the click does not return while the editor is open.
        // Capturing the locals by reference works for the same reason: they outlive the modal
        // phase.
        whenShownModally<frmlinks>([&](frmlinks *editor) {
            modal = true;
            flagWhileOpen = runState().editFromMainWindow;
            boxes = QStringList{editor->lineField(0)->text(), editor->lineField(1)->text(),
                                editor->lineField(3)->text(), editor->codeField()->exactText()};
            // One of three partners in the table, which shows that the editor was opened on a
            // query for this page alone.
            rows = editor->datPrimaryRS->count();
            // Ends the modal phase and lets the blocked click below return.
            editor->cmdClose->click();
        });
        QTest::mouseClick(m_window->Command9, Qt::LeftButton);

        // The action sets this; it stays false if the editor never came up modally, in which case
        // the values below would prove nothing.
        QVERIFY(modal);
        QCOMPARE(flagWhileOpen, qint16(1));
        QCOMPARE(rows, 1);
        QCOMPARE(boxes, (QStringList{page, "ob@example.com", "Pat O'Brien", "<a href='x'>us</a>"}));
        QCOMPARE(runState().editFromMainWindow, qint16(0));
        QCOMPARE(m_dialogs->messages(), QStringList());
    }

    void editorsOpenBesideTheWindow_data()
    {
        // Holds one of three things: a function key, the object name of a tool button or the
        // object name of a menu action. The test tries them in that order.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("editor");
        QTest::newRow("Edit data&base") << "mnuEditDatabase" << QByteArray("frmlinks");
        QTest::newRow("F5") << "F5" << QByteArray("frmlinks");
        QTest::newRow("Edit Database button") << "Command6(0)" << QByteArray("frmlinks");
        QTest::newRow("&Customize") << "mnuCustomize" << QByteArray("frmmail");
        QTest::newRow("F6") << "F6" << QByteArray("frmmail");
    }

    void editorsOpenBesideTheWindow()
    {
        QFETCH(QString, way);
        QFETCH(QByteArray, editor);
        showActive();
        // No object name in the rows begins with a capital F, so that letter is enough to
        // recognize a key.
        if (way.startsWith('F'))
            QTest::keyClick(m_window.get(), way == QLatin1String("F5") ? Qt::Key_F5 : Qt::Key_F6);
        else if (auto *button = m_window->findChild<QToolButton *>(way))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            m_window->findChild<QAction *>(way)->trigger();
        // The pointers have different types, hence the casts to a common one. Both are null if the
        // editor did not become visible.
        QWidget *shown = editor == "frmlinks" ? static_cast<QWidget *>(openWindow<frmlinks>())
                                              : static_cast<QWidget *>(openWindow<frmmail>());
        QVERIFY(shown);
        QVERIFY(!shown->isModal());
        QVERIFY(m_window->isEnabled());
    }

    // --- "Connect to Internet" ---

    void connectFailsOnARefusedPort()
    {
        frmMain::connectAddress
            = QStringLiteral("http://127.0.0.1:%1/online.txt").arg(LocalHttpServer::refusedPort());
        appSettings().connectionTimeout = 45;
        // Sets the limit to a value other than the one used while connecting, so the later
        // comparison with 45 shows that it was restored after a failure too.
        m_window->Inet1->setRequestTimeout(45);
        m_window->text1->setPlainText(QStringLiteral("the last page"));
        m_window->rtf->setText(QStringLiteral("Database updated...."));
        // The button is disabled at the start and has to be enabled after the attempt, even though
        // the attempt fails.
        QVERIFY(!m_window->Command1->isEnabled());

        QTest::mouseClick(m_window->Command8, Qt::LeftButton);

        QCOMPARE(m_dialogs->messages(), QStringList{stillExecuting});
        QCOMPARE(m_dialogs->asked.first().icon, QMessageBox::Warning);
        // The old page must be gone: a failed attempt leaves the box empty and not showing text
        // from an earlier page.
        QCOMPARE(m_window->text1->toPlainText(), QString());
        QCOMPARE(m_window->Inet1->requestTimeout(), 45);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(runState().connectInProgress, qint16(0));
        QTRY_COMPARE(m_window->rtf->text(), QString());
        QVERIFY(m_window->Command1->isEnabled());
    }

    // While the text comes in: the flag that quiets the fetch timer, the hourglass and
    // the longer request limit; afterwards the text in the page box and all restored.
    void connectShowsTheSitesText()
    {
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        // The answer comes in delayed parts, which leaves time to look at the window while the
        // request is still under way.
        frmMain::connectAddress = server.url(QStringLiteral("/slow?ms=100&parts=5"));
        appSettings().connectionTimeout = 0;
        qint16 flagMeanwhile = 0;
        int timeoutMeanwhile = 0;
        bool hourglassMeanwhile = false;
        QTimer sample;
        sample.setSingleShot(true);
        // Takes its sample from within the event loop that the click runs while waiting. What it
        // records can be seen at no other moment, as everything is restored when the click
        // returns.
        connect(&sample, &QTimer::timeout, this, [&] {
            flagMeanwhile = runState().connectInProgress;
            timeoutMeanwhile = m_window->Inet1->requestTimeout();
            hourglassMeanwhile
                = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        });
        // Started before the click, because the click blocks until the text has come in; 150 ms
        // falls between the first and the last part.
        sample.start(150);

        QTest::mouseClick(m_window->Command8, Qt::LeftButton);

        QCOMPARE(flagMeanwhile, qint16(1));
        // The limit is 90 during the connection although the setting is 0, and 0 again afterwards.
        QCOMPARE(timeoutMeanwhile, 90);
        QVERIFY(hourglassMeanwhile);
        QCOMPARE(m_dialogs->messages(), QStringList());
        // The body has 5000 bytes with 50 CR LF pairs. The box counts each pair as one break,
        // which leaves 4950 characters.
        QCOMPARE(m_window->text1->toPlainText().size(), 5000 - 50); // CR LF read as one break
        QVERIFY(m_window->text1->toPlainText().startsWith(QLatin1String("abcdefgh")));
        QCOMPARE(m_window->Inet1->requestTimeout(), 0);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(runState().connectInProgress, qint16(0));
    }

    void connectWhileAFetchRuns()
    {
        LocalHttpServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        frmMain::connectAddress = server.url(QStringLiteral("/page"));
        // Occupies the control with a request that gets no answer, so the connect command finds it
        // busy.
        m_window->Inet1->Execute(server.url(QStringLiteral("/hang")));
        QTest::mouseClick(m_window->Command8, Qt::LeftButton);
        QCOMPARE(m_dialogs->messages(), QStringList{stillExecuting});
        QCOMPARE(m_window->text1->toPlainText(), QString());
        QVERIFY(!QApplication::overrideCursor());
        // Ends the hanging request while its server still exists; the window outlives this
        // function, the server does not.
        m_window->Inet1->Cancel();
    }

    // --- the "&Edit" menu ---

    void editMenuActsOnTheFocusedControl_data()
    {
        // The object name of the control; the entry is either the name of an action or a key
        // sequence beginning with "Ctrl+".
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<QString>("clipboardAfter");

        // Each control starts with "partner page" and "page" selected; the clipboard
        // holds "CLIP".
        QTest::newRow("copy from the page box") << "text1"
                                                << "mnuCopy"
                                                << "partner page"
                                                << "page";
        QTest::newRow("cut from the code box") << "Text2"
                                               << "mnuCut"
                                               << "partner "
                                               << "page";
        QTest::newRow("paste into the code box") << "Text2"
                                                 << "mnuPaste"
                                                 << "partner CLIP"
                                                 << "CLIP";
        // Undo takes back typing and leaves the clipboard alone, so "CLIP" remains.
        QTest::newRow("undo in the code box") << "Text2"
                                              << "mnuUndo"
                                              << "partner page"
                                              << "CLIP";
        QTest::newRow("copy from the status line") << "rtf"
                                                   << "mnuCopy"
                                                   << "partner page"
                                                   << "page";
        // The line can be read and copied from but not changed: neither the text nor the clipboard
        // may react to a cut.
        QTest::newRow("no cut from the status line") << "rtf"
                                                     << "mnuCut"
                                                     << "partner page"
                                                     << "CLIP";
        QTest::newRow("no paste into the status line") << "rtf"
                                                       << "mnuPaste"
                                                       << "partner page"
                                                       << "CLIP";
        // A check box has no text to act on, so the expected text is empty and the entry must
        // simply do nothing.
        QTest::newRow("paste on a check box") << "Check1"
                                              << "mnuPaste"
                                              << ""
                                              << "CLIP";
        // The keys themselves reach the box once, never also the menu entry.
        QTest::newRow("Ctrl+V in the code box") << "Text2"
                                                << "Ctrl+V"
                                                << "partner CLIP"
                                                << "CLIP";
        QTest::newRow("Ctrl+X in the page box") << "text1"
                                                << "Ctrl+X"
                                                << "partner "
                                                << "page";
    }

    void editMenuActsOnTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(QString, entry);
        QFETCH(QString, textAfter);
        QFETCH(QString, clipboardAfter);
        showActive();
        QWidget *target = m_window->findChild<QWidget *>(control);
        QVERIFY(target);
        target->setFocus();
        // The menu entries act on the focused control, so the test waits until the focus has
        // really moved before it triggers one.
        QTRY_COMPARE(m_window->focusWidget(), target);
        QApplication::clipboard()->setText(QStringLiteral("CLIP"));

        if (auto *box = qobject_cast<QPlainTextEdit *>(target)) {
            box->setPlainText(QStringLiteral("partner page"));
            box->moveCursor(QTextCursor::End);
            if (entry == QLatin1String("mnuUndo")) {
                // setPlainText() has cleared the undo history, so these two letters are the only
                // thing that can be undone. A single undo must remove them both and return to
                // "partner page".
                QTest::keyClicks(box, QStringLiteral("xy")); // the typing to undo
                QCOMPARE(box->toPlainText(), QStringLiteral("partner pagexy"));
            } else {
                QTextCursor cursor = box->textCursor();
                // From the end, four steps to the left with the anchor kept select "page".
                cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 4);
                box->setTextCursor(cursor);
            }
        } else if (auto *line = qobject_cast<QLineEdit *>(target)) {
            line->setText(QStringLiteral("partner page"));
            // "partner " takes up positions 0 to 7, so a selection of 4 from position 8 is "page",
            // matching the text boxes.
            line->setSelection(8, 4);
        }

        // Real keys go to the control itself. If the menu shortcut fired as well, a paste would
        // show up twice in the text.
        if (entry.startsWith(QLatin1String("Ctrl+")))
            QTest::keySequence(target, QKeySequence(entry));
        else
            m_window->findChild<QAction *>(entry)->trigger();

        // Stays empty for a control that is neither a text box nor a line, which is what the check
        // box row expects.
        QString text;
        if (auto *box = qobject_cast<QPlainTextEdit *>(target))
            text = box->toPlainText();
        else if (auto *line = qobject_cast<QLineEdit *>(target))
            text = line->text();
        QCOMPARE(text, textAfter);
        QCOMPARE(QApplication::clipboard()->text(), clipboardAfter);
    }

    // --- the About box and the help ---

    void f8ShowsTheAboutBox()
    {
        showActive();
        // Sent to the window and not to a control, so the shortcut has to work whichever control
        // has the focus.
        QTest::keyClick(m_window.get(), Qt::Key_F8);
        om *about = openWindow<om>();
        QVERIFY(about);
        QVERIFY(!about->isModal());
        QCOMPARE(about->Label3->text(), om::versionText());
    }

    void helpStartsTheViewer_data()
    {
        // The four inputs separate the ways to fail: no help file, an opener that cannot be
        // started, and an opener that starts but ends with an error status.
        QTest::addColumn<bool>("helpThere");
        QTest::addColumn<bool>("viewerStarts");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("exitStatus");  // of the desktop's opener
        QTest::addColumn<QString>("message"); // a part of it; empty: none
        QTest::newRow("shown") << true << true << true << 0 << QString();
        // The start is attempted and recorded even though it fails, hence "started" is true in
        // this row.
        QTest::newRow("no viewer") << true << false << true << 0 << QStringLiteral("could not be started");
        QTest::newRow("opener found no viewer")
            << true << true << true << 3 << QStringLiteral("could not open");
        // Without the file nothing is started at all; the message comes before any attempt.
        QTest::newRow("no help file") << false << true << false << 0 << QStringLiteral("is missing");
    }

    void helpStartsTheViewer()
    {
        QFETCH(bool, helpThere);
        QFETCH(bool, viewerStarts);
        QFETCH(bool, started);
        QFETCH(int, exitStatus);
        QFETCH(QString, message);
        if (helpThere)
            m_app->writeFile(QStringLiteral("quillox.html"), "<html></html>");
        m_dialogs->startResult = viewerStarts;
        m_dialogs->startExitStatus = exitStatus;
        m_window->mnuHelp->trigger();
        const QString help = m_app->path(QStringLiteral("quillox.html"));
        // The opener gets the full path of the file in the scratch folder as its argument.
        QCOMPARE(kinds(*m_dialogs, "start"), started ? QStringList{"xdg-open " + help} : QStringList());
        // The opener's exit status comes later; the window does not wait for it.
        QTest::qWait(50);
        const QStringList messages = m_dialogs->messages();
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QVERIFY2(messages.first().contains(message), qPrintable(messages.first()));
            QVERIFY(messages.first().contains(help));
        }
        // The message has to carry the number too: status 3 must appear as "(exit status 3)".
        if (exitStatus != 0)
            QVERIFY(messages.first().contains(QStringLiteral("(exit status %1)").arg(exitStatus)));
    }

    // --- the check log entries of "&Reports" ---

    void viewLogfileShowsTheLog()
    {
        m_app->writeFile(QStringLiteral("quillox.log"), "http://127.0.0.1/p1.html\r\n");
        m_window->mnuViewLog->trigger();
        logfile *viewer = openWindow<logfile>();
        QVERIFY(viewer);
        QVERIFY(!viewer->isModal());
        // The file ends its line with CR LF; the viewer shows a plain line break.
        QCOMPARE(viewer->Text1->toPlainText(), QStringLiteral("http://127.0.0.1/p1.html\n"));
        // A second click only brings it forward: the log is not read again.
        m_app->writeFile(QStringLiteral("quillox.log"), "changed\r\n");
        m_window->mnuViewLog->trigger();
        // The same object with its old text, although the file says "changed" by now.
        QCOMPARE(openWindow<logfile>(), viewer);
        QCOMPARE(viewer->Text1->toPlainText(), QStringLiteral("http://127.0.0.1/p1.html\n"));
    }

    void deleteAndCreateLogfile_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QByteArray>("logAfter"); // null: no log file
        const QByteArray old = "old entry\r\n";
        // A null array stands for a deleted file, while QByteArray("") in the row for a new log is
        // empty but not null and stands for a file of length zero.
        QTest::newRow("delete, Yes") << "mnuDeleteLog" << QMessageBox::Yes << "Are you sure?" << QByteArray();
        QTest::newRow("delete, No") << "mnuDeleteLog" << QMessageBox::No << "Are you sure?" << old;
        const QString emptyIt = QStringLiteral("Current logfile will be deleted...proceed?");
        QTest::newRow("create new, Yes") << "mnuCreateLog" << QMessageBox::Yes << emptyIt << QByteArray("");
        QTest::newRow("create new, No") << "mnuCreateLog" << QMessageBox::No << emptyIt << old;
    }

    void deleteAndCreateLogfile()
    {
        QFETCH(QString, entry);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QString, question);
        QFETCH(QByteArray, logAfter);
        m_app->writeFile(QStringLiteral("quillox.log"), "old entry\r\n");
        // Queued before the trigger, because the question is asked while the action runs.
        m_dialogs->answers.enqueue(answer);
        m_window->findChild<QAction *>(entry)->trigger();
        QCOMPARE(m_dialogs->messages(), QStringList{question});
        const QString log = m_app->path(QStringLiteral("quillox.log"));
        // isNull() and not isEmpty(): an emptied log must still exist, and isEmpty() would treat
        // both cases alike.
        QCOMPARE(QFile::exists(log), !logAfter.isNull());
        if (!logAfter.isNull())
            QCOMPARE(m_app->readFile(QStringLiteral("quillox.log")), logAfter);
    }

    // Each entry switches its own option, in memory only.
    void loggingEntriesSwitchTheirOption_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("index");
        // Listed in the order of the options lambda in the test, so the loop index picks the
        // matching setting.
        const char *entries[] = {"mnuunfound", "mnuFound", "mnuMailstatus", "mnuDatestamp", "mnuTimestamp"};
        for (int i = 0; i < 5; ++i)
            QTest::newRow(entries[i]) << QString::fromLatin1(entries[i]) << i;
    }

    void loggingEntriesSwitchTheirOption()
    {
        QFETCH(QString, entry);
        QFETCH(int, index);
        // Reads the global settings anew at each call, so the comparisons before and after a
        // trigger see current values.
        const auto options = [] {
            const AppSettings &s = appSettings();
            return QList<qint16>{s.logUnfoundLinks, s.logFoundLinks, s.logMailStatus, s.logDateStamp,
                                 s.logTimeStamp};
        };
        QList<qint16> expected{1, 1, 1, 1, 1};
        QCOMPARE(options(), expected);
        QAction *action = m_window->findChild<QAction *>(entry);

        // Switched off and on again. The full list is compared after both steps, so an entry that
        // also touched a neighbouring option would fail.
        action->trigger();
        expected[index] = 0;
        QCOMPARE(options(), expected);
        QVERIFY(!action->isChecked());
        action->trigger();
        expected[index] = 1;
        QCOMPARE(options(), expected);
        QVERIFY(action->isChecked());
        // The file keeps its original bytes: the menu changes the running settings without saving
        // them.
        QCOMPARE(m_app->readFile(QStringLiteral("quillox.ini")), settingsAtStart);
    }

    // --- "&Options" ---

    void optionsSaveThroughTheMenu_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("progressMaximum");
        // OK ends the file after the fifth option line and sets the progress bar to a maximum of
        // 100, whatever the timeout. The second option is 0 because the test unticks Check1[1].
        QTest::newRow("OK") << "cmdOK" << savedTexts + "90\r\n 1 \r\n 0 \r\n 1 \r\n 1 \r\n 1 \r\n" << 100;
        // Apply writes one more line with 0 and gives the progress bar the timeout as its maximum,
        // here 90.
        QTest::newRow("Apply") << "cmdApply"
                               << savedTexts + "90\r\n 1 \r\n 0 \r\n 1 \r\n 1 \r\n 1 \r\n 0 \r\n"
                               << 90;
    }

    void optionsSaveThroughTheMenu()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, file);
        QFETCH(int, progressMaximum);
        frmOptions *options = openOptions();
        QVERIFY(options);
        // The file holds the number with blanks around it; the dialog shows it without them.
        QCOMPARE(options->Text1->text(), QStringLiteral("60"));
        options->Text1->setText(QStringLiteral("90"));
        options->Check1[1]->setChecked(false);

        // Turns null when the dialog is deleted, which makes the closing observable without
        // touching a dead pointer.
        QPointer<frmOptions> watch(options);
        QTest::mouseClick(options->findChild<QPushButton *>(button), Qt::LeftButton);

        // Both buttons close the dialog. The deletion may need a pass of the event loop, so the
        // test waits for it before it reads the results.
        QTRY_VERIFY(watch.isNull());
        QCOMPARE(m_app->readFile(QStringLiteral("quillox.ini")), file);
        // The menu marks must follow the saved options, so the second one, for found links, is now
        // off.
        QCOMPARE(marksOf(*m_window), (QList<bool>{true, false, true, true, true}));
        QCOMPARE(m_window->Inet1->requestTimeout(), 90);
        QCOMPARE(m_window->ProgressBar1->maximum(), progressMaximum);
        QCOMPARE(appSettings().connectionTimeout, qint16(90));
        // Compared without the box about the password store, which this process cannot reach.
        QCOMPARE(notices(*m_dialogs), QStringList());

        // The next opening shows what was saved.
        options = openOptions();
        QVERIFY(options);
        QCOMPARE(options->Text1->text(), QStringLiteral("90"));
        QVERIFY(!options->Check1[1]->isChecked());
    }

    void optionsRejectAnUnusableTimeout_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "ninety";
        QTest::newRow("negative") << "-5";
        // The timeout is kept in a qint16, whose largest value is 32767; 40000 would not fit.
        QTest::newRow("beyond 32767") << "40000";
    }

    void optionsRejectAnUnusableTimeout()
    {
        QFETCH(QString, typed);
        m_window->Inet1->setRequestTimeout(60);
        frmOptions *options = openOptions();
        QVERIFY(options);
        options->Text1->setText(typed);
        // A valid change beside the unusable one. It must not be saved either, as the checks of
        // logUnfoundLinks and the menu marks show: the dialog saves everything or nothing.
        options->Check1[0]->setChecked(false);
        for (QPushButton *button : {options->cmdOK, options->cmdApply}) {
            // Cleared for each button, so the count of one notice refers to this click and not to
            // both together.
            m_dialogs->clear();
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(notices(*m_dialogs).size(), 1);
            QVERIFY(notices(*m_dialogs).first().contains(QLatin1String("0 to 32767")));
            // A rejected entry leaves the dialog open with what was typed, and the second button
            // can be tried on the same dialog.
            QCOMPARE(frmOptions::current(), options);
            QVERIFY(options->isVisible());
        }
        QCOMPARE(m_app->readFile(QStringLiteral("quillox.ini")), settingsAtStart);
        // The original 60 stands in the settings, the file and the request limit alike.
        QCOMPARE(appSettings().connectionTimeout, qint16(60));
        QCOMPARE(appSettings().logUnfoundLinks, qint16(1));
        QCOMPARE(marksOf(*m_window), (QList<bool>{true, true, true, true, true}));
        QCOMPARE(m_window->Inet1->requestTimeout(), 60);
    }

    void optionsCancelChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Esc") << true;
    }

    void optionsCancelChangesNothing()
    {
        QFETCH(bool, escape);
        m_window->Inet1->setRequestTimeout(60);
        frmOptions *options = openOptions();
        QVERIFY(options);
        // An acceptable value, so it would have been saved if cancelling took the path of OK.
        options->Text1->setText(QStringLiteral("5"));
        options->Check1[4]->setChecked(false);
        QPointer<frmOptions> watch(options);
        if (escape) {
            // The key goes to the timeout box, so the dialog has to be the active window first.
            options->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(options));
            QTest::keyClick(options->Text1, Qt::Key_Escape);
        } else {
            QTest::mouseClick(options->cmdCancel, Qt::LeftButton);
        }
        QTRY_VERIFY(watch.isNull());
        QCOMPARE(m_app->readFile(QStringLiteral("quillox.ini")), settingsAtStart);
        QCOMPARE(appSettings().connectionTimeout, qint16(60));
        QCOMPARE(marksOf(*m_window), (QList<bool>{true, true, true, true, true}));
        QCOMPARE(m_window->Inet1->requestTimeout(), 60);
        // Changes are dropped without asking for confirmation.
        QCOMPARE(m_dialogs->messages(), QStringList());
    }

    // The dialog opens on what the menu entries set meanwhile, and a second click on
    // "&Options" only brings the open dialog forward.
    void optionsFollowTheLoggingMenu()
    {
        m_window->mnuDatestamp->trigger();
        frmOptions *options = openOptions();
        QVERIFY(options);
        QList<bool> ticks;
        for (QCheckBox *box : options->Check1)
            ticks << box->isChecked();
        // Index 3 is the date stamp, which the menu entry switched off in memory; the file still
        // has it on, so the dialog reads the running settings.
        QCOMPARE(ticks, (QList<bool>{true, true, true, false, true}));
        // Counted from 0, so the dialog opens on its third page.
        QCOMPARE(options->SSTab1->currentIndex(), 2);
        options->Text1->setText(QStringLiteral("typed meanwhile"));
        // The same object with the typed text intact: a second click neither builds a new dialog
        // nor loads the settings into the open one again.
        QCOMPARE(openOptions(), options);
        QCOMPARE(options->Text1->text(), QStringLiteral("typed meanwhile"));
    }
};

// Replaces QTEST_MAIN because the bus address has to be in the environment before the application
// object exists and a connection could be made. The result of qExec() becomes the exit code, so a
// failed test makes the process fail.
int main(int argc, char *argv[])
{
    // No password store in this process: the dialogs keep the password in memory.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillox-no-bus");
    QApplication app(argc, argv);
    TestCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_commands.moc"
