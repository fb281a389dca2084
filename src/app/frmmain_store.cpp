// The main window's side of the link database: startup, the partner cursor Data1 with
// its bound labels and code box, the reaction to its moves, "Refresh DB", and marking
// a partner with a verdict.
#include "app/frmmain.h"

#include "base/appfolder.h"
#include "base/clock.h"
#include "base/runstate.h"
#include "store/cursor.h"
#include "store/openlinkdatabase.h"
#include "store/partnermark.h"
#include "ui/databaseproblem.h"
#include "ui/dialogseam.h"
#include "ui/exacttextedit.h"
#include "ui/fieldbinder.h"
#include "ui/recordnavigator.h"
#include "ui/windowtools.h"
#include "settings/appsettings.h"
#include "settings/settingsio.h"
#include "editor/frmlinks.h"
#include "editor/frmmail.h"
#include "log/logcommands.h"
#include "mail/newmessage.h"
#include "app/form1.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

#include <iterator>

void frmMain::bindPartners()
{
    partners = new Cursor(this);
    templates = new Cursor(this);
    Data1->setCursor(partners);
    Data2->setCursor(templates);
    partnerFields = new FieldBinder(partners, this);
    partnerFields->bind(text3, QStringLiteral("page"));
    partnerFields->bind(text4, QStringLiteral("email"));
    partnerFields->bind(text5, QStringLiteral("name"));
    partnerFields->bind(Text2, QStringLiteral("code"));
    connect(partners, &Cursor::moved, this, &frmMain::partnersMoved);
    // A code typed into the box that the store refuses (a read-only or locked file)
    // is not dropped without a word.
    connect(partnerFields, &FieldBinder::storeFailed, this, [this](const QString &reason) {
        notice(this, QStringLiteral("Data error event hit err:") + reason, QMessageBox::Warning);
    });
    Form1::composeMail = [this](QWidget *prompt) { return NewMessage::openModal(*this, prompt); };
}

bool frmMain::startup()
{
    // Files are opened and closed within each operation: none is left open here.
    runState().databasePath = appFile(QStringLiteral("links.mdb"));
    frmlinks::setHost(this);
    OpenLinkDatabase({partners, templates, &frmlinks::openAtStartup, &frmmail::openAtStartup});
    if (LoadSettings(this, [this](const LoggingMarks &) { showLoggingMarks(); }) == LoadSettingsOutcome::Quit)
        return false;
    runState().runMode = QStringLiteral("one");
    cmdCheck->setEnabled(false);
    cmdStop->setEnabled(false);
    Command6[3]->setEnabled(false);
    if (partners->count() > 0) {
        partners->moveLast();
        partners->moveFirst();
    }
    setRecordCaption();
    return true;
}

void frmMain::showLoggingMarks()
{
    showLoggingOptionMarks({mnuunfound, mnuFound, mnuMailstatus, mnuDatestamp, mnuTimestamp}, appSettings());
}

namespace {

// What the window says of an empty selection: the caption, and the way on, in the page
// box (while it holds no page) and in the caption's tool tip.
struct EmptySelection
{
    const char *query;
    const char *caption;
    const char *wayOn;
};

// clang-format off
constexpr EmptySelection emptySelections[] = {
    {Queries::pendingLinks, "No pending links", "No partner is pending. Refresh DB shows all partners again."},
    {Queries::notifiedLinks, "No notified links", "No partner has been notified. Refresh DB shows all partners again."},
    {Queries::allLinks, "No partners", "No partners yet. Add them with Database > Edit database (F5), or import "
        "a text file of page addresses and e-mail addresses there with File > Import text file."},
};
// clang-format on

const EmptySelection &emptySelectionOf(const QString &query)
{
    for (const EmptySelection &empty : emptySelections)
        if (query == QLatin1String(empty.query))
            return empty;
    return emptySelections[std::size(emptySelections) - 1];
}

}

void frmMain::setRecordCaption()
{
    if (partners->count() == 0) {
        showEmptySelection();
        return;
    }
    text1->setPlaceholderText(QString());
    if (!partners->hasCurrent())
        return;
    Data1->setCaption(recordCaption(partners->position() + 1, partners->count()));
    m_captionShown = true;
}

