#include "base/runstate.h"
#include "store/cursor.h"
#include "ui/exacttextedit.h"
#include "ui/recordnavigator.h"
#include "settings/appsettings.h"
#include "editor/frmlinks.h"
#include "app/form2.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "checkingwindow.h"
#include "localhttpserver.h"
#include "windowtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

namespace {

const QString partnerCode = QStringLiteral("<a href=\"http://127.0.0.1/\">Quillox Partner</a>");
const QString noCode = QStringLiteral("No code: every page passes");

// The tool tip a user sees when the mouse rests on widget.
QString toolTipShown(QWidget *widget)
{
    const QPoint inside(2, 2);
    QHelpEvent help(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &help);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return shown;
}

QStringList rowToolTips()
{
    QStringList tips;
    if (Form2 *report = Form2::current())
        for (int i = 0; i < report->List1->count(); ++i)
            tips << report->List1->item(i)->toolTip();
    return tips;
}

QList<bool> rowMarks()
{
    QList<bool> marks;
    if (Form2 *report = Form2::current())
        for (int i = 0; i < report->List1->count(); ++i)
            marks << !report->List1->item(i)->icon().isNull();
    return marks;
}

}

// What the main window tells beyond its specified texts: warnings where a result could
// mislead, the state of a partner and of the options, and the way on from an empty
// window.
class TestGuidance : public WindowTest
{
    Q_OBJECT

    LocalHttpServer m_server;
    int m_pages = 0;

    // A page of the test server of its own for each partner: "found", "missing" or a path.
    QString page(const QString &kind)
    {
        const QString tag = QStringLiteral("p=%1").arg(++m_pages);
        if (kind == QLatin1String("found"))
            return m_server.url("/page?" + tag);
        if (kind == QLatin1String("missing"))
            return m_server.url("/big?size=300&" + tag);
        return m_server.url(kind + '?' + tag);
    }

    // All links from the first partner, checked at once, no mail, logging on.
    static void runAll(CheckingWindow &w)
    {
        w->Option2->setChecked(true);
        w->Check1->setChecked(true);
        w->Option6->setChecked(true);
        w->Check3->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForRunEnd());
    }

