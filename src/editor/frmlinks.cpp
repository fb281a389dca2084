#include "editor/frmlinks.h"

#include "base/runstate.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/openlinkdatabase.h"
#include "ui/dialogseam.h"
#include "ui/exacttextedit.h"
#include "ui/fieldbinder.h"
#include "ui/formbuilder.h"
#include "ui/recordnavigator.h"
#include "ui/twips.h"
#include "ui/windowtools.h"
#include "editor/importfile.h"
#include "editor/partnersearch.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSqlRecord>

namespace {

constexpr int stripHeight = 360; // twips
constexpr int navigatorHeight = 345;
constexpr int importBatchRows = 5000; // rows per transaction of an import

const char *const fieldNames[4] = {"page", "email", "code", "name"};

}

// While a command of the window runs, a failure of the cursor belongs to the command:
// it decides whether to report it. Failures of the navigator's own actions (its buttons,
// the store of edited boxes when a record is left by them or by closing) are reported
// as data errors.
class CommandScope
{
public:
    explicit CommandScope(frmlinks *window)
        : m_window(window)
    {
        if (m_window->m_commandDepth++ == 0)
            m_window->m_lastError.clear();
    }
    ~CommandScope() { --m_window->m_commandDepth; }
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    frmlinks *m_window;
};

QPointer<frmlinks> frmlinks::s_instance;
PartnerEditorHost *frmlinks::s_host = nullptr;

frmlinks *frmlinks::instance(bool create)
{
    if (!s_instance && create) {
        s_instance = new frmlinks;
        s_instance->load();
    }
    return s_instance;
}

void frmlinks::openAtStartup()
{
    frmlinks *window = instance(true);
    CommandScope scope(window);
    bindAndRead(window->datPrimaryRS, QString::fromLatin1(Queries::allLinks));
}

frmlinks *frmlinks::showEditor()
{
    frmlinks *window = instance(true);
    bringForward(window);
    return window;
}

void frmlinks::editField(const PartnerTexts &texts, qint64 row)
{
    frmlinks *window = instance(true);
    {
        CommandScope scope(window);
        Cursor *cursor = window->datPrimaryRS;
        cursor->setDatabase(runState().databasePath);
        cursor->setQuery(PartnerSearch::samePageQuery(), {texts.page});
        cursor->reread();
        // Imported partners may share a page: the boxes belong to the main window's
        // partner, never to a twin of it.
        if (row >= 0 && cursor->contains(row) && cursor->currentRowId() != row)
            cursor->moveToRow(row);
        if (!cursor->hasCurrent() && cursor->addNew()) {
            // The main window shows a partner the database no longer holds: the
            // filled boxes make a new partner, stored by "&Save" or when it is left.
            window->m_addingRecord = true;
            window->showStatus(QStringLiteral("N"));
        }
        window->m_binder->fill(window->txtFields[0], texts.page);
        window->m_binder->fill(window->txtFields[1], texts.email);
        window->m_binder->fill(window->txtFields[3], texts.name);
        window->m_binder->fill(window->txtFields[2], texts.code);
    }
    runState().editFromMainWindow = 1;
    window->showModally();
    runState().editFromMainWindow = 0;
}

void frmlinks::setHost(PartnerEditorHost *host)
{
    s_host = host;
}

void frmlinks::discard()
{
    if (s_instance) {
        s_instance->m_discarded = true;
        delete s_instance.data();
    }
}

