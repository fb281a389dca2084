/*
 * Runs the robot window, which turns its boxes into a crawl request and lists the matching pages
 * as the crawler reports them. Start goes through readRequest to the crawler, whose signals come
 * back to pageAdded, showCounts and crawlFinished. Rows and pages are tied together by m_listed,
 * which must grow and be emptied along with lstPages. m_partner decides the mode: when set, the
 * crawl looks for that partner's code instead of the typed search, and a page found can be written
 * back to the partner. The window exists at most once and is deleted when closed.
 */
#include "robot/webrobot.h"

#include "base/runstate.h"
#include "fetch/browseraddress.h"
#include "fetch/codematch.h"
#include "store/partnerpage.h"
#include "ui/dialogseam.h"
#include "ui/formbuilder.h"
#include "ui/twips.h"
#include "ui/windowtools.h"
#include "robot/pagelinks.h"
#include "robot/robotaddress.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

// A QPointer turns null by itself when the window is deleted on closing, so the next showRobot
// builds a new one instead of using a dead pointer.
QPointer<WebRobot> WebRobot::s_instance;

namespace {

using K = ControlKind;

// clang-format off
constexpr ControlSpec controls[] = {
    {K::BoxLabel, "Label1", nullptr, "Start &address:", 120, 135, 1290, 255},
    {K::TextBox, "txtStart", nullptr, nullptr, 1500, 120, 7980, 285, "The page the robot starts at"},
    {K::BoxLabel, "Label2", nullptr, "&Search for:", 120, 495, 1290, 255},
    {K::TextBox, "txtSearch", nullptr, nullptr, 1500, 480, 7980, 285, "Words and \"phrases\" with AND, OR, NOT and parentheses; empty: every page"},
    {K::BoxLabel, "Label3", nullptr, "&Depth:", 120, 870, 1290, 255},
    {K::DropDownList, "cboDepth", nullptr, nullptr, 1500, 840, 900, 315, "How many links away from the start page the robot goes"},
    {K::BoxLabel, "Label4", nullptr, "Page &limit:", 2520, 870, 1080, 255},
    {K::TextBox, "txtLimit", nullptr, nullptr, 3690, 855, 900, 285, "The most pages the robot asks for"},
    {K::CheckBox, "chkSameHost", nullptr, "Same &host only", 4800, 870, 1800, 255, "Follow no link to another host"},
    {K::Button, "cmdStart", nullptr, "S&tart", 6780, 825, 1260, 345},
    {K::Button, "cmdStop", nullptr, "St&op", 8220, 825, 1260, 345},
    {K::Label, "lblPartner", nullptr, nullptr, 120, 1290, 9360, 255},
    {K::ProgressBar, "ProgressBar1", nullptr, nullptr, 120, 1590, 9360, 240},
    {K::Label, "lblStatus", nullptr, nullptr, 120, 1890, 9360, 255},
    {K::ListView, "lstPages", nullptr, "Address|Title|Depth|Status", 120, 2220, 9360, 3540},
    {K::Label, "lblCounts", nullptr, nullptr, 120, 5925, 4980, 255},
    {K::Button, "cmdShowLinks", nullptr, "Show &links", 5220, 5880, 1380, 345, "The links of the page chosen"},
    {K::Button, "cmdUsePage", nullptr, "&Use this page", 6720, 5880, 1500, 345, "Put the page chosen into the partner as its page"},
    {K::Button, "cmdClose", nullptr, "&Close", 8340, 5880, 1140, 345},
};
// clang-format on

constexpr int clientWidth = 9600;
// With clientWidth this is the size the places in controls are drawn for, in twips; resizeEvent
// measures growth from it.
constexpr int clientHeight = 6345;
// Must equal the top of lstPages in controls: resizeEvent moves down whatever has a greater top.
constexpr int listTop = 2220;
// Used as an index into cboDepth, which works because each entry's index is its depth.
constexpr int defaultDepth = 2;
constexpr int maxDepth = 10;
constexpr int defaultPageLimit = 500;
constexpr int maxPageLimit = 100000;
// What the partner editor's page box holds.
constexpr int maxPageLength = 150;

// Same order as the headings "Address|Title|Depth|Status" of lstPages in controls.
enum Column { AddressColumn, TitleColumn, DepthColumn, StatusColumn };

} // namespace

