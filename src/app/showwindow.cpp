// Shows one of the program's windows with sample content and waits, so that
// scripts/screenshot.sh can photograph it. Not part of the program.
//   quillox_showwindow frmMain|Form2|Form1|frmStop|om|NewMessage|logfile|
//                      ConnectionOptionsForm|frmOptions|frmlinks|frmmail|MailReader|
//                      WebRobot|PageLinks

#include "base/appfolder.h"
#include "base/runstate.h"
#include "ui/exacttextedit.h"
#include "ui/formbuilder.h"
#include "ui/recordnavigator.h"
#include "settings/appsettings.h"
#include "settings/connectionoptionsform.h"
#include "settings/frmoptions.h"
#include "editor/frmlinks.h"
#include "editor/frmmail.h"
#include "log/logfile.h"
#include "mail/newmessage.h"
#include "reader/mailreader.h"
#include "robot/pagelinks.h"
#include "robot/webrobot.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/frmmain.h"
#include "app/frmstop.h"
#include "app/om.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>

namespace {

// Fills the widgets directly, since frmMain::startup() is not called here and no partner has been
// read from a database.
void fillMainWindow(frmMain &window)
{
    window.text1->setPlainText(
        QStringLiteral("<html><head><title>Partners</title></head>\n<body>\n"
                       "<a href=\"https://www.quillox.example/\">Quillox link checker</a>\n</body></html>"));
    window.Text2->setExactText(QStringLiteral("<a href=\"https://www.quillox.example/\">Quillox</a>"));
    window.text3->setText(QStringLiteral("http://www.partner.example/links.html"));
    window.text4->setText(QStringLiteral("webmaster@partner.example"));
    window.text5->setText(QStringLiteral("Pat Partner"));
    // The caption takes a position counted from 1, as in setRecordCaption(), which adds 1 to the
    // cursor's position: this is the third of twelve partners.
    window.Data1->setCaption(recordCaption(3, 12));
    window.rtf->setText(QStringLiteral("Database updated...."));
    window.Check3->setChecked(true);
    window.ProgressBar1->setValue(40);
}

// Needs setAppFolder() to have run, because the path comes from appFile(). If the file cannot be
// opened, the log is left out and the program carries on.
void writeSampleLog()
{
    QFile log(appFile(QStringLiteral("quillox.log")));
    if (!log.open(QIODevice::WriteOnly))
        return;
    // A row of 78 asterisks that closes each of the two entries. The file is opened without the
    // Text flag, so the CR LF line ends are written exactly as given.
    const QByteArray separator(78, '*');
    log.write("http://www.partner1.example/links.html\r\nCheck date: 03-14-2001;  10:22:05\r\n"
              "STATUS: Checked and Cleared\r\n"
              + separator
              + "\r\n"
                "http://www.partner2.example/links.html\r\nCheck date: 03-14-2001;  10:23:40\r\n"
                "STATUS: Code NOT found in Page\r\nhttp://www.partner2.example/links.html\r\n"
                "STATUS: Mail sent to: webmaster@partner2.example on: 03-14-2001;  10:24:02\r\n"
              + separator + "\r\n");
}

// links.mdb from the shipped schema, with three partners.
void writeSampleDatabase()
{
    const QString path = appFile(QStringLiteral("links.mdb"));
    {
        // The named connection lives in a block of its own, so that db and query are destroyed
        // before removeDatabase() below. Qt warns that a connection is still in use when such
        // objects outlive it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sample"));
        db.setDatabaseName(path);
        db.open();
        QFile schema(QStringLiteral(QUILLOX_SCHEMA_FILE));
        schema.open(QIODevice::ReadOnly);
        QSqlQuery query(db);
        // One exec() runs one SQLite statement, hence the split. It relies on LF line ends in the
        // schema and on no statement holding a semicolon at the end of an inner line, as a trigger
        // body would: that would be cut in two.
        for (const QString &statement : QString::fromUtf8(schema.readAll()).split(QStringLiteral(";\n")))
            query.exec(statement);
        // The insert names no columns, so the six values must be bound in the table's column
        // order. Partner 2 gets the status CC and a check time; partners 1 and 3 get N and a null
        // QString, which is bound as SQL NULL.
        for (int i = 1; i <= 3; ++i) {
            query.prepare(QStringLiteral("insert into links values (?, ?, ?, ?, ?, ?)"));
            query.addBindValue(QStringLiteral("http://www.partner%1.example/links.html").arg(i));
            query.addBindValue(QStringLiteral("webmaster@partner%1.example").arg(i));
            query.addBindValue(QStringLiteral("Pat Partner %1").arg(i));
            query.addBindValue(QStringLiteral("<a href=\"https://www.quillox.example/\">Quillox</a>"));
            query.addBindValue(i == 2 ? QStringLiteral("CC") : QStringLiteral("N"));
            query.addBindValue(i == 2 ? QStringLiteral("03-14-2001 ; 10:22:05") : QString());
            query.exec();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sample"));
    // frmMain::startup(), which otherwise sets this path, is not run here, so it is set by hand
    // before an editor or the mail reader is opened.
    runState().databasePath = path;
}

// Three messages in the mail reader's folder: a partner's reply, a bounced
// notification and a newsletter with a picture attached.
void writeSampleMail()
{
    const QString folder = appFile(QStringLiteral("mail/new"));
    QDir().mkpath(folder);
    const QByteArray messages[] = {
        "From: Pat Partner 1 <webmaster@partner1.example>\nTo: webmaster@quillox.example\n"
        "Subject: Re: Your link to us\nDate: Mon, 20 Mar 2023 15:45:00 +0200\n\n"
        "Sorry, the link is back on our page now.\n\nPat\n",
        "Return-Path: <>\nFrom: MAILER-DAEMON@mx.quillox.example (Mail Delivery System)\n"
        "To: webmaster@quillox.example\nSubject: Undelivered Mail Returned to Sender\n"
        "Date: Tue, 21 Mar 2023 07:00:00 +0000\nMIME-Version: 1.0\n"
        "Content-Type: multipart/report; report-type=delivery-status; boundary=\"b\"\n\n"
        "--b\nContent-Type: text/plain\n\nYour message could not be delivered.\n\n"
        "--b\nContent-Type: message/delivery-status\n\nReporting-MTA: dns; mx.quillox.example\n\n"
        "Final-Recipient: rfc822; webmaster@partner3.example\nAction: failed\nStatus: 5.1.1\n--b--\n",
        "From: news@shop.example\nTo: webmaster@quillox.example\nSubject: Spring offers\n"
        "Date: Wed, 22 Mar 2023 08:00:00 +0000\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"m\"\n\n--m\nContent-Type: text/html\n\n"
        "<h1>Spring offers</h1><p>Tables at <b>half</b> price.</p>\n--m\nContent-Type: image/png\n"
        "Content-Disposition: attachment; filename=\"offer.png\"\nContent-Transfer-Encoding: base64\n\n"
        "iVBORw0KGgo=\n--m--\n",
    };
    // Counts up before each use, so the names run from M1P1Q1 to M3P1Q1. With equal names each
    // message would overwrite the one before.
    int n = 0;
    for (const QByteArray &message : messages) {
        QFile file(QStringLiteral("%1/1679000000.M%2P1Q1.sample").arg(folder).arg(++n));
        if (file.open(QIODevice::WriteOnly))
            file.write(message);
    }
}

// Changes only the settings held in memory, nothing is saved here. It has to run before
// frmOptions::open() for the form to find these values.
void fillSettings()
{
    AppSettings &settings = appSettings();
    settings.popHost = QStringLiteral("pop.partner.example");
    settings.popUserName = QStringLiteral("webmaster");
    settings.popPassword = QStringLiteral("secret");
    settings.smtpHost = QStringLiteral("smtp.partner.example");
    settings.senderEmail = QStringLiteral("webmaster@quillox.example");
    settings.senderName = QStringLiteral("Pat Webmaster");
    settings.connectionTimeout = 60;
    settings.logFoundLinks = 1;
    settings.logMailStatus = 1;
    settings.logTimeStamp = 1;
}

}

// The main window is built for each choice because the other windows take it as their owner. shown
// starts out pointing at it, and the matching branch fills and substitutes another window; an
// unknown name ends the program with code 2.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(pictureIcon(QStringLiteral("quillox")));
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("frmMain");

    // Windows that read the application folder find sample files in a scratch one.
    QTemporaryDir scratch;
    // Must come before the first appFile() call. scratch is declared before the main window and so
    // destroyed after it; its destructor deletes the folder with the sample files.
    setAppFolder(scratch.path());
    writeSampleLog();

    frmMain main;
    fillMainWindow(main);
    main.move(0, 0);
    QWidget *shown = &main;
    if (which == QLatin1String("Form2")) {
        Form2 *report = Form2::instance(&main);
        for (int i = 1; i <= 40; ++i) {
            const int row = report->addRow(QStringLiteral("http://www.partner%1.example/links.html").arg(i));
            // Leaves every third row unticked, so the report shows both states: of 40 rows, the 13
            // from 3 to 39 stay unticked and 27 are ticked.
            if (i % 3 != 0)
                report->tickRow(row);
        }
        shown = report;
    } else if (which == QLatin1String("Form1")) {
        shown = new Form1(&main);
    } else if (which == QLatin1String("frmStop")) {
        // Built directly, because ask() would block in exec() and the window would never reach the
        // move and show at the end.
        shown = new frmStop(&main);
    } else if (which == QLatin1String("om")) {
        shown = new om(&main);
    } else if (which == QLatin1String("NewMessage")) {
        shown = NewMessage::openFromMenu(main, &main);
    } else if (which == QLatin1String("logfile")) {
        shown = logfile::showLog(&main);
    } else if (which == QLatin1String("ConnectionOptionsForm")) {
        shown = new ConnectionOptionsForm(&main);
    } else if (which == QLatin1String("frmOptions")) {
        fillSettings();
        shown = frmOptions::open(&main);
    } else if (which == QLatin1String("frmlinks")) {
        // The database file and its path must be in place before the editor's openAtStartup().
        writeSampleDatabase();
        frmlinks::openAtStartup();
        shown = frmlinks::showEditor();
    } else if (which == QLatin1String("frmmail")) {
        writeSampleDatabase();
        frmmail::openAtStartup();
        shown = frmmail::showEditor();
    } else if (which == QLatin1String("MailReader")) {
        // Database and messages are written first, so that they are there when the reader opens.
        writeSampleDatabase();
        writeSampleMail();
        MailReader *reader = MailReader::showReader(&main);
        reader->lstMessages->setCurrentItem(reader->lstMessages->topLevelItem(0));
        shown = reader;
    } else if (which == QLatin1String("WebRobot") || which == QLatin1String("PageLinks")) {
        // No crawl is started here: the fields are filled by hand to look like a finished run, and
        // the two rows added below agree with "Matching: 2".
        WebRobot *robot = WebRobot::showRobot(&main, &main);
        robot->txtStart->setText(QStringLiteral("http://www.partner1.example/"));
        robot->txtSearch->setText(
            QStringLiteral("\"links\" AND (\"exchange\" OR \"partners\") NOT \"casino\""));
        robot->lblStatus->setText(QStringLiteral("Done: no further link to follow."));
        robot->lblCounts->setText(
            QStringLiteral("Visited: 42   Skipped by robots.txt: 3   Failed: 1   Matching: 2"));
        for (const char *page : {"http://www.partner1.example/links/exchange.html",
                                 "http://www.partner1.example/partners.html"}) {
            // Giving the list as parent appends the row and hands its ownership to the list.
            auto *row = new QTreeWidgetItem(robot->lstPages);
            row->setText(0, QString::fromLatin1(page));
            row->setText(1, QStringLiteral("Link exchange with our partners"));
            row->setText(2, QStringLiteral("2"));
            row->setText(3, QStringLiteral("200"));
        }
        shown = robot;
        // This window is opened from the robot's, so it shares the branch and then takes the
        // robot's place in shown.
        if (which == QLatin1String("PageLinks")) {
            CrawledPage page;
            page.address = QUrl(QStringLiteral("http://www.partner1.example/links/exchange.html"));
            // Each link carries its address both as written and resolved: "/go/sponsor" on this
            // page becomes a full address on the page's own host. The second link also has a value
            // in the last field, which the first leaves empty.
            page.links
                = {{QStringLiteral("Quillox link checker"), QStringLiteral("https://www.quillox.example/"),
                    QUrl(QStringLiteral("https://www.quillox.example/")), QString()},
                   {QStringLiteral("Our sponsor"), QStringLiteral("/go/sponsor"),
                    QUrl(QStringLiteral("http://www.partner1.example/go/sponsor")),
                    QStringLiteral("sponsored nofollow")}};
            shown = PageLinks::showFor(robot, page);
        }
    } else if (which != QLatin1String("frmMain")) {
        // argv[1] exists here: without an argument, which is "frmMain" and this branch is not
        // reached.
        std::fprintf(stderr, "unknown window %s\n", argv[1]);
        return 2;
    }
    // The main window was already moved to the corner above, so whichever window is chosen is
    // placed at the same spot.
    if (shown != &main)
        shown->move(0, 0);
    shown->show();
    return QApplication::exec();
}
