/*
 * Runs the log viewer window and the log menu commands against a quillox.log that the test writes
 * and reads back itself. A test creates an AppFixture, sets up the file, opens the viewer through
 * logfile::showLog() or calls a command, and compares the box, logText() and the bytes on disk.
 * Questions and file dialogs are answered by ScriptedDialogs, whose answers have to be queued
 * before the command that asks. An open viewer works on its own copy of the text and is handed out
 * again by showLog(), so it has to be closed before a fresh read of the file can be seen.
 */
#include "base/runstate.h"
#include "settings/appsettings.h"
#include "log/checklog.h"
#include "log/logcommands.h"
#include "log/logfile.h"
#include "appfixture.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The line with the non-breaking blank is there because toPlainText() of a Qt document turns that
// character into an ordinary space; the bytes C2 A0 show whether it survived.
const QByteArray twoEntries = "http://127.0.0.1/a.html\r\n"
                              "Check date: 03-14-2001;  10:22:05\r\n"
                              "STATUS: Checked and Cleared\r\n"
                              "\xc2\xa0indented\r\n"
                              "******\r\n";

// Closing the viewer destroys it; let that happen before the next step.
void closeViewer(logfile *viewer)
{
    QPointer<logfile> guard(viewer);
    viewer->close();
    // Deferred deletion normally waits for the event loop, so these events are delivered by hand.
    // Without this a following showLog() could still find the old viewer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

// What a freshly opened viewer would save, before the line end a save adds.
QByteArray textOfNewViewer()
{
    logfile *viewer = logfile::showLog(nullptr);
    const QByteArray text = viewer->logText().toUtf8();
    closeViewer(viewer);
    return text;
}

// A log of many slices: `entries` entries with the given line end, each holding `extra`.
QByteArray longLog(int entries, const QByteArray &lineEnd, const QByteArray &extra)
{
    // One entry is four lines. With CR LF and the seven bytes of a UTF-8 "müller" it takes 172
    // bytes plus the digits of its number, so 40000 entries come to 7068890 bytes, nearly seven
    // slices of 1 << 20.
    QByteArray log;
    for (int i = 0; i < entries; ++i)
        log += "http://127.0.0.1/p" + QByteArray::number(i) + ".html" + lineEnd
            + "Check date: 03-14-2001;  10:22:05" + lineEnd + "STATUS: Code NOT found " + extra + lineEnd
            + QByteArray(78, '*') + lineEnd;
    return log;
}

void typeAtEnd(QPlainTextEdit *box, const QString &text)
{
    // Key clicks go in where the cursor stands, so it is moved behind the text first. After a log
    // that ends in a line end, the typed text starts a line of its own.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, text);
}

}

// Qt Test calls the private slots one by one; a slot with a _data partner runs once per row, and
// cleanup() follows each run. The fixture is a local of the test, so it is already gone when
// cleanup() removes a leftover viewer.
class TestLogViewer : public QObject
{
    Q_OBJECT

private slots:
    // A failed check leaves its viewer open; the next test starts without one.
    void cleanup()
    {
        // topLevelWidgets() returns its list by value, so deleting a window does not disturb the
        // loop. A leftover viewer would be handed back by the next showLog() in place of one that
        // reads the new file.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<logfile *>(w))
                delete w;
    }

    void showsTheLogInItsWindow()
    {
        AppFixture app(false);
        app.writeFile("quillox.log", twoEntries);
        logfile *viewer = logfile::showLog(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));

        QCOMPARE(viewer->windowTitle(), QStringLiteral("Logfile"));
        QCOMPARE(viewer->centralWidget()->size(), QSize(358, 437));
        QCOMPARE(viewer->Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(viewer->Command1->text(), QStringLiteral("&Close"));
        const QRect button = viewer->Command1->geometry();
        // One pixel of play covers the rounding when an odd and an even width are centred on each
        // other.
        QVERIFY(qAbs(button.center().x() - viewer->centralWidget()->width() / 2) <= 1);
        QVERIFY(viewer->Text1->geometry().bottom() < button.top());
        // The box holds its lines as paragraphs; the non-breaking blank stays one.
        QCOMPARE(viewer->Text1->document()->toRawText(),
                 QStringLiteral("http://127.0.0.1/a.html\u2029Check date: 03-14-2001;  10:22:05\u2029"
                                "STATUS: Checked and Cleared\u2029\u00a0indented\u2029******\u2029"));
        QCOMPARE(viewer->logText().toUtf8(), twoEntries);
        closeViewer(viewer);
    }

