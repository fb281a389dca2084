/*
 * Edits the header and footer texts of mail templates, one record at a time, in a single
 * fixed-size tool window. A cursor holds the current mail row, a field binder ties the two boxes
 * to its columns, and the navigator and the button strip move or change that row. Cursor signals
 * drive the pointer, the navigator caption and the stored error text. "&Use" copies the boxes into
 * the run state and closes. Closing stores pending edits unless the window was discarded, and it
 * destroys the window, so the next opening builds and loads a new one.
 */
#include "editor/frmmail.h"

#include "base/runstate.h"
#include "store/cursor.h"
#include "store/openlinkdatabase.h"
#include "ui/buttonstrip.h"
#include "ui/dialogseam.h"
#include "ui/exacttextedit.h"
#include "ui/fieldbinder.h"
#include "ui/formbuilder.h"
#include "ui/recordnavigator.h"
#include "ui/twips.h"
#include "ui/windowtools.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

namespace {

constexpr int windowWidth = 6840; // twips
constexpr int windowHeight = 4140;
// The strip and the navigator take 300 + 345 = 645 twips at the bottom, so they begin at 4140 -
// 645 = 3495. The footer box ends at 1665 + 1635 = 3300, which leaves 195 twips between them;
// larger bars or boxes must fit in that gap.
constexpr int stripHeight = 300;
constexpr int navigatorHeight = 345;

using K = ControlKind;

// Above the button strip, in tab order.
// clang-format off
constexpr ControlSpec controls[] = {
    {K::Caption, nullptr, nullptr, "Header:", 120, 60, 840, 255},
    {K::ExactTextBox, "txtFields(0)", nullptr, nullptr, 990, 50, 5700, 1575, "Insert top of page in e-mail"},
    {K::Caption, nullptr, nullptr, "Footer:", 150, 1665, 825, 255},
    {K::ExactTextBox, "txtFields(1)", nullptr, nullptr, 1005, 1665, 5685, 1635, "Insert footer in e-mail"},
};
// clang-format on

}

// Turns null by itself when the closed window is destroyed, which is how instance() knows that it
// must create another.
QPointer<frmmail> frmmail::s_instance;

// Returns null when no window exists and create is false.
frmmail *frmmail::instance(bool create)
{
    if (!s_instance && create) {
        s_instance = new frmmail;
        s_instance->load();
    }
    return s_instance;
}

// Creating the window already reads the mail table through load(); this then puts the bracketed
// query in its place. A window created later by showEditor() stays on the plain table.
void frmmail::openAtStartup()
{
    bindAndRead(instance(true)->datPrimaryRS, QString::fromLatin1(Queries::allMailBracketed));
}

frmmail *frmmail::showEditor()
{
    frmmail *window = instance(true);
    bringForward(window);
    return window;
}

void frmmail::discard()
{
    if (s_instance) {
        // Makes closeEvent() skip its store, so it has to be set before the window goes.
        s_instance->m_discarded = true;
        delete s_instance.data();
    }
}