frmlinks::frmlinks(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmlinks"));
    setWindowTitle(QStringLiteral("Code and Links"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(formFont());

    datPrimaryRS = new Cursor(this);
    datPrimaryRS->setObjectName(QStringLiteral("datPrimaryRS"));
    m_binder = new FieldBinder(datPrimaryRS, this);

    auto *area = new QWidget(this);
    area->installEventFilter(this);
    setCentralWidget(area);
    buildBoxes(area);
    buildStatusGroup(area);
    buildSearchGroup(area);
    buildButtons(area);
    buildMenus();

    connect(datPrimaryRS, &Cursor::aboutToLeave, this, &frmlinks::validate);
    connect(datPrimaryRS, &Cursor::moved, this, &frmlinks::reposition);
    connect(datPrimaryRS, &Cursor::dataError, this, &frmlinks::dataError);

    area->setMinimumSize(twips(7650) / 2, twips(stripHeight + navigatorHeight) * 2);
    resize(twips(7650), twips(6300) + menuBar()->sizeHint().height());
}

frmlinks::~frmlinks() = default;

QLineEdit *frmlinks::lineField(int index) const
{
    return qobject_cast<QLineEdit *>(txtFields[index]);
}

ExactTextEdit *frmlinks::codeField() const
{
    return qobject_cast<ExactTextEdit *>(txtFields[2]);
}

void frmlinks::buildBoxes(QWidget *area)
{
    struct Row
    {
        int index;
        const char *label;
        int y;
        int height;
        int maxLength;
        const char *tip;
    };
    static const Row rows[] = {
        {0, "Link Page:", 60, 285, 150, "Insert URL to page"},
        {1, "Email:", 360, 285, 50, "Insert EMail address to notify"},
        {3, "Name:", 690, 285, 50, "Insert Name of recipient"},
        {2, "Code:", 990, 2145, 0, "Insert Code to search for"},
    };
    for (const Row &row : rows) {
        auto *label = new QLabel(QString::fromLatin1(row.label), area);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setGeometry(twipsRect(120, row.y + 30, 1815, 285));
        QWidget *box = nullptr;
        if (row.maxLength > 0) {
            auto *line = new QLineEdit(area);
            line->setMaxLength(row.maxLength);
            m_binder->bind(line, QString::fromLatin1(fieldNames[row.index]));
            box = line;
        } else {
            auto *code = new ExactTextEdit(area);
            code->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            m_binder->bind(code, QString::fromLatin1(fieldNames[row.index]));
            box = code;
        }
        box->setObjectName(QStringLiteral("txtFields(%1)").arg(row.index));
        box->setToolTip(QString::fromLatin1(row.tip));
        box->setGeometry(twipsRect(2040, row.y, 5490, row.height));
        label->setBuddy(box);
        txtFields[row.index] = box;
    }

    // The caption takes two lines in the label column, left of its box; a check box
    // cannot wrap its own text, so a label beside the box carries it.
    const QString tip = QStringLiteral("Check if you want to use the same for for next record");
    Check1 = new QCheckBox(area);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setToolTip(tip);
    Check1->setAccessibleName(QStringLiteral("Use same code for new record"));
    const int boxWidth = Check1->sizeHint().width();
    Check1->setGeometry(twips(375 + 1545) - boxWidth, twips(1200), boxWidth, twips(375));
    auto *caption = new QLabel(QStringLiteral("Use same code for new record"), area);
    caption->setObjectName(QStringLiteral("Check1Caption"));
    caption->setToolTip(tip);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setGeometry(twips(375), twips(1200), twips(1545) - boxWidth - 2, twips(375));
    caption->installEventFilter(this);
}

void frmlinks::buildStatusGroup(QWidget *area)
{
    Frame1 = new QGroupBox(QStringLiteral("Status:"), area);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(75, 3195, 7485, 885));

    struct Option
    {
        QRadioButton **member;
        const char *name;
        const char *caption;
        int x;
        int width;
    };
    const Option options[] = {
        {&Option1, "Option1", "New link", 90, 1500},
        {&Option2, "Option2", "Checked/Mail sent", 1605, 1755},
        {&Option3, "Option3", "Checked and Cleared links", 3375, 2385},
        {&Option4, "Option4", "Pending links", 5775, 1680},
    };
    // The captions may be wider in this font than in the one the row was made for: a
    // button that needs more room pushes the next one to the right, and when the row
    // then overflows the frame the four share its width by their captions.
    int freeFrom = 0;
    int captionsWidth = 0;
    for (const Option &o : options) {
        auto *button = new QRadioButton(QString::fromLatin1(o.caption), Frame1);
        button->setObjectName(QString::fromLatin1(o.name));
        const int x = qMax(twips(o.x), freeFrom);
        const int width = qMax(twips(o.width), button->sizeHint().width());
        button->setGeometry(x, twips(270), width, twips(255));
        freeFrom = x + width + 2;
        captionsWidth += button->sizeHint().width();
        *o.member = button;
    }
    const int inner = Frame1->width() - 6;
    if (freeFrom > inner) {
        const int gap = qMax(0, (inner - captionsWidth) / 3);
        int x = 3;
        for (QRadioButton *button : {Option1, Option2, Option3, Option4}) {
            button->setGeometry(x, twips(270), button->sizeHint().width(), twips(255));
            x += button->sizeHint().width() + gap;
        }
    }
    Option1->setChecked(true);

    auto *dateLabel = new QLabel(QStringLiteral("Date checked:"), Frame1);
    dateLabel->setGeometry(twipsRect(120, 540, 1215, 255));
    dateLabel->resize(qMax(dateLabel->width(), dateLabel->sizeHint().width()), dateLabel->height());
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setToolTip(QStringLiteral("Information about Date and Time when link was checked"));
    const int dateX = qMax(twips(1365), dateLabel->geometry().right() + 4);
    Text1->setGeometry(dateX, twips(510), twips(1365 + 5610) - dateX, twips(285));
    dateLabel->setBuddy(Text1);
    m_binder->bind(Text1, QStringLiteral("datechecked"));
    setCaptionColor(Frame1, captionBlue);
}

void frmlinks::buildSearchGroup(QWidget *area)
{
    Frame2 = new QGroupBox(QStringLiteral("Search database:"), area);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twipsRect(75, 4125, 7470, 840));

    auto *label3 = new QLabel(QStringLiteral("Search field:"), Frame2);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setGeometry(twipsRect(195, 225, 1500, 195));
    Combo1 = new QComboBox(Frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setToolTip(QStringLiteral("Databasefile to search"));
    Combo1->setGeometry(twipsRect(180, 420, 1395, 315));

    auto *label2 = new QLabel(QStringLiteral("Search for:"), Frame2);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(twipsRect(1785, 225, 1500, 195));
    Text2 = new QLineEdit(Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setToolTip(QStringLiteral("Text to search for"));
    Text2->setGeometry(twipsRect(1770, 420, 4500, 300));
    label2->setBuddy(Text2);

    Command3 = new QPushButton(QStringLiteral("S&earch"), Frame2);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(twipsRect(6450, 390, 800, 300));
    connect(Command3, &QPushButton::clicked, this, &frmlinks::search);
    setCaptionColor(Frame2, QColor(0x00, 0x00, 0x80));

    Label4 = new QLabel(
        QStringLiteral("You must press \"Add New link\" button in order to ADD links to the database!"),
        area);
    Label4->setObjectName(QStringLiteral("Label4"));
    setTextColor(Label4, captionBlue);
    Label4->setGeometry(twipsRect(150, 5010, 7350, 255));
}

void frmlinks::buildButtons(QWidget *area)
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
        const char *tip;
        void (frmlinks::*handler)();
    };
    const Button buttons[] = {
        {&cmdAdd, "cmdAdd", "Add &New link", 60, 1545, "Add new Link to database", &frmlinks::add},
        {&cmdDelete, "cmdDelete", "&Delete", 1695, 800, "Delete Link from Database", &frmlinks::remove},
        {&cmdUpdate, "cmdUpdate", "&Save", 2535, 800, "Save Link to database", &frmlinks::save},
        {&Command1, "Command1", "&Use", 3375, 800, "Use this link to download", &frmlinks::use},
        {&Command2, "Command2", "&Refresh DB", 5580, 1050, "Updates database ", &frmlinks::refresh},
        {&cmdClose, "cmdClose", "&Close", 6765, 800, "Close window", &frmlinks::closeByButton},
    };
    for (const Button &b : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(b.caption), picButtons);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromLatin1(b.tip));
        button->setAutoDefault(false);
        button->setGeometry(twipsRect(b.x, 30, b.width, 300));
        connect(button, &QPushButton::clicked, this, b.handler);
        *b.member = button;
    }

    navigator = editorNavigator(area, datPrimaryRS);
    navigator->setToolTip(QStringLiteral("Move through database records"));
}

