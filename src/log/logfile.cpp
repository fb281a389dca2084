#include "log/logfile.h"

#include "ui/dialogseam.h"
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
#include <QVBoxLayout>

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

QString logfile::logText() const
{
    if (!Text1->document()->isModified())
        return m_loadedText;
    return withLogLineEnds(Text1->document()->toRawText());
}

// A missing or unreadable log shows an empty text and no message.
void logfile::loadLog()
{
    m_loadedText = readLogText(checkLogPath());
    QString shown = m_loadedText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text1->setPlainText(shown);
    Text1->document()->setModified(false);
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

// A save that fails leaves the old file as it was and the text in the viewer.
void logfile::writeTo(const QString &path)
{
    QString error;
    if (!saveLogText(path, logText(), &error))
        notice(this, QStringLiteral("Could not save %1:\n%2").arg(QDir::toNativeSeparators(path), error),
               QMessageBox::Warning);
}
