/*
 * Times an import from construction and opens a modal dialog at the first tell call past the
 * threshold; each tell call also runs the event loop, and once the dialog exists its cancel state
 * is the answer.
 */
#include "editor/importprogress.h"

#include "ui/dialogseam.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace {

constexpr int steps = 1000; // of the file, for the bar

QString linesReadText(qsizetype lines)
{
    return QStringLiteral("Importing links: %1 lines read").arg(lines);
}

}

int ImportProgress::showAfterMs = 1000;

ImportProgress::ImportProgress(QWidget *owner)
    : m_owner(owner)
{
    m_running.start();
}

ImportProgress::~ImportProgress() = default;

bool ImportProgress::tell(qsizetype linesRead, qsizetype position, qsizetype size)
{
    if (!m_dialog && m_running.elapsed() >= showAfterMs)
        show();
    if (!m_dialog) {
        // Input stays queued, because no modal window yet keeps the user out of the editor.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    m_dialog->setLabelText(linesReadText(linesRead));
    // Position 500 of 2000 gives 250; an empty text counts as fully read.
    m_dialog->setValue(size > 0 ? int(qint64(position) * steps / size) : steps);
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

void ImportProgress::show()
{
    m_dialog
        = std::make_unique<QProgressDialog>(linesReadText(0), QStringLiteral("Cancel"), 0, steps, m_owner);
    m_dialog->setWindowTitle(QString::fromLatin1(applicationTitle));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // Otherwise reaching the maximum would reset and hide the dialog.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->show();
}