// The owner and host count only when the window is made; while it exists, later calls keep the
// first ones.
WebRobot *WebRobot::showRobot(QWidget *owner, RobotHost *host)
{
    if (!s_instance)
        s_instance = new WebRobot(owner, host);
    // A finished crawl's list is thrown away here, while a running crawl keeps its boxes and rows.
    if (!s_instance->m_crawler->isRunning())
        s_instance->reset();
    bringForward(s_instance);
    return s_instance;
}

// Returns null when there is nothing to look for. A window returned does not prove that this
// partner's crawl began: an earlier crawl may still be running, or cmdStartClicked may have been
// refused.
WebRobot *WebRobot::findMovedLink(QWidget *owner, RobotHost *host, const RobotPartner &partner)
{
    // Comes before the checks of the partner, because a running crawl must keep its own request
    // and m_partner.
    if (s_instance && s_instance->m_crawler->isRunning()) {
        bringForward(s_instance);
        notice(s_instance, QStringLiteral("The robot is still crawling. Stop it first."),
               QMessageBox::Information);
        return s_instance;
    }
    // A negative row stands for no partner.
    if (partner.row < 0) {
        notice(owner, QStringLiteral("There is no partner to look for."), QMessageBox::Information);
        return nullptr;
    }
    const BrowserAddress page = browserAddress(partner.page);
    if (!page.url.isValid()) {
        notice(owner, QStringLiteral("The partner's page address is no web address: %1").arg(partner.page),
               QMessageBox::Warning);
        return nullptr;
    }
    if (trimBlanks(partner.code).isEmpty()) {
        notice(owner, QStringLiteral("The partner has no code to look for."), QMessageBox::Information);
        return nullptr;
    }
    // The checks above ensure no crawl is running, so showRobot empties the window. The partner
    // and the boxes must therefore be set after it; the page limit stays at the default of 500.
    WebRobot *robot = showRobot(owner, host);
    robot->setPartner(partner);
    robot->txtStart->setText(siteRoot(page.url).toString());
    robot->cboDepth->setCurrentIndex(defaultDepth);
    robot->chkSameHost->setChecked(true);
    // Reads the request back from the boxes just filled, so it has to come last.
    robot->cmdStartClicked();
    return robot;
}

WebRobot *WebRobot::instance()
{
    return s_instance;
}

