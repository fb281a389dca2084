#include "log/logfile.h"

#include "ui/dialogseam.h"
#include "ui/tabfocus.h"
#include "ui/twips.h"
#include "ui/windowtools.h"
#include "log/checklog.h"
#include "log/logtext.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// About this much of the log goes into the box at a time, between which the windows
// answer.
constexpr qint64 sliceBytes = 1 << 20;
// A box of a million paragraphs takes seconds and gigabytes to fill; one of a few ten
// thousand does not. So a log above this size keeps this many lines to a paragraph,
// with a line separator between them: each line still shows on a line of its own.
constexpr qint64 groupedAbove = 1 << 20;
constexpr int groupedLines = 64;

// The box takes these characters for line breaks wherever they stand.
bool holdsLineBreak(const QString &text)
{
    for (const QChar c :
         {QChar(QChar::LineSeparator), QChar(QChar::ParagraphSeparator), QChar(0xFDD0), QChar(0xFDD1)}) {
        if (text.contains(c))
            return true;
    }
    return false;
}

const QString crlf = QStringLiteral("\r\n");

}

QPointer<logfile> logfile::s_open;

logfile::logfile(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("logfile"));
    setWindowTitle(QStringLiteral("Logfile"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *central = new QWidget(this);
    Text1 = new QPlainTextEdit(central);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    letTabMoveFocus(Text1);
    Command1 = new QPushButton(QStringLiteral("&Close"), central);
    Command1->setObjectName(QStringLiteral("Command1"));
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);

    auto *layout = new QVBoxLayout(central);
    layout->addWidget(Text1, 1);
    layout->addWidget(Command1, 0, Qt::AlignHCenter);
    setCentralWidget(central);
    buildMenu();

    resize(twips(5370), twips(6555) + menuBar()->sizeHint().height());
    loadLog();
}

logfile::~logfile() = default;

void logfile::buildMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuSaveAs = file->addAction(QStringLiteral("Save &as..."), this, &logfile::saveAs);
    mnuSaveAs->setObjectName(QStringLiteral("mnuSaveAs"));
    mnuSave = file->addAction(QStringLiteral("&Save"), this, &logfile::save);
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    mnuExit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
}

logfile *logfile::showLog(QWidget *parent)
{
    if (!s_open)
        s_open = new logfile(parent);
    bringForward(s_open);
    return s_open;
}

QString logfile::logText()
{
    finishLoading();
    if (m_keepsExactText && !Text1->document()->isModified())
        return m_exactText;
    return withLogLineEnds(Text1->document()->toRawText());
}

bool logfile::isLoading() const
{
    return bool(m_reader);
}

// A missing or unreadable log shows an empty text and no message. The first slice goes
// in at once, so an everyday log is whole in the box by the time the window shows.
void logfile::loadLog()
{
    m_reader = std::make_unique<LogTextReader>(checkLogPath());
    m_linesPerParagraph = m_reader->size() > groupedAbove ? groupedLines : 1;
    Text1->setReadOnly(true);
    Text1->document()->setUndoRedoEnabled(false);
    m_end = QTextCursor(Text1->document());
    m_loadStep = new QTimer(this);
    m_loadStep->setSingleShot(true);
    connect(m_loadStep, &QTimer::timeout, this, &logfile::loadSlice);
    loadSlice();
    Text1->moveCursor(QTextCursor::Start);
}

void logfile::loadSlice()
{
    QString &text = m_slice;
    m_reader->readLines(sliceBytes, &text);
    if (!m_keepsExactText && holdsLineBreak(text)) {
        // Up to here the box gives back the text as read.
        m_exactText = withLogLineEnds(Text1->document()->toRawText());
        m_keepsExactText = true;
    }
    if (m_keepsExactText)
        m_exactText += QString(text).replace(u'\n', crlf);
    QChar *const data = text.data();
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        data[at]
            = ++m_lineCount % m_linesPerParagraph == 0 ? QChar::ParagraphSeparator : QChar::LineSeparator;
    m_end.movePosition(QTextCursor::End);
    m_end.insertText(text);
    if (!m_reader->atEnd()) {
        m_loadStep->start();
        return;
    }
    if (m_reader->failed()) {
        Text1->clear();
        m_exactText.clear();
        m_keepsExactText = false;
    }
    m_reader.reset();
    m_loadStep->stop();
    Text1->document()->setUndoRedoEnabled(true);
    Text1->document()->setModified(false);
    Text1->setReadOnly(false);
    emit loaded();
}

void logfile::finishLoading()
{
    while (m_reader)
        loadSlice();
}

void logfile::saveAs()
{
    const QString path = dialogs().saveFileName(this, QStringLiteral("Save logfile as...."),
                                                QStringLiteral("*.log"), QStringLiteral("log file (*.log)"));
    if (!path.isEmpty())
        writeTo(path);
}

void logfile::save()
{
    writeTo(checkLogPath());
}

// A save that fails leaves the old file as it was and the text in the viewer. The box
// is written a paragraph at a time: a copy of a log of many megabytes is not needed.
void logfile::writeTo(const QString &path)
{
    finishLoading();
    QString error;
    bool saved = false;
    if (m_keepsExactText && !Text1->document()->isModified()) {
        saved = saveLogText(path, m_exactText, &error);
    } else {
        QTextBlock block = Text1->document()->begin();
        saved = saveLogText(
            path,
            [&block](QString *piece) {
                if (!block.isValid())
                    return false;
                *piece = withLogLineEnds(block.text());
                block = block.next();
                if (block.isValid())
                    *piece += crlf;
                return true;
            },
            &error);
    }
    if (!saved)
        notice(this, QStringLiteral("Could not save %1:\n%2").arg(QDir::toNativeSeparators(path), error),
               QMessageBox::Warning);
}