void frmlinks::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuImport = file->addAction(QStringLiteral("&Import text file"), this, &frmlinks::importTextFile);
    mnuImport->setObjectName(QStringLiteral("mnuImport"));
    mnuExit = file->addAction(QStringLiteral("&Close"), this, &frmlinks::closeByMenu);
    mnuExit->setObjectName(QStringLiteral("mnuExit"));

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    addClipboardActions(edit, QStringLiteral("&Copy"));
}

// The button strip and the navigator stay at the bottom edge; nothing else moves.
void frmlinks::placeBottomStrip()
{
    QWidget *area = centralWidget();
    const int navigatorTop = area->height() - twips(navigatorHeight);
    navigator->setGeometry(0, navigatorTop, area->width(), twips(navigatorHeight));
    picButtons->setGeometry(0, navigatorTop - twips(stripHeight), area->width(), twips(stripHeight));
}

bool frmlinks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        placeBottomStrip();
    // Clicking the caption of Check1 ticks it, as clicking a check box's text does.
    if (watched->objectName() == QLatin1String("Check1Caption")
        && event->type() == QEvent::MouseButtonRelease)
        Check1->toggle();
    return QMainWindow::eventFilter(watched, event);
}

// --- Navigator events ---------------------------------------------------------------

void frmlinks::load()
{
    centreOnScreen(this);
    CommandScope scope(this);
    bindAndRead(datPrimaryRS, QString::fromLatin1(Queries::allLinks));
    if (datPrimaryRS->atStart() && datPrimaryRS->atEnd()) {
        setNormalPointer();
        return;
    }
    showStatus(datPrimaryRS->field(QStringLiteral("done")));
    Combo1->addItems(PartnerSearch::fieldChoices());
    Combo1->setCurrentIndex(0);
    setCaptionFromCursor();
}

