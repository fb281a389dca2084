// "&View Logfile" on a long-kept check log (default 100 MB): the time until the whole
// log is in the box, the longest the windows went without answering meanwhile (a 10 ms
// timer's longest gap), and the peak memory, beside the same log put into a plain text
// box at once, as a viewer without slices would (readLogText and setPlainText). Each
// runs in a process of its own, so each peak is its own. Run it on a real display:
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench/logviewer/bench_logviewer [MB [viewer|plain]]
#include "log/checklog.h"
#include "log/logfile.h"
#include "log/logtext.h"
#include "appfixture.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Entries as the check log holds them, with a mail status line; written a piece at a
// time, so that making the file adds nothing to the peak.
void writeLog(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray piece;
    for (qint64 written = 0, i = 0; written < bytes; ++i) {
        piece += "http://www.partner" + QByteArray::number(i) + ".example/links/page.html\r\n"
            + "Check date: 03-14-2001;  10:22:05\r\nSTATUS: Code NOT found\r\n"
            + "STATUS: Mail sent to: webmaster" + QByteArray::number(i)
            + "@partner.example on: 03-14-2001 at: 10:22:05\r\n" + QByteArray(78, '*') + "\r\n";
        if (piece.size() >= (1 << 20) || written + piece.size() >= bytes) {
            written += file.write(piece);
            piece.clear();
        }
    }
    // On the disk before the figures, as a log kept for years is.
    file.flush();
    ::fsync(file.handle());
}

// The longest the event loop went between two ticks of a 10 ms timer.
class AnswerWatch
{
public:
    AnswerWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_sinceTick.start();
        m_timer.start(10);
    }
    qint64 longestMs() const { return std::max(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

void report(const char *what, qint64 fileBytes, double ms, qint64 stallMs, double beforeMb)
{
    const double fileMb = fileBytes / 1048576.0;
    const double peak = peakMegabytes();
    std::printf("%-28s %8.0f ms   longest without answering %6lld ms   peak %7.1f MB (%.2f x the file; "
                "%.1f MB before opening)\n",
                what, ms, static_cast<long long>(stallMs), peak, peak / fileMb, beforeMb);
}

int runViewer(qint64 bytes)
{
    const double before = peakMegabytes();
    AnswerWatch watch;
    QElapsedTimer clock;
    clock.start();
    logfile *viewer = logfile::showLog(nullptr);
    if (viewer->isLoading()) {
        QEventLoop loop;
        QObject::connect(viewer, &logfile::loaded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QApplication::processEvents();
    report("viewer", bytes, clock.nsecsElapsed() / 1e6, watch.longestMs(), before);
    return viewer->isLoading() ? 1 : 0;
}

int runPlainBox(qint64 bytes)
{
    const double before = peakMegabytes();
    AnswerWatch watch;
    QElapsedTimer clock;
    clock.start();
    QPlainTextEdit box;
    box.resize(358, 437);
    box.show();
    QString text = readLogText(checkLogPath());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setPlainText(text);
    QApplication::processEvents();
    report("plain text box at once", bytes, clock.nsecsElapsed() / 1e6, watch.longestMs(), before);
    return 0;
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const qint64 bytes = (argc > 1 ? atoll(argv[1]) : 100) * 1048576;
    const QString mode = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode.isEmpty()) {
        std::printf("check log of %.1f MB, platform %s\n", bytes / 1048576.0,
                    qPrintable(QApplication::platformName()));
        std::fflush(stdout);
        for (const char *each : {"viewer", "plain"}) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            run.start(QApplication::applicationFilePath(),
                      {QString::number(bytes / 1048576), QString::fromLatin1(each)});
            run.waitForFinished(-1);
        }
        return 0;
    }
    AppFixture app(false);
    writeLog(app.path(QStringLiteral("quillox.log")), bytes);
    ScriptedDialogs dialogs;
    return mode == QLatin1String("plain") ? runPlainBox(bytes) : runViewer(bytes);
}