    void loadsLineByLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text");
        // The second column is what logText() gives back: the line ends read here become CR LF,
        // and a last line without one gets it, so "b" at the end of the third row comes out as a
        // complete line.
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lf from another editor") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("no last line end") << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
        QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\n\r\n") << QByteArray("a\r\n\r\n\r\n");
        // The byte FC is not valid UTF-8 here, so the line is read in an 8-bit code page and comes
        // out as U+00FC, which is C3 BC in UTF-8.
        QTest::newRow("old code page") << QByteArray("M\xfcller\r\n") << QByteArray("M\xc3\xbcller\r\n");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    // A log of megabytes fills the box a slice at a time, the windows answering in
    // between; the text, and what "&Save" writes, keep every byte as read.
    void longLogLoadsWhileTheWindowAnswers_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("text"); // what logText() gives, as UTF-8
        const QByteArray crlfLog = longLog(40000, "\r\n", "m\xc3\xbcller");
        QTest::newRow("crlf") << crlfLog << crlfLog;
        QTest::newRow("lf from another editor") << longLog(40000, "\n", "m\xc3\xbcller") << crlfLog;
        QTest::newRow("lone cr") << longLog(40000, "\r", "m\xc3\xbcller") << crlfLog;
        QTest::newRow("old code page") << longLog(40000, "\r\n", "m\xfcller") << crlfLog;
        // Line and paragraph separators inside a line are text, not line ends.
        const QByteArray separators = longLog(40000, "\r\n",
                                              "a\xe2\x80\xa8"
                                              "b\xe2\x80\xa9"
                                              "c\xef\xb7\x90");
        // The bytes are U+2028, U+2029 and U+FDD0; a QTextDocument treats the first two as breaks
        // of its own, so they cannot simply be handed to it. The literal is in pieces because the
        // letters b and c would otherwise be read as further digits of the hex escapes.
        QTest::newRow("separators in a line") << separators << separators;
        // A CR LF split by the end of the first slice is one line end.
        QByteArray split = longLog(40000, "\r\n", "m\xc3\xbcller");
        // The search starts 100 bytes before the boundary and no line is longer than 80 bytes, so
        // the CR found lies before the boundary and the number of x stays positive. The filler
        // then moves that CR to index 1048575, the last byte of the first slice, and its LF to
        // 1048576, the first byte of the next.
        const qsizetype cr = split.indexOf("\r\n", (1 << 20) - 100);
        split.insert(cr, QByteArray((1 << 20) - 1 - cr, 'x'));
        QTest::newRow("crlf across slices") << split << split;
    }
    void longLogLoadsWhileTheWindowAnswers()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        AppFixture app(false);
        ScriptedDialogs dialogs;
        app.writeFile("quillox.log", file);
        int answered = 0;
        QTimer other;
        connect(&other, &QTimer::timeout, this, [&] { ++answered; });
        // A timer of 0 ms fires whenever the event loop comes round, so its count tells whether
        // the loop kept running while the slices came in.
        other.start(0);

        logfile *viewer = logfile::showLog(nullptr);
        QVERIFY(viewer->isLoading());
        QVERIFY(viewer->Text1->isReadOnly());
        // The spy can be set up after showLog(): loading still goes on here and no event loop runs
        // in between, so the signal cannot have passed unseen.
        QSignalSpy loaded(viewer, &logfile::loaded);
        QVERIFY(loaded.wait(60000));
        QVERIFY2(answered > 2, qPrintable(QString::number(answered)));
        QVERIFY(!viewer->Text1->isReadOnly());
        QCOMPARE(viewer->logText().toUtf8(), text);
        viewer->mnuSave->trigger();
        QCOMPARE(app.readFile("quillox.log"), text + "\r\n");
        closeViewer(viewer);
    }

    // A save while the log is still coming in writes all of it.
    void saveWhileLoadingWritesTheWholeLog()
    {
        AppFixture app(false);
        ScriptedDialogs dialogs;
        const QByteArray log = longLog(40000, "\r\n", "x");
        app.writeFile("quillox.log", log);
        logfile *viewer = logfile::showLog(nullptr);
        QVERIFY(viewer->isLoading());
        // The command brings the remaining slices in before it writes, and the box takes typed
        // text directly after it.
        viewer->mnuSave->trigger();
        QVERIFY(!viewer->isLoading());
        QCOMPARE(app.readFile("quillox.log"), log + "\r\n");
        typeAtEnd(viewer->Text1, QStringLiteral("edit"));
        viewer->mnuSave->trigger();
        // The first save put a line end into the file but not into the box. The second file is
        // therefore the log, "edit" and one line end, with no empty line before "edit".
        QCOMPARE(app.readFile("quillox.log"), log + "edit\r\n");
        closeViewer(viewer);
    }

    // Emptying the log while the viewer still reads it leaves the viewer what it read.
    void emptyingTheLogWhileItLoads()
    {
        AppFixture app(false);
        ScriptedDialogs dialogs;
        dialogs.answers << QMessageBox::Yes;
        const QByteArray log = longLog(40000, "\r\n", "x");
        app.writeFile("quillox.log", log);
        logfile *viewer = logfile::showLog(nullptr);
        QVERIFY(viewer->isLoading());
        createNewLogfileCommand(nullptr);
        QCOMPARE(app.readFile("quillox.log"), QByteArray());
        // How much has been read by now is not fixed, so no length is compared: the text has to be
        // a non-empty beginning of the old log that stops at the end of a line.
        const QByteArray shown = viewer->logText().toUtf8();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown.endsWith("\r\n"));
        QVERIFY(log.startsWith(shown));
        closeViewer(viewer);
    }

    void loadsLineByLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, text);
        AppFixture app(false);
        app.writeFile("quillox.log", file);
        QCOMPARE(textOfNewViewer(), text);
    }

    // An unchanged log saved back gains one empty line per opening of the viewer: saving
    // twice in a row adds one, saving, closing, reopening and saving again adds two.
    void savesUnchangedLogWithOneMoreLineEnd()
    {
        AppFixture app(false);
        ScriptedDialogs dialogs;
        app.writeFile("quillox.log", twoEntries);

        logfile *viewer = logfile::showLog(nullptr);
        viewer->mnuSave->trigger();
        QCOMPARE(app.readFile("quillox.log"), twoEntries + "\r\n");
        // A save is put together from the box and replaces the file, so writing again gives the
        // same bytes and does not add to the earlier ones.
        viewer->mnuSave->trigger();
        QCOMPARE(app.readFile("quillox.log"), twoEntries + "\r\n");
        closeViewer(viewer);

        viewer = logfile::showLog(nullptr);
        viewer->mnuSave->trigger();
        QCOMPARE(app.readFile("quillox.log"), twoEntries + "\r\n\r\n");
        closeViewer(viewer);
        QVERIFY(dialogs.asked.isEmpty());
    }

    void savesEditsWithCrLf()
    {
        AppFixture app(false);
        ScriptedDialogs dialogs;
        app.writeFile("quillox.log", twoEntries);
        logfile *viewer = logfile::showLog(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));

        typeAtEnd(viewer->Text1, QStringLiteral("first"));
        QTest::keyClick(viewer->Text1, Qt::Key_Return);
        QTest::keyClicks(viewer->Text1, QStringLiteral("second"));
        // Return starts a new paragraph, while Shift+Return in a QPlainTextEdit puts a line
        // separator inside the paragraph. Both have to reach the file as CR LF, unlike a separator
        // read from the log, which longLogLoadsWhileTheWindowAnswers() expects back unchanged.
        QTest::keyClick(viewer->Text1, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(viewer->Text1, QStringLiteral("third"));
        viewer->mnuSave->trigger();

        QCOMPARE(app.readFile("quillox.log"), twoEntries + "first\r\nsecond\r\nthird\r\n");
        closeViewer(viewer);
    }

    void savesAsAnotherFile()
    {
        AppFixture app(false);
        ScriptedDialogs dialogs;
        app.writeFile("quillox.log", twoEntries);
        const QString copy = app.path("copy.log");
        // Names are used up in order: the first dialog gets the path of the copy, the second an
        // empty name, which stands for Cancel.
        dialogs.fileNames << copy << QString();
        logfile *viewer = logfile::showLog(nullptr);

        viewer->mnuSaveAs->trigger();
        QCOMPARE(app.readFile("copy.log"), twoEntries + "\r\n");
        QCOMPARE(dialogs.asked.size(), 1);
        QCOMPARE(dialogs.asked.at(0).kind, QStringLiteral("save"));
        QCOMPARE(dialogs.asked.at(0).text, QStringLiteral("Save logfile as...."));
        QCOMPARE(dialogs.asked.at(0).extra, QStringLiteral("log file (*.log)|*.log"));

        // Cancelled: nothing is written anywhere.
        typeAtEnd(viewer->Text1, QStringLiteral("edit"));
        viewer->mnuSaveAs->trigger();
        QCOMPARE(dialogs.asked.size(), 2);
        QCOMPARE(app.readFile("copy.log"), twoEntries + "\r\n");
        QCOMPARE(app.readFile("quillox.log"), twoEntries);
        // The complete listing also shows that no temporary or partly written file was left in the
        // folder.
        QCOMPARE(QDir(app.folder()).entryList(QDir::Files), (QStringList{"copy.log", "quillox.log"}));
        closeViewer(viewer);
    }

    // A save that cannot write names the file and the reason, keeps the text in the
    // viewer and leaves the target as it was.
    void reportsASaveThatCannotWrite()
    {
        AppFixture app(false);
        ScriptedDialogs dialogs;
        app.writeFile("quillox.log", twoEntries);
        const QString blocked = app.path("blocked.log");
        // A folder with the target's name makes opening it for writing fail whatever rights the
        // test runs with; a read-only file would not stop a privileged user.
        QVERIFY(QDir(app.folder()).mkdir("blocked.log"));
        dialogs.fileNames << blocked;
        logfile *viewer = logfile::showLog(nullptr);
        typeAtEnd(viewer->Text1, QStringLiteral("edit"));

        viewer->mnuSaveAs->trigger();
        QCOMPARE(dialogs.messages().size(), 1);
        const QString message = dialogs.messages().at(0);
        QVERIFY2(message.startsWith("Could not save " + blocked + ":\n"), qPrintable(message));
        QVERIFY2(message.size() > QString("Could not save " + blocked + ":\n").size(), "no reason given");
        QCOMPARE(dialogs.asked.last().icon, QMessageBox::Warning);
        QVERIFY(viewer->Text1->toPlainText().endsWith("edit"));
        QVERIFY(QFileInfo(blocked).isDir());
        closeViewer(viewer);
    }

    // While open, "&View Logfile" only brings the viewer forward; entries written
    // meanwhile show up after closing and opening it again.
    void opensOnceAndReloadsOnlyAfterClosing()
    {
        AppFixture app(false);
        ScriptedDialogs dialogs;
        app.writeFile("quillox.log", "first\r\n");
        logfile *viewer = logfile::showLog(nullptr);
        typeAtEnd(viewer->Text1, QStringLiteral("unsaved"));
        // The file changes behind the open viewer, so a showLog() that read it again would bring
        // "second" into the box and lose the typed text.
        app.writeFile("quillox.log", "first\r\nsecond\r\n");

        QCOMPARE(logfile::showLog(nullptr), viewer);
        QCOMPARE(viewer->Text1->toPlainText(), QStringLiteral("first\nunsaved"));

        // "E&xit" closes and loses the unsaved edit without a question.
        QPointer<logfile> guard(viewer);
        viewer->mnuExit->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        QCOMPARE(app.readFile("quillox.log"), QByteArray("first\r\nsecond\r\n"));
        QVERIFY(dialogs.asked.isEmpty());

        viewer = logfile::showLog(nullptr);
        QCOMPARE(viewer->Text1->toPlainText(), QStringLiteral("first\nsecond\n"));
        guard = viewer;
        QTest::mouseClick(viewer->Command1, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
    }

    void deletesTheLog_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("kept");
        QTest::newRow("yes") << QMessageBox::Yes << false;
        QTest::newRow("no") << QMessageBox::No << true;
    }

    void deletesTheLog()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, kept);
        AppFixture app(false);
        ScriptedDialogs dialogs;
        dialogs.answers << answer;
        app.writeFile("quillox.log", twoEntries);

        deleteLogfileCommand(nullptr);
        QCOMPARE(dialogs.messages(), QStringList{"Are you sure?"});
        QCOMPARE(dialogs.asked.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(QFile::exists(app.path("quillox.log")), kept);
    }

    // With no log, deleting asks nothing; the viewer shows an empty text and the next
    // log write starts a new file.
    void afterDeletingViewerIsEmptyAndNextWriteStartsANewLog()
    {
        AppFixture app(false);
        ScriptedDialogs dialogs;
        dialogs.answers << QMessageBox::Yes;
        app.writeFile("quillox.log", twoEntries);
        deleteLogfileCommand(nullptr);
        // One answer is queued for two calls; the second finds no file and returns before it would
        // ask.
        deleteLogfileCommand(nullptr);
        QCOMPARE(dialogs.messages(), QStringList{"Are you sure?"});

        QCOMPARE(textOfNewViewer(), QByteArray());

        // One pending time-out together with the unfound-links option is enough to make an entry.
        // The clock is passed in, so the entry does not depend on the time of the run.
        RunState run;
        run.pendingTimeout = 1;
        AppSettings settings;
        settings.logUnfoundLinks = 1;
        QVERIFY(WriteCheckLog(run, settings, "http://127.0.0.1/a.html", "a@example.com",
                              [] { return QDateTime(QDate(2001, 3, 14), QTime(10, 22, 5)); }));
        QVERIFY(app.readFile("quillox.log").startsWith("http://127.0.0.1/a.html\r\nCheck date: "));
    }

    void createsANewLog_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QByteArray>("after"); // "missing" when there is no file
        QTest::newRow("yes") << true << QMessageBox::Yes << QByteArray();
        QTest::newRow("yes, no log yet") << false << QMessageBox::Yes << QByteArray();
        QTest::newRow("no") << true << QMessageBox::No << twoEntries;
        QTest::newRow("no, no log yet") << false << QMessageBox::No << QByteArray("missing");
    }

    void createsANewLog()
    {
        QFETCH(bool, existing);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QByteArray, after);
        AppFixture app(false);
        ScriptedDialogs dialogs;
        dialogs.answers << answer;
        if (existing)
            app.writeFile("quillox.log", twoEntries);

        createNewLogfileCommand(nullptr);
        // The question comes even when there is no log to lose, in contrast to
        // deleteLogfileCommand(), which asks nothing then.
        QCOMPARE(dialogs.messages(), QStringList{"Current logfile will be deleted...proceed?"});
        if (after == "missing") {
            QVERIFY(!QFile::exists(app.path("quillox.log")));
            return;
        }
        QVERIFY(QFile::exists(app.path("quillox.log")));
        QCOMPARE(app.readFile("quillox.log"), after);
        QCOMPARE(textOfNewViewer(), after);
    }

    void reportsACommandThatCannotChangeTheLog()
    {
        AppFixture app(false);
        ScriptedDialogs dialogs;
        dialogs.defaultAnswer = QMessageBox::Yes;
        // A non-empty folder in place of the log can be neither opened for writing nor removed as
        // a file, so both commands fail after their question was answered with Yes.
        QVERIFY(QDir(app.folder()).mkpath("quillox.log/entry"));
        const QString log = app.path("quillox.log");

        createNewLogfileCommand(nullptr);
        deleteLogfileCommand(nullptr);
        const QStringList messages = dialogs.messages();
        // Two messages per command, the question and then the error, which puts the errors at 1
        // and 3.
        QCOMPARE(messages.size(), 4);
        QVERIFY2(messages.at(1).startsWith("Could not create " + log + ":\n"), qPrintable(messages.at(1)));
        QVERIFY2(messages.at(3).startsWith("Could not delete " + log + ":\n"), qPrintable(messages.at(3)));
        QVERIFY(QFileInfo::exists(log + "/entry"));
    }

    // The marks mirror the settings; choosing an entry flips its own field in memory,
    // and the next entry follows it while quillox.ini stays as it was.
    void switchesLoggingOptions()
    {
        AppFixture app(false);
        app.writeDefaultSettings();
        const QByteArray ini = app.readFile("quillox.ini");
        AppSettings settings;
        settings.logFoundLinks = 1;
        settings.logMailStatus = 1;
        settings.logTimeStamp = 1;
        QMenu submenu;
        const QList<QAction *> actions = addLoggingOptionActions(&submenu, settings);

        QStringList captions, names, marks;
        for (QAction *a : actions) {
            captions << a->text();
            names << a->objectName();
            marks << (a->isChecked() ? "x" : "-");
        }
        QCOMPARE(captions,
                 (QStringList{"Unfound Links", "Found Links", "Mail Status", "Date Stamp", "Time Stamp"}));
        QCOMPARE(names,
                 (QStringList{"mnuunfound", "mnuFound", "mnuMailstatus", "mnuDatestamp", "mnuTimestamp"}));
        // The order is that of the captions: the three options set above give x at found links,
        // mail status and time stamp, and the untouched fields are zero.
        QCOMPARE(marks.join(""), QStringLiteral("-xx-x"));

        submenu.findChild<QAction *>("mnuTimestamp")->trigger();
        submenu.findChild<QAction *>("mnuDatestamp")->trigger();
        QCOMPARE(settings.logTimeStamp, qint16(0));
        QCOMPARE(settings.logDateStamp, qint16(1));
        QVERIFY(!actions.at(4)->isChecked());
        QVERIFY(actions.at(3)->isChecked());

        RunState run;
        run.pendingNotFound = 1;
        const QString path = app.path("quillox.log");
        QVERIFY(WriteCheckLog(
            run, settings, "http://127.0.0.1/b.html", "b@example.com",
            [] { return QDateTime(QDate(2001, 3, 14), QTime(10, 24, 2)); }, path));
        // Date stamp is on and time stamp off by now, so the line ends after the date although the
        // clock passed in also gave 10:24:02. WriteCheckLog() thus works with the settings the
        // menu changed.
        QVERIFY(
            app.readFile("quillox.log").contains("STATUS: Mail sent to: b@example.com on: 03-14-2001\r\n"));
        QCOMPARE(app.readFile("quillox.ini"), ini);

        // Marks set from the settings (start, options dialog) change no setting.
        AppSettings dialogChoice;
        dialogChoice.logUnfoundLinks = 1;
        // The marks now come from another AppSettings object than the one the entries are tied to.
        // Setting a mark must not count as choosing the entry, or a field of the first object
        // would flip: its unfound option is still 0 while the mark is on.
        showLoggingOptionMarks(actions, dialogChoice);
        QVERIFY(actions.at(0)->isChecked());
        QVERIFY(!actions.at(1)->isChecked());
        QCOMPARE(settings.logUnfoundLinks, qint16(0));
        QCOMPARE(settings.logFoundLinks, qint16(1));
    }
};

// The widgets need a QApplication, which this main function creates. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLogViewer)
#include "test_logviewer.moc"
