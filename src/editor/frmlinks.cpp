#include "editor/frmlinks.h"

#include "base/runstate.h"
#include "fetch/codematch.h"
#include "store/cursor.h"
#include "store/linkdatabase.h"
#include "store/mailevents.h"
#include "store/openlinkdatabase.h"
#include "ui/buttonstrip.h"
#include "ui/dialogseam.h"
#include "ui/exacttextedit.h"
#include "ui/fieldbinder.h"
#include "ui/formbuilder.h"
#include "ui/recordnavigator.h"
#include "ui/twips.h"
#include "ui/windowtools.h"
#include "editor/importfile.h"
#include "editor/importprogress.h"
#include "editor/partnerimport.h"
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

namespace {

constexpr int windowWidth = 7650; // twips
constexpr int windowHeight = 6300;
constexpr int stripHeight = 360;
constexpr int navigatorHeight = 345;

using K = ControlKind;

// Above the button strip, in tab order; the labels of the boxes stand in a column left
// of them, right-aligned.
// clang-format off
constexpr ControlSpec controls[] = {
    {K::BoxLabel, nullptr, nullptr, "Link Page:", 120, 90, 1815, 285},
    {K::TextBox, "txtFields(0)", nullptr, nullptr, 2040, 60, 5490, 285, "Insert URL to page"},
    {K::BoxLabel, nullptr, nullptr, "Email:", 120, 390, 1815, 285},
    {K::TextBox, "txtFields(1)", nullptr, nullptr, 2040, 360, 5490, 285, "Insert EMail address to notify"},
    {K::BoxLabel, nullptr, nullptr, "Name:", 120, 720, 1815, 285},
    {K::TextBox, "txtFields(3)", nullptr, nullptr, 2040, 690, 5490, 285, "Insert Name of recipient"},
    {K::BoxLabel, nullptr, nullptr, "Code:", 120, 1020, 1815, 285},
    {K::ExactTextBox, "txtFields(2)", nullptr, nullptr, 2040, 990, 5490, 2145, "Insert Code to search for"},
    {K::CheckBox, "Check1", nullptr, nullptr, 375, 1200, 1545, 375, "Check if you want to use the same for for next record"},
    {K::Label, "Check1Caption", nullptr, "Use same code for new record", 375, 1200, 1545, 375, "Check if you want to use the same for for next record"},

    {K::Frame, "Frame1", nullptr, "Status:", 75, 3195, 7485, 885},
    {K::OptionButton, "Option1", "Frame1", "New link", 90, 270, 1500, 255},
    {K::OptionButton, "Option2", "Frame1", "Checked/Mail sent", 1605, 270, 1755, 255},
    {K::OptionButton, "Option3", "Frame1", "Checked and Cleared links", 3375, 270, 2385, 255},
    {K::OptionButton, "Option4", "Frame1", "Pending links", 5775, 270, 1680, 255},
    {K::Caption, "dateLabel", "Frame1", "Date checked:", 120, 540, 1215, 255},
    {K::TextBox, "Text1", "Frame1", nullptr, 1365, 510, 5610, 285, "Information about Date and Time when link was checked"},

    {K::Frame, "Frame2", nullptr, "Search database:", 75, 4125, 7470, 840},
    {K::Label, "Label3", "Frame2", "Search field:", 195, 225, 1500, 195},
    {K::ComboBox, "Combo1", "Frame2", nullptr, 180, 420, 1395, 315, "Databasefile to search"},
    {K::Caption, "Label2", "Frame2", "Search for:", 1785, 225, 1500, 195},
    {K::TextBox, "Text2", "Frame2", nullptr, 1770, 420, 4500, 300, "Text to search for"},
    {K::Button, "Command3", "Frame2", "S&earch", 6450, 390, 800, 300},

    {K::Label, "Label4", nullptr, "You must press \"Add New link\" button in order to ADD links to the database!", 150, 5010, 7350, 255},
    {K::Label, "lblMailEvent", nullptr, nullptr, 150, 5310, 7350, 255},
};
// clang-format on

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
    setCentralWidget(area);
    buildControls(area, controls);
    findControls();
    bindBoxes();
    fitCheck1();
    fitStatusRow();
    fitDateBox();
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    setCaptionColor(Frame1, captionBlue);
    setCaptionColor(Frame2, darkBlue);
    setTextColor(Label4, captionBlue);
    setTextColor(lblMailEvent, statusRed);
    buildButtons(area);
    buildMenus();

