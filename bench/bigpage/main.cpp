// "This link" with Auto-Check Links on a 10 MB page, from the press of "Goto this URL"
// to the "CC" mark and on to the page box showing the found code, against
// `curl -s URL | grep -ciF CODE` on the same page, taking turns. Two pages: one line of
// minified HTML, and the same HTML in lines of about 100 characters. Also the longest
// time the window did not answer between the press and the page shown, and the memory
// the load took, in whole UTF-16 copies of the page.
// Run it on a display (QT_QPA_PLATFORM=xcb DISPLAY=...); it says which platform it had.
// Usage: bench_bigpage [rounds]   (default 5)
#include "store/linkdatabase.h"
#include "ui/exacttextedit.h"
#include "settings/appsettings.h"
#include "diagnostics/checkdiagnostics.h"
#include "diagnostics/linkanalyzer.h"
#include "app/frmmain.h"
#include "appfixture.h"
#include "loopbackpages.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

constexpr qsizetype pageBytes = 10 * 1000 * 1000;
const QByteArray code = "<a href=\"http://www.quillox-partner.example/\">Our Partner</a>";

// Minified HTML: one line, or a line break after about every 100 characters.
QByteArray bigPage(bool lines)
{
    QByteArray page = "<!DOCTYPE html><html><head><title>Links</title></head><body>";
    page.reserve(pageBytes + 1000);
    qsizetype lineStart = 0;
    for (int i = 0; page.size() < pageBytes; ++i) {
        page += "<div class=\"item\"><a href=\"http://site" + QByteArray::number(i) + ".example/\">Site "
            + QByteArray::number(i) + "</a></div>";
        if (lines && page.size() - lineStart >= 100) {
            page += "\r\n";
            lineStart = page.size();
        }
    }
    return page + "<p>" + code + "</p></body></html>" + (lines ? "\r\n" : "");
}

// Kilobytes from /proc/self/status: the resident size, or its peak since resetPeak().
long statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double curlGrepMs(const QString &url)
{
    QElapsedTimer clock;
    clock.start();
    QProcess shell;
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("curl -s '%1' | grep -ciF '%2'").arg(url, QString::fromUtf8(code))});
    shell.waitForFinished(-1);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (shell.readAllStandardOutput().trimmed().toInt() != 1)
        std::printf("  curl | grep did not find the code\n");
    return ms;
}

struct Load
{
    double markMs = 0;         // press to the "CC" mark
    double shownMs = 0;        // press to the page box painted after the mark
    double stallMs = 0;        // the longest wait of the event loop in between
    double copies = 0;         // memory taken meanwhile, in UTF-16 copies of the page
    double copiesAnalysed = 0; // the same until the link analysis of the page is done
    bool selected = false;
};

// Sees the first paint of the page box, or of anything inside it, after the mark.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *box)
        : m_box(box)
    {
        QApplication::instance()->installEventFilter(this);
    }
    bool armed = false;
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && !painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            painted = widget == m_box || m_box->isAncestorOf(widget);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_box;
};

Load thisLink(const QString &url)
{
    AppFixture app;
    app.addPartner({{"page", url},
                    {"email", "partner@example.com"},
                    {"name", "Partner"},
                    {"code", QString::fromUtf8(code)},
                    {"done", "N"}});
    AppSettings &settings = appSettings();
    settings.connectionTimeout = 60;
    app.writeSettings(settings);
    ScriptedDialogs dialogs;
    frmMain::endProcess = [] {};
    frmMain window;
    window.startup();
    window.show();
    window.Check1->setChecked(true);
    PaintWatch paints(window.text1);

    QEventLoop loop;
    QElapsedTimer clock, sinceTick;
    Load load;
    QObject::connect(&window, &frmMain::statusTextChanged, &loop, [&](const QString &text) {
        if (text == QLatin1String("Database updated....") && load.markMs == 0) {
            load.markMs = clock.nsecsElapsed() / 1e6;
            paints.armed = true;
        }
    });
    QTimer ticks;
    ticks.setInterval(2);
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        load.stallMs = std::max(load.stallMs, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.start();
        if (paints.painted) {
            load.shownMs = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
        if (clock.elapsed() > 60000)
            loop.quit();
    });
    QApplication::processEvents();
    const long before = statusKilobytes("VmRSS:");
    resetPeak();
    clock.start();
    sinceTick.start();
    ticks.start();
    QTimer::singleShot(0, &window, [&window] { window.Command6[2]->click(); });
    loop.exec();
    load.copies = (statusKilobytes("VmHWM:") - before) * 1024.0 / (2.0 * pageBytes);
    window.findChild<CheckDiagnostics *>()->analyzer().waitForAll();
    load.copiesAnalysed = (statusKilobytes("VmHWM:") - before) * 1024.0 / (2.0 * pageBytes);
    load.selected = window.text1->selectedExactText() == QString::fromUtf8(code);
    if (app.rows(QStringLiteral("select done from links")).value(0).value("done").toString()
        != QLatin1String("CC"))
        std::printf("  the partner was not marked CC\n");
    LinkDatabase::closeAll();
    return load;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

int main(int argc, char *argv[])
{
    // Every block of the size of a page comes from the system and goes back to it when
    // freed, so the resident peak of a load counts the copies alive together.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    LoopbackSite site;
    if (!site.serve({{QStringLiteral("oneline.html"), bigPage(false)},
                     {QStringLiteral("lines.html"), bigPage(true)}}))
        return 1;
    std::printf("platform %s, %d rounds, pages of %lld bytes\n", qPrintable(QApplication::platformName()),
                rounds, static_cast<long long>(bigPage(false).size()));
    const char *names[] = {"one line", "lines of ~100 characters"};
    for (int page = 0; page < 2; ++page) {
        const QString url = site.urls().at(page);
        std::vector<double> curl, mark, shown, stall, copies, copiesAnalysed;
        bool allSelected = true;
        for (int round = 0; round < rounds; ++round) {
            curl.push_back(curlGrepMs(url));
            const Load load = thisLink(url);
            mark.push_back(load.markMs);
            shown.push_back(load.shownMs);
            stall.push_back(load.stallMs);
            copies.push_back(load.copies);
            copiesAnalysed.push_back(load.copiesAnalysed);
            allSelected = allSelected && load.selected;
        }
        std::printf("%s: curl | grep -ciF %.0f ms; to the mark %.0f ms (%.1f x), to the page shown "
                    "%.0f ms (%.1f x); longest stall %.0f ms; memory %.1f page copies (%.1f once the "
                    "link analysis is done); code %s\n",
                    names[page], median(curl), median(mark), median(mark) / median(curl), median(shown),
                    median(shown) / median(curl), median(stall), median(copies), median(copiesAnalysed),
                    allSelected ? "selected" : "NOT selected");
    }
    return 0;
}