void frmlinks::reposition()
{
    // A new record that was left has been stored (or dropped) like any edited record.
    if (!datPrimaryRS->isAdding())
        m_addingRecord = false;
    setNormalPointer();
    setCaptionFromCursor();
    showStatus(datPrimaryRS->hasCurrent() ? datPrimaryRS->field(QStringLiteral("done")) : QString());
}

void frmlinks::validate()
{
    // The record being left shows its stored status again: only "&Save" writes one.
    showStatus(datPrimaryRS->hasCurrent() && !datPrimaryRS->isAdding()
                   ? datPrimaryRS->field(QStringLiteral("done"))
                   : QString());
    setBusyPointer();
}

void frmlinks::dataError(const QString &message)
{
    if (m_commandDepth > 0) {
        m_lastError = message;
        return;
    }
    notice(this, QStringLiteral("Data error event hit err:") + message);
}

void frmlinks::setCaptionFromCursor()
{
    if (datPrimaryRS->isAdding())
        return; // the new record is not part of the record set yet
    if (datPrimaryRS->hasCurrent()) {
        navigator->setCaption(
            QStringLiteral("Record: %1/%2").arg(datPrimaryRS->position() + 1).arg(datPrimaryRS->count()));
        m_captionShown = true;
    } else if (datPrimaryRS->count() == 0 && m_captionShown) {
        navigator->setCaption(QStringLiteral("Record: 0/0"));
    }
}

namespace {

// The status group, in the order a record's done code is compared with the codes.
struct StatusChoice
{
    QRadioButton *frmlinks::*button;
    const char *code;
};
const StatusChoice statusChoices[] = {
    {&frmlinks::Option1, "N"},
    {&frmlinks::Option2, "CM"},
    {&frmlinks::Option3, "CC"},
    {&frmlinks::Option4, "P"},
};

}

// Compared exactly: "n", "Cm" or "CC " are no codes and show as New link.
QString frmlinks::statusShownFor(const QString &done)
{
    for (const StatusChoice &choice : statusChoices)
        if (done == QLatin1String(choice.code))
            return done;
    return QStringLiteral("N");
}

void frmlinks::showStatus(const QString &done)
{
    const QString code = statusShownFor(done);
    for (const StatusChoice &choice : statusChoices)
        if (code == QLatin1String(choice.code))
            (this->*choice.button)->setChecked(true);
}