    connect(datPrimaryRS, &Cursor::aboutToLeave, this, &frmlinks::validate);
    connect(datPrimaryRS, &Cursor::moved, this, &frmlinks::reposition);
    connect(datPrimaryRS, &Cursor::dataError, this, &frmlinks::dataError);
    connect(Command3, &QPushButton::clicked, this, &frmlinks::search);

    area->setMinimumSize(twips(windowWidth) / 2, twips(stripHeight + navigatorHeight) * 2);
    resize(twips(windowWidth), twips(windowHeight) + menuBar()->sizeHint().height());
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

void frmlinks::findControls()
{
    const QWidget *area = centralWidget();
    for (int i = 0; i < 4; ++i)
        txtFields[i] = control<QWidget>(area, qPrintable(QStringLiteral("txtFields(%1)").arg(i)));
    Check1 = control<QCheckBox>(area, "Check1");
    Frame1 = control<QGroupBox>(area, "Frame1");
    Option1 = control<QRadioButton>(area, "Option1");
    Option2 = control<QRadioButton>(area, "Option2");
    Option3 = control<QRadioButton>(area, "Option3");
    Option4 = control<QRadioButton>(area, "Option4");
    Text1 = control<QLineEdit>(area, "Text1");
    Frame2 = control<QGroupBox>(area, "Frame2");
    Combo1 = control<QComboBox>(area, "Combo1");
    Text2 = control<QLineEdit>(area, "Text2");
    Command3 = control<QPushButton>(area, "Command3");
    Label4 = control<QLabel>(area, "Label4");
    lblMailEvent = control<QLabel>(area, "lblMailEvent");
}

// Each box shows and stores its column; the one-line boxes cut what they show to the
// column's length limit.
void frmlinks::bindBoxes()
{
    struct Box
    {
        int index;
        const char *column;
        int maxLength;
    };
    const Box boxes[] = {{0, "page", 150}, {1, "email", 50}, {3, "name", 50}};
    for (const Box &box : boxes) {
        lineField(box.index)->setMaxLength(box.maxLength);
        m_binder->bind(lineField(box.index), QString::fromLatin1(box.column));
    }
    codeField()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    codeField()->setPlaceholderText(QString::fromLatin1(noCodeText));
    m_binder->bind(codeField(), QStringLiteral("code"));
    m_binder->bind(Text1, QStringLiteral("datechecked"));
    // The labels of the boxes stand level with the first line of their box.
    for (QLabel *label : centralWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (label->buddy())
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
}

// The caption of Check1 takes two lines in the label column, left of its box: a check
// box cannot wrap its own text, so the label Check1Caption beside the box carries it.
void frmlinks::fitCheck1()
{
    auto *caption = control<QLabel>(centralWidget(), "Check1Caption");
    Check1->setAccessibleName(caption->text());
    const QRect place = Check1->geometry();
    const int boxWidth = Check1->sizeHint().width();
    Check1->setGeometry(place.right() + 1 - boxWidth, place.y(), boxWidth, place.height());
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->resize(place.width() - boxWidth - 2, place.height());
    caption->installEventFilter(this);
}

// The captions of the status options may be wider in this font than in the one the
// row was made for: a button that needs more room pushes the next one to the right,
// and when the row then overflows the frame the four share its width by their captions.
void frmlinks::fitStatusRow()
{
    const QList<QRadioButton *> options{Option1, Option2, Option3, Option4};
    int freeFrom = 0;
    int captionsWidth = 0;
    for (QRadioButton *button : options) {
        const int x = qMax(button->x(), freeFrom);
        const int width = qMax(button->width(), button->sizeHint().width());
        button->setGeometry(x, button->y(), width, button->height());
        freeFrom = x + width + 2;
        captionsWidth += button->sizeHint().width();
    }
    const int inner = Frame1->width() - 6;
    if (freeFrom > inner) {
        const int gap = qMax(0, (inner - captionsWidth) / 3);
        int x = 3;
        for (QRadioButton *button : options) {
            button->setGeometry(x, button->y(), button->sizeHint().width(), button->height());
            x += button->sizeHint().width() + gap;
        }
    }
    Option1->setChecked(true);
}

// "Date checked:" takes the room its caption needs; the date box begins after it and
// ends where it was drawn to end.
void frmlinks::fitDateBox()
{
    auto *dateLabel = control<QLabel>(Frame1, "dateLabel");
    dateLabel->resize(qMax(dateLabel->width(), dateLabel->sizeHint().width()), dateLabel->height());
    const int right = Text1->geometry().right() + 1;
    const int left = qMax(Text1->x(), dateLabel->geometry().right() + 4);
    Text1->setGeometry(left, Text1->y(), right - left, Text1->height());
}

void frmlinks::buildButtons(QWidget *area)
{
    using F = frmlinks;
    const StripButton<frmlinks> buttons[] = {
        {&F::cmdAdd, "cmdAdd", "Add &New link", 60, 1545, &F::add, "Add new Link to database"},
        {&F::cmdDelete, "cmdDelete", "&Delete", 1695, 800, &F::remove, "Delete Link from Database"},
        {&F::cmdUpdate, "cmdUpdate", "&Save", 2535, 800, &F::save, "Save Link to database"},
        {&F::Command1, "Command1", "&Use", 3375, 800, &F::use, "Use this link to download"},
        {&F::Command2, "Command2", "&Refresh DB", 5580, 1050, &F::refresh, "Updates database "},
        {&F::cmdClose, "cmdClose", "&Close", 6765, 800, &F::closeByButton, "Close window"},
    };
    picButtons = buildButtonStrip<frmlinks>(this, area, buttons, 30);
    navigator = editorNavigator(area, datPrimaryRS);
    navigator->setToolTip(QStringLiteral("Move through database records"));
    // Resizing the window moves the strip and the navigator along the bottom edge, and
    // nothing else.
    keepAtBottom(area, picButtons, stripHeight, navigator, navigatorHeight);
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

bool frmlinks::eventFilter(QObject *watched, QEvent *event)
{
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
    showMailEvent();
}

void frmlinks::reposition()
{
    // A new record that was left has been stored (or dropped) like any edited record.
    if (!datPrimaryRS->isAdding())
        m_addingRecord = false;
    setNormalPointer();
    setCaptionFromCursor();
    showStatus(datPrimaryRS->hasCurrent() ? datPrimaryRS->field(QStringLiteral("done")) : QString());
    showMailEvent();
}

// The latest the mail reader learnt of the partner: a bounced notification or a reply.
void frmlinks::showMailEvent()
{
    const std::optional<MailEvents::Event> event = datPrimaryRS->hasCurrent() && !datPrimaryRS->isAdding()
        ? MailEvents::latestFor(runState().databasePath, datPrimaryRS->currentRowId())
        : std::nullopt;
    if (!event) {
        lblMailEvent->clear();
        return;
    }
    const QString what = event->kind == QLatin1String(MailEvents::bounce)
        ? QStringLiteral("Notification bounced")
        : QStringLiteral("Partner replied");
    lblMailEvent->setText(QStringLiteral("%1: %2").arg(
        what, event->receivedAt.toLocalTime().toString(QStringLiteral("MM-dd-yyyy HH:mm"))));
    lblMailEvent->setToolTip(event->email);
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
        navigator->setCaption(recordCaption(datPrimaryRS->position() + 1, datPrimaryRS->count()));
        m_captionShown = true;
    } else if (datPrimaryRS->count() == 0 && m_captionShown) {
        navigator->setCaption(recordCaption(0, 0));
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
    // What was typed while no record was current has no record to go to but the new
    // one: it stays in its boxes there.
    QList<QPair<QWidget *, QString>> typed;
    if (!datPrimaryRS->hasCurrent() && !datPrimaryRS->isAdding()) {
        typed = m_binder->edits();
        m_binder->discardEdits();
    }
    // Stores the edited boxes of the record being left.
    if (!datPrimaryRS->addNew())
        setNormalPointer(); // no reposition follows a start that failed
    txtFields[0]->setFocus();
    // Shown, not typed: a new record left without any typing stores nothing.
    codeField()->setExactText(code);
    for (const auto &[box, text] : typed)
        m_binder->fill(box, text);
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
    bringForward(this);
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
    if (!LinkDatabase::connection(path).isOpen()) {
        notice(this, LinkDatabase::openError(path), QMessageBox::Warning);
        return;
    }
    const QString column
        = PartnerSearch::column(Combo1->currentText(), LinkDatabase::columns(path, QStringLiteral("links")));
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
    // The edits of the record the import starts on are stored as a move stores them;
    // the window then follows the import only at its end, not at each new record.
    m_binder->storeEdits();
    ImportProgress progress(this);
    const ImportResult result
        = importPartners(*datPrimaryRS, reader, [&progress](qsizetype lines, qsizetype at, qsizetype size) {
              return progress.tell(lines, at, size);
          });
    if (result.started) {
        // Show the first partner imported, whose code is still to be filled in, or the
        // record the import started on.
        m_addingRecord = false;
        if (!datPrimaryRS->moveToRow(result.firstStored >= 0 ? result.firstStored : startRow)) {
            m_binder->refresh();
            reposition();
        }
    }
    if (result.complete)
        notice(this, QStringLiteral("Ready importing links!"), QMessageBox::Information);
}