private slots:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.error())); }

    // An empty code passes every page: both code boxes say so while empty, and the report
    // row of such a check is marked with the same words below its verdict.
    void emptyCodeIsShownAndMarked()
    {
        AppFixture app;
        app.addPartner({{"page", page("found")}, {"code", ""}});
        app.addPartner({{"page", page("missing")}, {"code", "   "}});
        app.addPartner({{"page", page("found")}, {"code", partnerCode}});
        app.addPartner({{"page", m_server.url("/big?size=0")}, {"code", ""}});
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        QCOMPARE(w->Text2->placeholderText(), noCode);
        QCOMPARE(frmlinks::instance(false)->codeField()->placeholderText(), noCode);
        QVERIFY(w->Text2->exactText().isEmpty());

        runAll(w);
        QCOMPARE(w.reportTicks(), (QList<bool>{true, true, true, false}));
        QTRY_COMPARE(rowMarks(), (QList<bool>{true, true, false, true}));
        QCOMPARE(rowToolTips(),
                 (QStringList{"Code found on the page\n" + noCode, "Code found on the page\n" + noCode,
                              "Code found on the page",
                              "Code not found on the page: no notification sent\n" + noCode}));
        // The check history keeps the word first among a check's words.
        QTRY_COMPARE(
            app.rows("select count(*) as n from checks where flags is null").value(0).value("n").toInt(), 0);
        QStringList flags;
        for (const QVariantMap &row : app.rows("select flags from checks order by rowid"))
            flags << row.value("flags").toString().section(',', 0, 0);
        QCOMPARE(flags, (QStringList{"no-code", "no-code", "", "no-code"}));
    }

    // A row's tool tip gives its verdict in words, and for a page not downloaded why.
    void reportRowsTellTheVerdict_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("found") << "found" << true << "Code found on the page";
        QTest::newRow("missing") << "missing" << false << "Code not found on the page: no notification sent";
        QTest::newRow("404") << "/status/404" << false << "Page not downloaded: 404 ; Not Found";
        QTest::newRow("503") << "/status/503" << false << "Page not downloaded: 503 ; Service Unavailable";
    }
    void reportRowsTellTheVerdict()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ticked);
        QFETCH(QString, toolTip);
        AppFixture app;
        app.addPartner({{"page", page(kind)}, {"code", partnerCode}});
        app.addPartner({{"page", page("found")}, {"code", partnerCode}});
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        runAll(w);
        QCOMPARE(w.reportTicks(), (QList<bool>{ticked, true}));
        QCOMPARE(rowToolTips(), (QStringList{toolTip, "Code found on the page"}));
        QCOMPARE(rowMarks(), (QList<bool>{false, false}));
    }

    void reportRowOfATimeOut()
    {
        HangingPort hanging;
        QVERIFY(hanging.port() > 0);
        AppFixture app;
        app.addPartner({{"page", QStringLiteral("http://127.0.0.1:%1/links.html").arg(hanging.port())}});
        appSettings().connectionTimeout = 1;
        CheckingWindow w(app);
        w->Check3->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForFetch(10000));
        QCOMPARE(rowToolTips(),
                 QStringList{"Page not downloaded: no answer within 1 s (the connection timeout)"});
    }

    // Ctrl+C in the report copies the whole list, wherever the focus is in the window.
    void reportCopiesAsText_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("the list") << "List1";
        QTest::newRow("the close button") << "Command1";
    }
    void reportCopiesAsText()
    {
        QFETCH(QString, focus);
        AppFixture app;
        const QStringList pages{page("found"), page("missing"), page("/status/404")};
        app.addPartner({{"page", pages[0]}, {"code", ""}});
        app.addPartner({{"page", pages[1]}, {"code", partnerCode}});
        app.addPartner({{"page", pages[2]}, {"code", partnerCode}});
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        runAll(w);
        QGuiApplication::clipboard()->clear();
        w->mnuViewReport->trigger();
        Form2 *report = Form2::current();
        QVERIFY(report);
        QVERIFY(QTest::qWaitForWindowActive(report));
        auto *target = report->findChild<QWidget *>(focus);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 "[x]\t" + pages[0] + "\tCode found on the page\t" + noCode + "\n" + "[ ]\t" + pages[1]
                     + "\tCode not found on the page: no notification sent\n" + "[ ]\t" + pages[2]
                     + "\tPage not downloaded: 404 ; Not Found\n");
    }

    // The record caption's tool tip: the shown partner's status in words and its last
    // check, read as they are at that moment.
    void captionToolTipTellsStatusAndLastCheck_data()
    {
        QTest::addColumn<QVariant>("done");
        QTest::addColumn<QVariant>("datechecked");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("CC") << QVariant("CC") << QVariant("03-14-2001 ; 10:22:05")
                            << "Checked and Cleared links\nLast check: 03-14-2001 ; 10:22:05";
        QTest::newRow("CM") << QVariant("CM") << QVariant("03-14-2001; 10:24:02")
                            << "Checked/Mail sent\nLast check: 03-14-2001; 10:24:02";
        QTest::newRow("P") << QVariant("P") << QVariant("03-15-2001 ; 08:00:00")
                           << "Pending links\nLast check: 03-15-2001 ; 08:00:00";
        QTest::newRow("N") << QVariant("N") << QVariant() << "New link\nNot checked yet";
        QTest::newRow("imported") << QVariant() << QVariant() << "New link\nNot checked yet";
        QTest::newRow("no code of ours") << QVariant("cc") << QVariant("") << "New link\nNot checked yet";
    }
    void captionToolTipTellsStatusAndLastCheck()
    {
        QFETCH(QVariant, done);
        QFETCH(QVariant, datechecked);
        QFETCH(QString, toolTip);
        AppFixture app;
        app.addPartners(1);
        app.addPartner({{"page", "http://127.0.0.1/q.html"}, {"done", done}, {"datechecked", datechecked}});
        CheckingWindow w(app);
        w->Data1->nextButton()->click();
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 2/2"));
        QCOMPARE(toolTipShown(w->Data1->captionLabel()), toolTip);
    }

    // A check changes what the tool tip says at once.
    void captionToolTipFollowsACheck()
    {
        AppFixture app;
        app.addPartner({{"page", page("found")}, {"code", partnerCode}, {"done", "P"}});
        appSettings().connectionTimeout = 10;
        CheckingWindow w(app);
        QCOMPARE(toolTipShown(w->Data1->captionLabel()), QStringLiteral("Pending links\nNot checked yet"));
        w->Check1->setChecked(true);
        w.gotoUrl();
        QVERIFY(w.waitForFetch());
        const QString checked
            = app.rows("select datechecked from links").value(0).value("datechecked").toString();
        QCOMPARE(checked.size(), 21);
        QCOMPARE(toolTipShown(w->Data1->captionLabel()), "Checked and Cleared links\nLast check: " + checked);
    }

    // "Enable Logging" tells which of the five logging options are on.
    void loggingToolTipListsTheOptions_data()
    {
        QTest::addColumn<QStringList>("turnedOff"); // menu entries unticked
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("all on") << QStringList{}
                                << "Logging options on: Unfound Links, Found Links, Mail Status, Date Stamp, "
                                   "Time Stamp (Reports > Logging options)";
        QTest::newRow("two off") << QStringList{"mnuFound", "mnuTimestamp"}
                                 << "Logging options on: Unfound Links, Mail Status, Date Stamp "
                                    "(Reports > Logging options)";
        QTest::newRow("all off")
            << QStringList{"mnuunfound", "mnuFound", "mnuMailstatus", "mnuDatestamp", "mnuTimestamp"}
            << "Every logging option is off (Reports > Logging options): a log entry holds only the page "
               "address and its mail line, not the verdict.";
    }
    void loggingToolTipListsTheOptions()
    {
        QFETCH(QStringList, turnedOff);
        QFETCH(QString, toolTip);
        AppFixture app;
        for (qint16 AppSettings::*option :
             {&AppSettings::logUnfoundLinks, &AppSettings::logFoundLinks, &AppSettings::logMailStatus,
              &AppSettings::logDateStamp, &AppSettings::logTimeStamp})
            appSettings().*option = 1;
        CheckingWindow w(app);
        for (const QString &entry : turnedOff)
            w->findChild<QAction *>(entry)->trigger();
        QCOMPARE(toolTipShown(w->Check3), toolTip);
    }

    // While a fetch waits, the progress bar shows its count in seconds.
    void progressBarCountsSeconds()
    {
        HangingPort hanging;
        QVERIFY(hanging.port() > 0);
        AppFixture app;
        app.addPartner({{"page", QStringLiteral("http://127.0.0.1:%1/links.html").arg(hanging.port())}});
        appSettings().connectionTimeout = 3;
        CheckingWindow w(app);
        QVERIFY(!w->ProgressBar1->isTextVisible());
        w.gotoUrl();
        QVERIFY(w->ProgressBar1->isTextVisible());
        QVERIFY(QTest::qWaitFor([&w] { return w->ProgressBar1->value() == 1; }, 10000));
        QCOMPARE(w->ProgressBar1->text(), QStringLiteral("1 s of 3 s"));
        QVERIFY(w.waitForFetch(10000));
        QVERIFY(!w->ProgressBar1->isTextVisible());
    }

    // With no partner at all the page box points to the editor and the import; the
    // caption, which never named a partner, stays as it was.
    void emptyDatabaseGivesALead()
    {
        AppFixture app;
        CheckingWindow w(app);
        QCOMPARE(w->Data1->caption(), QString());
        const QString lead = w->text1->placeholderText();
        QVERIFY2(lead.contains(QLatin1String("Edit database (F5)")), qPrintable(lead));
        QVERIFY2(lead.contains(QLatin1String("Import text file")), qPrintable(lead));
        QCOMPARE(toolTipShown(w->Data1->captionLabel()), lead);

        // The first partner added in the editor takes the lead's place.
        frmlinks *editor = frmlinks::showEditor();
        editor->cmdAdd->click();
        editor->lineField(0)->setText("http://127.0.0.1/new.html");
        editor->lineField(0)->setModified(true);
        editor->cmdClose->click();
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 1/1"));
        QCOMPARE(w->text1->placeholderText(), QString());
    }

    // A run that leaves an empty selection says so in the caption, and the page box and
    // the caption's tool tip name "Refresh DB", which shows every partner again.
    void emptySelectionSaysSo_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Pending links") << "Option3"
                                       << "No pending links";
        QTest::newRow("Notified links") << "Option4"
                                        << "No notified links";
    }
    void emptySelectionSaysSo()
    {
        QFETCH(QString, mode);
        QFETCH(QString, caption);
        AppFixture app;
        app.addPartners(3);
        CheckingWindow w(app);
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 1/3"));
        w->findChild<QRadioButton *>(mode)->setChecked(true);
        w.gotoUrl();
        QCOMPARE(w->Data1->caption(), caption);
        QCOMPARE(w->text3->text(), QString());
        const QString lead = w->text1->placeholderText();
        QVERIFY2(lead.contains(QLatin1String("Refresh DB shows all partners again.")), qPrintable(lead));
        QCOMPARE(toolTipShown(w->Data1->captionLabel()), lead);

        w->Command10->click();
        QCOMPARE(w->Data1->caption(), QStringLiteral("Record: 1/3"));
        QCOMPARE(w->text1->placeholderText(), QString());
    }

    // Deleting the last partner leaves no caption that names one.
    void captionNeverNamesAMissingPartner()
    {
        AppFixture app;
        app.addPartners(1);
        CheckingWindow w(app);
        w.dialogs.defaultAnswer = QMessageBox::Yes;
        frmlinks *editor = frmlinks::showEditor();
        editor->cmdDelete->click();
        editor->cmdClose->click();
        QCOMPARE(w->partners->count(), 0);
        QCOMPARE(w->Data1->caption(), QStringLiteral("No partners"));
        QVERIFY(w->text1->placeholderText().contains(QLatin1String("Edit database (F5)")));
    }
};

QTEST_MAIN(TestGuidance)
#include "test_guidance.moc"