// "P" when none of the first three is chosen.
QString frmlinks::statusCode() const
{
    for (const StatusChoice &choice : statusChoices)
        if ((this->*choice.button)->isChecked())
            return QString::fromLatin1(choice.code);
    return QStringLiteral("P");
}

// --- Commands -----------------------------------------------------------------------

void frmlinks::add()
{
    CommandScope scope(this);
    const QString code = Check1->isChecked() ? codeField()->exactText() : QString();
    // Stores the edited boxes of the record being left.
    if (!datPrimaryRS->addNew())
        setNormalPointer(); // no reposition follows a start that failed
    txtFields[0]->setFocus();
    // Shown, not typed: a new record left without any typing stores nothing.
    codeField()->setExactText(code);
    Option1->setChecked(true);
    m_addingRecord = true;
}

void frmlinks::save()
{
    for (int index : {0, 1, 2, 3}) {
        const QString text = index == 2 ? codeField()->exactText() : lineField(index)->text();
        if (text.isEmpty()) {
            notice(this, QStringLiteral("No box can be left blank!"));
            return;
        }
    }
    CommandScope scope(this);
    const bool adding = m_addingRecord && datPrimaryRS->isAdding();
    m_addingRecord = false;
    if (!m_binder->storeWith({{QStringLiteral("done"), statusCode()}})) {
        // The boxes keep what the user typed; a new record is still being added.
        m_addingRecord = adding && datPrimaryRS->isAdding();
        notice(this, m_lastError, QMessageBox::Warning);
        return;
    }
    datPrimaryRS->moveToRow(datPrimaryRS->lastModified());
}

void frmlinks::remove()
{
    if (!confirm(this, QStringLiteral("Are you sure you want to delete this record?"),
                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel))
        return;
    CommandScope scope(this);
    // The edits belong to the record that goes; they never reach the next one.
    m_binder->discardEdits();
    if (datPrimaryRS->isAdding()) {
        // A new record not yet stored: dropping it deletes nothing from the table.
        datPrimaryRS->cancelUpdate();
        m_addingRecord = false;
        m_binder->refresh();
        reposition();
        return;
    }
    datPrimaryRS->remove();
    if (datPrimaryRS->atEnd() && datPrimaryRS->count() > 0)
        datPrimaryRS->moveLast();
    if (datPrimaryRS->count() == 0)
        return;
    setNormalPointer();
}

// The text handed over for a box: what it shows, or the full stored value where the
// box shows a value cut to its length limit.
QString frmlinks::handedOverText(int index, const QString &field) const
{
    if (index == 2)
        return codeField()->exactText();
    QLineEdit *box = lineField(index);
    if (box->isModified() || !datPrimaryRS->hasCurrent() || datPrimaryRS->isAdding())
        return box->text();
    return datPrimaryRS->field(field);
}

void frmlinks::use()
{
    const PartnerTexts texts{
        handedOverText(0, QStringLiteral("page")), handedOverText(1, QStringLiteral("email")),
        handedOverText(3, QStringLiteral("name")), handedOverText(2, QStringLiteral("code"))};
    qint64 row = -1;
    {
        CommandScope scope(this);
        const bool wasAdding = datPrimaryRS->isAdding();
        const bool typed = m_binder->hasEdits();
        // The close would store the edits anyway; storing them first tells which row
        // the main window must stand on, a new partner's included.
        const bool stored = m_binder->storeEdits();
        if (!wasAdding)
            row = datPrimaryRS->currentRowId();
        else if (typed && stored)
            row = datPrimaryRS->lastModified();
        m_addingRecord = false;
        if (!stored)
            notice(this, m_lastError, QMessageBox::Warning);
    }
    if (s_host)
        s_host->usePartner(row, texts);
    close();
}

void frmlinks::closeByButton()
{
    setNormalPointer();
    if (runState().editFromMainWindow != 1) {
        // The main window re-reads after the edits are stored, so it shows them.
        m_binder->storeEdits();
        if (s_host)
            s_host->requeryPartners();
    }
    close();
}

void frmlinks::closeByMenu()
{
    setNormalPointer();
    close();
}

void frmlinks::closeEvent(QCloseEvent *event)
{
    if (!m_discarded)
        m_binder->storeEdits();
    m_addingRecord = false;
    setNormalPointer();
    event->accept();
}