// The order matters: the controls must exist before findControls looks them up, and the crawler
// before connectControls and reset, since both the connections and updateButtons use it.
WebRobot::WebRobot(QWidget *owner, RobotHost *host)
    : QDialog(owner, Qt::Window)
    , m_host(host)
{
    setObjectName(QStringLiteral("WebRobot"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Web Robot"));
    setFont(formFont());
    buildControls(this, controls);
    findControls();
    m_crawler = new Crawler(this);
    connectControls();
    resize(twipsSize(clientWidth, clientHeight));
    // The design size is also the smallest, so the window can only grow from it and the controls
    // never have to be squeezed.
    setMinimumSize(size());
    reset();
}

WebRobot::~WebRobot() = default;

void WebRobot::findControls()
{
    txtStart = control<QLineEdit>(this, "txtStart");
    txtSearch = control<QLineEdit>(this, "txtSearch");
    cboDepth = control<QComboBox>(this, "cboDepth");
    txtLimit = control<QLineEdit>(this, "txtLimit");
    chkSameHost = control<QCheckBox>(this, "chkSameHost");
    cmdStart = control<QPushButton>(this, "cmdStart");
    cmdStop = control<QPushButton>(this, "cmdStop");
    lblPartner = control<QLabel>(this, "lblPartner");
    ProgressBar1 = control<QProgressBar>(this, "ProgressBar1");
    lblStatus = control<QLabel>(this, "lblStatus");
    lstPages = control<QTreeWidget>(this, "lstPages");
    lblCounts = control<QLabel>(this, "lblCounts");
    cmdShowLinks = control<QPushButton>(this, "cmdShowLinks");
    cmdUsePage = control<QPushButton>(this, "cmdUsePage");
    cmdClose = control<QPushButton>(this, "cmdClose");
    // Entries run from 0 to 10 without a gap, so readRequest can take the index as the depth.
    for (int depth = 0; depth <= maxDepth; ++depth)
        cboDepth->addItem(QString::number(depth));
    // The validator keeps letters out but still lets the box be empty; readRequest deals with
    // that.
    txtLimit->setValidator(new QIntValidator(1, maxPageLimit, txtLimit));
    lstPages->setAccessibleName(QStringLiteral("Pages that match"));
    lstPages->header()->resizeSection(AddressColumn, twips(4200));
    lstPages->header()->resizeSection(TitleColumn, twips(3000));
    lstPages->header()->resizeSection(DepthColumn, twips(750));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Pages done"));
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmdStart->setDefault(true);
}

void WebRobot::connectControls()
{
    connect(cmdStart, &QPushButton::clicked, this, &WebRobot::cmdStartClicked);
    connect(cmdStop, &QPushButton::clicked, this, &WebRobot::cmdStopClicked);
    connect(cmdShowLinks, &QPushButton::clicked, this, &WebRobot::cmdShowLinksClicked);
    connect(cmdUsePage, &QPushButton::clicked, this, &WebRobot::cmdUsePageClicked);
    connect(cmdClose, &QPushButton::clicked, this, &WebRobot::close);
    // A double-click first makes its row the current one, so the slot can ask selectedPage and
    // ignore the item passed by the signal.
    connect(lstPages, &QTreeWidget::itemDoubleClicked, this, &WebRobot::cmdShowLinksClicked);
    connect(lstPages, &QTreeWidget::currentItemChanged, this, &WebRobot::updateButtons);
    connect(m_crawler, &Crawler::pageAdded, this, &WebRobot::pageAdded);
    connect(m_crawler, &Crawler::countsChanged, this, &WebRobot::showCounts);
    connect(m_crawler, &Crawler::finished, this, &WebRobot::crawlFinished);
    // The status line shows a notice only until the next text replaces it, so each is also kept
    // for crawlFinished to show together.
    connect(m_crawler, &Crawler::notice, this, [this](const QString &text) {
        m_notices << text;
        lblStatus->setText(text);
    });
}

// The window as "Web robot..." opens it: empty, for no partner.
void WebRobot::reset()
{
    txtStart->clear();
    txtSearch->clear();
    cboDepth->setCurrentIndex(defaultDepth);
    txtLimit->setText(QString::number(defaultPageLimit));
    chkSameHost->setChecked(true);
    // Gives the search box back to the user if the last crawl was for a partner.
    setPartner(std::nullopt);
    lstPages->clear();
    m_listed.clear();
    lblStatus->clear();
    lblCounts->clear();
    ProgressBar1->setValue(0);
    updateButtons();
}

// Switches between the two modes. With a partner the search box is emptied and disabled, because
// readRequest then takes the code and never parses the box.
void WebRobot::setPartner(const std::optional<RobotPartner> &partner)
{
    m_partner = partner;
    txtSearch->setEnabled(!partner);
    if (partner) {
        txtSearch->clear();
        txtSearch->setPlaceholderText(QStringLiteral("The partner's code"));
        lblPartner->setText(
            QStringLiteral("Looking for the code of the partner whose page is %1").arg(partner->page));
    } else {
        txtSearch->setPlaceholderText(QString());
        lblPartner->clear();
    }
}

// Fills the request from the boxes. On false the user has already been told and the focus is in
// the box to correct, so the caller just returns.
bool WebRobot::readRequest(CrawlRequest *request)
{
    const BrowserAddress start = browserAddress(txtStart->text());
    if (!start.url.isValid()) {
        notice(this, QStringLiteral("The robot starts only at an http or https address."),
               QMessageBox::Warning);
        txtStart->setFocus();
        return false;
    }
    request->start = start.url;
    request->depth = cboDepth->currentIndex();
    request->sameHostOnly = chkSameHost->isChecked();
    bool ok = false;
    request->pageLimit = txtLimit->text().toInt(&ok);
    // An empty limit box is no error: the default is used and written into the box, so the user
    // sees the limit that applies.
    if (!ok) {
        request->pageLimit = defaultPageLimit;
        txtLimit->setText(QString::number(defaultPageLimit));
    }
    // The partner's code replaces the search, so the expression stays empty and nothing is parsed.
    if (m_partner) {
        request->code = m_partner->code;
        return true;
    }
    SearchExpression::Error error;
    if (!SearchExpression::parse(txtSearch->text(), &request->expression, &error)) {
        notice(this, QStringLiteral("The search cannot be read: %1").arg(error.message),
               QMessageBox::Warning);
        txtSearch->setFocus();
        // Columns count from 1 and cursor positions from 0: an error in column 5 puts the cursor
        // at 4, just before the fifth character.
        txtSearch->setCursorPosition(error.column - 1);
        return false;
    }
    return true;
}

void WebRobot::cmdStartClicked()
{
    CrawlRequest request;
    if (!readRequest(&request))
        return;
    // The old rows hold indexes into the crawler's earlier pages, so they go before the new crawl
    // begins. If the start then fails, the list stays empty.
    lstPages->clear();
    m_listed.clear();
    m_notices.clear();
    QString problem;
    if (!m_crawler->start(request, &problem)) {
        notice(this, problem, QMessageBox::Warning);
        return;
    }
    lblStatus->setText(
        QStringLiteral("Crawling from %1...").arg(normalisedAddress(request.start).toString()));
    // The limit is the first guess at the amount of work; showCounts lowers it once the waiting
    // pages are known.
    ProgressBar1->setMaximum(request.pageLimit);
    ProgressBar1->setValue(0);
    updateButtons();
}

void WebRobot::cmdStopClicked()
{
    m_crawler->stop();
}

// Every page reported appears in the status line, with its problem if it has one, but only a
// matching page gets a row.
void WebRobot::pageAdded(int index)
{
    const CrawledPage &page = m_crawler->pages().at(index);
    lblStatus->setText(page.problem.isEmpty()
                           ? page.address.toString()
                           : QStringLiteral("%1: %2").arg(page.address.toString(), page.problem));
    if (!page.matched)
        return;
    auto *row = new QTreeWidgetItem(lstPages);
    row->setText(AddressColumn, page.address.toString());
    row->setText(TitleColumn, page.title);
    row->setText(DepthColumn, QString::number(page.depth));
    // A status of 0 means there is no HTTP status to show, so the cell stays blank.
    row->setText(StatusColumn, page.httpStatus ? QString::number(page.httpStatus) : QString());
    row->setToolTip(AddressColumn, page.address.toString());
    // Must come before setCurrentItem, which triggers updateButtons: without its entry here the
    // new row would count as no page and the buttons would stay disabled.
    m_listed.append(index);
    if (!lstPages->currentItem())
        lstPages->setCurrentItem(row);
}

void WebRobot::showCounts()
{
    const Crawler::Counts counts = m_crawler->counts();
    lblCounts->setText(QStringLiteral("Visited: %1   Skipped by robots.txt: %2   Failed: %3   Matching: %4")
                           .arg(counts.visited)
                           .arg(counts.skipped)
                           .arg(counts.failed)
                           .arg(counts.matched));
    // Pages skipped by robots.txt do not count as done.
    const int done = counts.visited + counts.failed;
    // During a crawl the maximum can only come down: from 500, with 3 done and 4 waiting, it
    // becomes 8. It is kept at 1 or more because Qt draws a range of 0 to 0 as a busy bar.
    if (m_crawler->isRunning())
        ProgressBar1->setMaximum(qMax(1, qMin(ProgressBar1->maximum(), done + counts.waiting + 1)));
    // QProgressBar ignores a value above its maximum, so the value is capped to keep the bar
    // moving.
    ProgressBar1->setValue(qMin(done, ProgressBar1->maximum()));
}

// Done and LimitReached fill the bar even if fewer pages were counted; Stopped leaves it where it
// was.
void WebRobot::crawlFinished(Crawler::End end)
{
    switch (end) {
    case Crawler::End::Done:
        lblStatus->setText(QStringLiteral("Done: no further link to follow."));
        ProgressBar1->setValue(ProgressBar1->maximum());
        break;
    case Crawler::End::LimitReached:
        lblStatus->setText(QStringLiteral("Stopped at the page limit."));
        ProgressBar1->setValue(ProgressBar1->maximum());
        break;
    case Crawler::End::Stopped:
        lblStatus->setText(QStringLiteral("Stopped."));
        break;
    }
    updateButtons();
    // The notices gathered during the crawl come in one box, a line each; after a stop there is no
    // box.
    if (!m_notices.isEmpty() && end != Crawler::End::Stopped)
        notice(this, m_notices.join(QLatin1Char('\n')), QMessageBox::Information);
}

// Links can be shown while the crawl runs, but a page can be put into the partner only after it
// ends.
void WebRobot::updateButtons()
{
    const bool running = m_crawler->isRunning();
    const bool chosen = selectedPage() >= 0;
    cmdStart->setEnabled(!running);
    cmdStop->setEnabled(running);
    cmdShowLinks->setEnabled(chosen);
    cmdUsePage->setEnabled(chosen && m_partner && !running);
}

// Turns the current row into an index into the crawler's pages, or -1 without one. If m_listed is
// 0, 4, 7, the second row gives 4. The cast is needed because indexOfTopLevelItem takes a
// non-const pointer.
int WebRobot::selectedPage() const
{
    const QTreeWidgetItem *row = lstPages->currentItem();
    const int at = row ? lstPages->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(row)) : -1;
    return at >= 0 && at < m_listed.size() ? m_listed.at(at) : -1;
}

void WebRobot::cmdShowLinksClicked()
{
    const int index = selectedPage();
    if (index < 0)
        return;
    PageLinks::showFor(this, m_crawler->pages().at(index));
}

// Only fills in the address; the crawl waits for Start.
void WebRobot::useAsStart(const QUrl &url)
{
    txtStart->setText(url.toString());
    bringForward(this);
    txtStart->setFocus();
}

void WebRobot::cmdUsePageClicked()
{
    const int index = selectedPage();
    if (index < 0 || !m_partner || m_crawler->isRunning())
        return;
    const QString page = m_crawler->pages().at(index).address.toString();
    // An address of 150 characters still passes, one of 151 is refused before the user is asked to
    // confirm.
    if (page.size() > maxPageLength) {
        notice(
            this,
            QStringLiteral("This address is longer than the %1 characters a partner's page address holds, so "
                           "it cannot be used:\n%2")
                .arg(maxPageLength)
                .arg(page),
            QMessageBox::Warning);
        return;
    }
    if (!confirm(
            this,
            QStringLiteral("Put this page into the partner in place of %1?\n%2").arg(m_partner->page, page)))
        return;
    QString error;
    // The old address goes along with the row, so a partner changed in the meantime is reported as
    // PartnerChanged and not overwritten.
    switch (replacePartnerPage(runState().databasePath, m_partner->row, m_partner->page, page, &error)) {
    case PageReplacement::Replaced:
        // Keeps the remembered address equal to the stored one, so that using another page
        // afterwards compares with the right value. Passing m_partner to setPartner then refreshes
        // the label.
        m_partner->page = page;
        setPartner(m_partner);
        lblStatus->setText(QStringLiteral("The partner's page is now %1").arg(page));
        // The host is told only after the write succeeded, and there may be none.
        if (m_host)
            m_host->partnerPageChanged(m_partner->row, page);
        break;
    case PageReplacement::PartnerChanged:
        notice(this,
               QStringLiteral(
                   "The partner was changed or deleted since the robot started: its page address is no "
                   "longer %1. Nothing was written.")
                   .arg(m_partner->page),
               QMessageBox::Warning);
        break;
    case PageReplacement::Failed:
        notice(this, QStringLiteral("The page could not be written: %1").arg(error), QMessageBox::Warning);
        break;
    }
}

void WebRobot::closeEvent(QCloseEvent *event)
{
    // Stops the crawl before the base class accepts the close, which leads to the window's
    // deletion.
    m_crawler->stop();
    QDialog::closeEvent(event);
}

// The list takes what the window gains; the row below it stays at the bottom.
void WebRobot::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Growth is measured from the design size, not the previous size, so each place is worked out
    // afresh and rounding does not add up over many resizes.
    const QSize grown = size() - twipsSize(clientWidth, clientHeight);
    for (const ControlSpec &spec : controls) {
        QWidget *widget = control<QWidget>(this, spec.name);
        QRect place = twipsRect(spec.left, spec.top, spec.width, spec.height);
        if (widget == lstPages) {
            place.setSize(place.size() + grown);
        } else if (spec.top > listTop) {
            // If the window is 100 pixels wider and 40 taller, the list gains both, the buttons
            // below it move by both, and lblCounts moves only down.
            place.translate(widget == lblCounts ? 0 : grown.width(), grown.height());
        } else {
            continue;
        }
        widget->setGeometry(place);
    }
}