// A pending or notified run that found nobody says so; an empty table leaves a caption
// that never named a partner as it was (blank at startup).
void frmMain::showEmptySelection()
{
    const EmptySelection &empty = emptySelectionOf(partners->query());
    text1->setPlaceholderText(QString::fromLatin1(empty.wayOn));
    if (m_captionShown || QLatin1String(empty.query) != QLatin1String(Queries::allLinks))
        Data1->setCaption(QString::fromLatin1(empty.caption));
}

// The shown partner's status in words and its last check; for an empty selection the
// way on.
QString frmMain::recordToolTip() const
{
    if (partners->count() == 0)
        return QString::fromLatin1(emptySelectionOf(partners->query()).wayOn);
    if (!partners->hasCurrent())
        return {};
    const QString checked = partners->field(QStringLiteral("datechecked"));
    return statusCaption(partners->field(QStringLiteral("done"))) + QLatin1Char('\n')
        + (checked.isEmpty() ? QStringLiteral("Not checked yet") : QStringLiteral("Last check: ") + checked);
}

// Every change of the current partner: a move past the last partner goes back to it
// and stops the code check for the rest of the session; the page in the page box no
// longer belongs to the partner shown.
void frmMain::partnersMoved()
{
    if (partners->atEnd() && partners->count() > 0 && !partners->isAdding()) {
        if (partners->moveLast()) {
            runState().endOfSetReached = 1;
            setStatusText(QString());
        }
    }
    cmdCheck->setEnabled(false);
    setStatusText(QString());
    ProgressBar1->setValue(0);
    if (partners->count() == 0)
        setNormalPointer();
    setRecordCaption();
}

void frmMain::command10Clicked()
{
    tellDatabaseProblemOnce(this);
    partners->setQuery(QString::fromLatin1(Queries::allLinks));
    partners->reread();
    if (partners->count() > 0) {
        partners->moveLast();
        partners->moveFirst();
    }
    setRecordCaption();
}

bool frmMain::markPartner(const QString &done, const QString &separator)
{
    const QDateTime when = now();
    QString error;
    const bool ok = cursorMarker(*partners)(partners->currentRowId(), done,
                                            checkDateText(when) + separator + checkTimeText(when), &error);
    setStatusText(ok ? QStringLiteral("Database updated....") : error);
    return ok;
}

QString frmMain::partnerEmail() const
{
    return text4->text();
}

QString frmMain::partnerCode() const
{
    return Text2->exactText();
}

qint64 frmMain::partnerRow() const
{
    return partners->currentRowId();
}

PartnerMarker frmMain::partnerMarker()
{
    return cursorMarker(*partners);
}

void frmMain::setStatus(const QString &text)
{
    setStatusText(text);
}

// Nothing to do: the prompt that opened the composer closes once its Yes handler returns.
void frmMain::composerClosed() { }

void frmMain::usePartner(qint64 row, const PartnerTexts &texts)
{
    if (row >= 0 && !partners->contains(row)) {
        partners->setQuery(QString::fromLatin1(Queries::allLinks));
        partners->reread();
    }
    if (row >= 0)
        partners->moveToRow(row);
    // Shown as the partner's values, not as typing: nothing is written back for them.
    text3->setText(texts.page);
    text4->setText(texts.email);
    text5->setText(texts.name);
    Text2->setExactText(texts.code);
}

bool frmMain::runInProgress() const
{
    return fetchInProgress();
}

void frmMain::showPartner(qint64 row)
{
    if (!partners->contains(row)) {
        partners->setQuery(QString::fromLatin1(Queries::allLinks));
        partners->reread();
    }
    if (partners->moveToRow(row))
        setRecordCaption();
    else
        setStatusText(QStringLiteral("The partner is no longer in the database."));
    bringForward(this);
}

// The Link label shows the partner's new page while that partner is shown.
void frmMain::partnerPageChanged(qint64 row, const QString &page)
{
    if (partners->currentRowId() == row && !partners->isAdding())
        text3->setText(page);
}

void frmMain::requeryPartners()
{
    partners->reread();
    setRecordCaption();
}

void frmMain::mnusendClicked()
{
    tellDatabaseProblemOnce(this);
    NewMessage::openFromMenu(*this, this);
}