void frmlinks::showModally()
{
    if (isVisible())
        hide();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    loop.exec(QEventLoop::DialogExec);
}

// --- Search and refresh -------------------------------------------------------------

void frmlinks::search()
{
    CommandScope scope(this);
    const QString path = runState().databasePath;
    datPrimaryRS->setDatabase(path);
    if (Combo1->currentText().isEmpty())
        Combo1->setEditText(QStringLiteral("Link"));
    const QSqlDatabase db = LinkDatabase::connection(path);
    if (!db.isOpen()) {
        notice(this, LinkDatabase::openError(path), QMessageBox::Warning);
        return;
    }
    QStringList columns;
    const QSqlRecord record = db.record(QStringLiteral("links"));
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    const QString column = PartnerSearch::column(Combo1->currentText(), columns);
    if (column.isEmpty()) {
        notice(this, PartnerSearch::unknownFieldMessage(Combo1->currentText()), QMessageBox::Warning);
        return;
    }
    datPrimaryRS->setQuery(PartnerSearch::query(column), PartnerSearch::values(Text2->text()));
    if (!datPrimaryRS->reread())
        notice(this, m_lastError, QMessageBox::Warning);
}

void frmlinks::refresh()
{
    CommandScope scope(this);
    if (!bindAndRead(datPrimaryRS, QString::fromLatin1(Queries::allLinks)))
        notice(this, m_lastError, QMessageBox::Warning);
}

// --- Import -------------------------------------------------------------------------

namespace {

// Imported rows are stored in transactions of many rows, each committed before the next
// begins and on every way out, so that a row once stored stays stored.
class ImportTransaction
{
public:
    explicit ImportTransaction(const QString &path)
        : m_db(LinkDatabase::connection(path))
    {
        begin();
    }
    ~ImportTransaction() { commit(); }
    ImportTransaction(const ImportTransaction &) = delete;
    ImportTransaction &operator=(const ImportTransaction &) = delete;

    void rowStored()
    {
        if (++m_rows >= importBatchRows) {
            commit();
            begin();
        }
    }

private:
    void begin()
    {
        m_rows = 0;
        m_open = m_db.isOpen() && m_db.transaction();
    }
    void commit()
    {
        if (m_open && !m_db.commit())
            m_db.rollback();
        m_open = false;
    }

    QSqlDatabase m_db;
    int m_rows = 0;
    bool m_open = false;
};

}

void frmlinks::importTextFile()
{
    const QString path
        = dialogs().openFileName(this, QStringLiteral("open text file..."), QStringLiteral("*.txt"),
                                 QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty())
        return;
    ImportFileReader reader(path);
    if (!reader.isOpen())
        return;

    CommandScope scope(this);
    const qint64 startRow = datPrimaryRS->currentRowId();
    bool started = false;
    bool complete = false;
    qint64 lastStored = -1;
    {
        // The edits of the record the import starts on are stored as a move stores them;
        // the window then follows the import only at its end, not at each new record.
        m_binder->storeEdits();
        const QSignalBlocker quietCursor(datPrimaryRS);
        ImportTransaction transaction(datPrimaryRS->database());
        while (true) {
            if (reader.atEnd()) {
                complete = true;
                break;
            }
            QString page, email;
            if (!reader.readLine(page) || !reader.readLine(email))
                break;
            started = true;
            if (!datPrimaryRS->addNew() || !datPrimaryRS->setField(QStringLiteral("Page"), page)
                || !datPrimaryRS->setField(QStringLiteral("Email"), email) || !datPrimaryRS->update())
                break;
            lastStored = datPrimaryRS->lastModified();
            transaction.rowStored();
        }
    }
    if (started) {
        // Show the last partner imported, or the record the import started on.
        datPrimaryRS->cancelUpdate();
        m_addingRecord = false;
        if (!datPrimaryRS->moveToRow(lastStored >= 0 ? lastStored : startRow)) {
            m_binder->refresh();
            reposition();
        }
    }
    if (complete)
        notice(this, QStringLiteral("Ready importing links!"), QMessageBox::Information);
}
