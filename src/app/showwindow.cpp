// Shows one of the program's windows with sample content and waits, so that
// scripts/screenshot.sh can photograph it. Not part of the program.
//   quillox_showwindow frmMain|Form2|Form1|frmStop|om

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <cstdio>

#include "app/exacttextedit.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/formbuilder.h"
#include "app/frmmain.h"
#include "app/frmstop.h"
#include "app/om.h"
#include "store/recordnavigator.h"

namespace {

void fillMainWindow(frmMain &window)
{
    window.text1->setPlainText(QStringLiteral(
        "<html><head><title>Partners</title></head>\n<body>\n"
        "<a href=\"https://www.quillox.example/\">Quillox link checker</a>\n</body></html>"));
    window.Text2->setExactText(QStringLiteral("<a href=\"https://www.quillox.example/\">Quillox</a>"));
    window.text3->setText(QStringLiteral("http://www.partner.example/links.html"));
    window.text4->setText(QStringLiteral("webmaster@partner.example"));
    window.text5->setText(QStringLiteral("Pat Partner"));
    window.Data1->setCaption(QStringLiteral("Record: 3/12"));
    window.rtf->setText(QStringLiteral("Database updated...."));
    window.Check3->setChecked(true);
    window.ProgressBar1->setValue(40);
}

}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(pictureIcon(QStringLiteral("quillox")));
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("frmMain");

    frmMain main;
    fillMainWindow(main);
    main.move(0, 0);
    QWidget *shown = &main;
    if (which == QLatin1String("Form2")) {
        Form2 *report = Form2::instance(&main);
        for (int i = 1; i <= 40; ++i) {
            const int row = report->addRow(QStringLiteral("http://www.partner%1.example/links.html").arg(i));
            if (i % 3 != 0)
                report->tickRow(row);
        }
        shown = report;
    } else if (which == QLatin1String("Form1")) {
        shown = new Form1(&main);
    } else if (which == QLatin1String("frmStop")) {
        shown = new frmStop(&main);
    } else if (which == QLatin1String("om")) {
        shown = new om(&main);
    } else if (which != QLatin1String("frmMain")) {
        std::fprintf(stderr, "unknown window %s\n", argv[1]);
        return 2;
    }
    if (shown != &main)
        shown->move(0, 0);
    shown->show();
    return QApplication::exec();
}
