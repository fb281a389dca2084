#include "editor/frmmail.h"

#include "base/runstate.h"
#include "store/cursor.h"
#include "store/openlinkdatabase.h"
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
constexpr int stripHeight = 300; // twips
constexpr int navigatorHeight = 345;
constexpr int windowWidth = 6840;
constexpr int windowHeight = 4140;
}

QPointer<frmmail> frmmail::s_instance;

frmmail *frmmail::instance(bool create)
{
    if (!s_instance && create) {
        s_instance = new frmmail;
        s_instance->load();
    }
    return s_instance;
}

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
    struct Box
    {
        int index;
        const char *label;
        int labelX, labelY;
        int x, y, width, height;
        const char *field;
        const char *tip;
    };
    const Box boxes[] = {
        {0, "Header:", 120, 60, 990, 50, 5700, 1575, "header", "Insert top of page in e-mail"},
        {1, "Footer:", 150, 1665, 1005, 1665, 5685, 1635, "footer", "Insert footer in e-mail"},
    };
    for (const Box &b : boxes) {
        auto *label = new QLabel(QString::fromLatin1(b.label), area);
        label->setGeometry(twipsRect(b.labelX, b.labelY, b.x - b.labelX - 30, 255));
        auto *box = new ExactTextEdit(area);
        box->setObjectName(QStringLiteral("txtFields(%1)").arg(b.index));
        box->setToolTip(QString::fromLatin1(b.tip));
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setGeometry(twipsRect(b.x, b.y, b.width, b.height));
        label->setBuddy(box);
        m_binder->bind(box, QString::fromLatin1(b.field));
        txtFields[b.index] = box;
    }
    buildButtons(area);
    buildMenu();

    connect(datPrimaryRS, &Cursor::aboutToLeave, this, [] { setBusyPointer(); });
    connect(datPrimaryRS, &Cursor::moved, this, &frmmail::reposition);
    // The navigator's own failures are not reported; a command reports its own.
    connect(datPrimaryRS, &Cursor::dataError, this,
            [this](const QString &message) { m_lastError = message; });

    const int height = twips(windowHeight) + menuBar()->sizeHint().height();
    setFixedSize(twips(windowWidth), height);
    navigator->setGeometry(0, twips(windowHeight) - twips(navigatorHeight), twips(windowWidth),
                           twips(navigatorHeight));
    picButtons->setGeometry(0, navigator->y() - twips(stripHeight), twips(windowWidth), twips(stripHeight));
}

frmmail::~frmmail() = default;

void frmmail::buildButtons(QWidget *area)
{
    picButtons = new QWidget(area);
    picButtons->setObjectName(QStringLiteral("picButtons"));
    struct Button
    {
        QPushButton **member;
        const char *name;
        const char *caption;
        int x;
        int width;
        void (frmmail::*handler)();
    };
    const Button buttons[] = {
        {&cmdAdd, "cmdAdd", "&New Mail Message", 121, 1590, &frmmail::add},
        {&cmdDelete, "cmdDelete", "&Delete", 1785, 975, &frmmail::remove},
        {&cmdRefresh, "cmdRefresh", "&Use", 2880, 975, &frmmail::use},
        {&cmdUpdate, "cmdUpdate", "&Save", 3990, 975, &frmmail::save},
        {&cmdClose, "cmdClose", "&Close", 5070, 975, nullptr},
    };
    for (const Button &b : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(b.caption), picButtons);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        button->setGeometry(twipsRect(b.x, 0, b.width, 300));
        if (b.handler)
            connect(button, &QPushButton::clicked, this, b.handler);
        *b.member = button;
    }
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        setNormalPointer();
        close();
    });

    navigator = editorNavigator(area, datPrimaryRS);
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
    if (datPrimaryRS->hasCurrent() && !datPrimaryRS->isAdding())
        navigator->setCaption(QStringLiteral("Record: %1").arg(datPrimaryRS->position() + 1));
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
    m_binder->discardEdits();
    if (datPrimaryRS->isAdding()) {
        // A new template not yet stored: dropping it deletes nothing from the table.
        datPrimaryRS->cancelUpdate();
        m_binder->refresh();
        reposition();
        return;
    }
    m_lastError.clear();
    if (!datPrimaryRS->remove()) {
        notice(this, m_lastError, QMessageBox::Warning);
        return;
    }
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
    if (!m_binder->storeWith({})) {
        notice(this, m_lastError, QMessageBox::Warning);
        return;
    }
    datPrimaryRS->moveToRow(stored >= 0 ? stored : datPrimaryRS->lastModified());
}

void frmmail::closeEvent(QCloseEvent *event)
{
    if (!m_discarded)
        m_binder->storeEdits();
    setNormalPointer();
    event->accept();
}