frmmail::frmmail(QWidget *parent)
    : QMainWindow(parent,
                  Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmmail"));
    setWindowTitle(QStringLiteral("Custom Mail message"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(formFont());

    datPrimaryRS = new Cursor(this);
    datPrimaryRS->setObjectName(QStringLiteral("datPrimaryRS"));
    // The record source the window is designed with: the mail table itself.
    datPrimaryRS->setQuery(QStringLiteral("mail"));
    m_binder = new FieldBinder(datPrimaryRS, this);

    auto *area = new QWidget(this);
    setCentralWidget(area);
    buildControls(area, controls);
    const char *const columns[] = {"header", "footer"};
    // The index pairs box and column: 0 is the header, 1 the footer. use() relies on the same
    // order.
    for (int i = 0; i < 2; ++i) {
        txtFields[i] = control<ExactTextEdit>(area, qPrintable(QStringLiteral("txtFields(%1)").arg(i)));
        txtFields[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_binder->bind(txtFields[i], QString::fromLatin1(columns[i]));
    }
    buildButtons(area);
    buildMenu();

    // The busy pointer set here lasts until reposition() runs after the move; add() resets it
    // itself when no new record could be started.
    connect(datPrimaryRS, &Cursor::aboutToLeave, this, [] { setBusyPointer(); });
    connect(datPrimaryRS, &Cursor::moved, this, &frmmail::reposition);
    // The navigator's own failures are not reported; a command reports its own.
    connect(datPrimaryRS, &Cursor::dataError, this,
            [this](const QString &message) { m_lastError = message; });

    // The menu bar's height is added on top, so the area below it keeps the full height the
    // controls were laid out for.
    setFixedSize(twips(windowWidth), twips(windowHeight) + menuBar()->sizeHint().height());
}

frmmail::~frmmail() = default;

void frmmail::buildButtons(QWidget *area)
{
    using F = frmmail;
    // cmdRefresh carries "&Use" and runs use(); it re-reads nothing.
    const StripButton<frmmail> buttons[] = {
        {&F::cmdAdd, "cmdAdd", "&New Mail Message", 121, 1590, &F::add},
        {&F::cmdDelete, "cmdDelete", "&Delete", 1785, 975, &F::remove},
        {&F::cmdRefresh, "cmdRefresh", "&Use", 2880, 975, &F::use},
        {&F::cmdUpdate, "cmdUpdate", "&Save", 3990, 975, &F::save},
        {&F::cmdClose, "cmdClose", "&Close", 5070, 975, &F::closeByButton},
    };
    picButtons = buildButtonStrip<frmmail>(this, area, buttons, 0);
    navigator = editorNavigator(area, datPrimaryRS);
    keepAtBottom(area, picButtons, stripHeight, navigator, navigatorHeight);
}

void frmmail::buildMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    addClipboardActions(file, QStringLiteral("Cop&y"));
}

void frmmail::load()
{
    centreOnScreen(this);
    const QString path = runState().databasePath;
    // Without a database path the window still exists, but its cursor is left unread.
    if (path.isEmpty()) {
        notice(this, QStringLiteral("You must Open a database first!"));
        return;
    }
    datPrimaryRS->setDatabase(path);
    datPrimaryRS->reread();
}

void frmmail::reposition()
{
    setNormalPointer();
    // position() counts from 0, so the first record is captioned 1. A new record has no place in
    // the set yet, and the caption stays as it was.
    if (datPrimaryRS->hasCurrent() && !datPrimaryRS->isAdding())
        navigator->setCaption(recordCaption(datPrimaryRS->position() + 1));
}

void frmmail::add()
{
    // Stores the edited boxes of the template being left.
    if (!datPrimaryRS->addNew())
        setNormalPointer(); // no reposition follows a start that failed
    txtFields[0]->setFocus();
}

void frmmail::remove()
{
    if (!confirm(this, QStringLiteral("Are you sure you want to delete this record?"),
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel))
        return;
    // Must precede the removal: the edits belong to the record that goes and must not be stored or
    // carried to another.
    m_binder->discardEdits();
    if (datPrimaryRS->isAdding()) {
        // A new template not yet stored: dropping it deletes nothing from the table.
        datPrimaryRS->cancelUpdate();
        m_binder->refresh();
        reposition();
        return;
    }
    // dataError fills this text during the call; clearing it first keeps an older failure out of
    // the message.
    m_lastError.clear();
    if (!datPrimaryRS->remove()) {
        notice(this, m_lastError, QMessageBox::Warning);
        return;
    }
    // When the removal leaves the cursor past the last row, it steps back to the row that is now
    // last; an empty table has none to go to.
    if (datPrimaryRS->atEnd() && datPrimaryRS->count() > 0)
        datPrimaryRS->moveLast();
}

void frmmail::use()
{
    // As the boxes stand, stored or not; the close stores the edits.
    runState().mailHeader = txtFields[0]->exactText();
    runState().mailFooter = txtFields[1]->exactText();
    close();
}

void frmmail::save()
{
    // Both boxes are checked before anything is stored, so a refusal changes nothing. A single
    // space counts as filled.
    for (ExactTextEdit *box : txtFields) {
        if (box->exactText().isEmpty()) {
            notice(this, QStringLiteral("No box can be left blank!"));
            return;
        }
    }
    // A template started by "&New Mail Message" becomes a new mail row: the user asked
    // for a new template.
    const qint64 stored = datPrimaryRS->isAdding() ? -1 : datPrimaryRS->currentRowId();
    m_lastError.clear();
    // The empty list adds no values beyond those of the boxes. A failure returns before the cursor
    // moves.
    if (!m_binder->storeWith({})) {
        notice(this, m_lastError, QMessageBox::Warning);
        return;
    }
    // An edited row 7 is returned to as 7; a new template has -1 here, and its row is known only
    // from lastModified() after the store.
    datPrimaryRS->moveToRow(stored >= 0 ? stored : datPrimaryRS->lastModified());
}

void frmmail::closeByButton()
{
    setNormalPointer();
    close();
}

// Every way of closing the window ends here, so "&Use", "&Close" and the title bar button all
// store pending edits.
void frmmail::closeEvent(QCloseEvent *event)
{
    if (!m_discarded)
        m_binder->storeEdits();
    setNormalPointer();
    event->accept();
}
