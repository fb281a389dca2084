/*
 * Shows the links of one crawled page in a list and hands a double-clicked one back to the robot's
 * window as its start address. showFor takes the window kept by openWindow(), or builds one, and
 * has fill write the rows. fill appends a row per entry of m_links in the same order, and
 * linkChosen depends on that: it uses a row's position as the index into m_links.
 */
#include "robot/pagelinks.h"

#include "ui/formbuilder.h"
#include "ui/twips.h"
#include "ui/windowtools.h"
#include "robot/robotaddress.h"
#include "robot/webrobot.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using K = ControlKind;

// clang-format off
constexpr ControlSpec controls[] = {
    {K::Label, "lblPage", nullptr, nullptr, 120, 120, 8760, 255},
    {K::ListView, "lstLinks", nullptr, "Text|Target|rel|Robots", 120, 450, 8760, 4275},
    {K::Label, "lblHint", nullptr, "Double-click a link to start the robot there.", 120, 4875, 6000, 255},
    {K::Button, "cmdClose", nullptr, "&Close", 7740, 4830, 1140, 345},
};
// clang-format on

constexpr int clientWidth = 9000;
constexpr int clientHeight = 5295;

// The order must stay that of the headings "Text|Target|rel|Robots" in controls, since the values
// serve as column numbers.
enum Column { TextColumn, TargetColumn, RelColumn, RobotsColumn };

// Hands out a reference to the pointer itself, so that showFor can store a new window in it and
// the destructor can clear it.
PageLinks *&openWindow()
{
    static PageLinks *window = nullptr;
    return window;
}

} // namespace

PageLinks *PageLinks::showFor(WebRobot *robot, const CrawledPage &page)
{
    PageLinks *&window = openWindow();
    if (!window || window->m_robot != robot)
        window = new PageLinks(robot);
    window->fill(page);
    bringForward(window);
    return window;
}

PageLinks::PageLinks(WebRobot *robot)
    : QDialog(robot)
    , m_robot(robot)
{
    setObjectName(QStringLiteral("PageLinks"));
    // Closing deletes the window, which runs the destructor; the next showFor then builds a new
    // one instead of using a dead pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    buildDialog(this, QStringLiteral("Links"), controls, {clientWidth, clientHeight});
    lblPage = control<QLabel>(this, "lblPage");
    lstLinks = control<QTreeWidget>(this, "lstLinks");
    lblHint = control<QLabel>(this, "lblHint");
    cmdClose = control<QPushButton>(this, "cmdClose");
    lstLinks->setAccessibleName(QStringLiteral("Links of the page"));
    lstLinks->header()->resizeSection(TextColumn, twips(2400));
    lstLinks->header()->resizeSection(TargetColumn, twips(4200));
    lstLinks->header()->resizeSection(RelColumn, twips(900));
    connect(lstLinks, &QTreeWidget::itemDoubleClicked, this, &PageLinks::linkChosen);
    connect(cmdClose, &QPushButton::clicked, this, &PageLinks::close);
}

PageLinks::~PageLinks()
{
    // A window built for another robot may have taken the place since; its pointer must survive
    // the end of this one.
    if (openWindow() == this)
        openWindow() = nullptr;
}

QString PageLinks::robotsText(const WebRobot &robot, const QUrl &target)
{
    // A mailto: link, for example, gets an empty cell: robots.txt has no say over an address the
    // robot never fetches.
    if (!isCrawlable(target))
        return QString();
    switch (robot.crawler().robotsVerdict(target)) {
    case Crawler::Robots::Allowed:
        return QStringLiteral("Allowed");
    case Crawler::Robots::Disallowed:
        return QStringLiteral("Disallowed");
    case Crawler::Robots::Unknown:
        break;
    }
    return QStringLiteral("Not asked");
}

void PageLinks::fill(const CrawledPage &page)
{
    m_links = page.links;
    lblPage->setText(QStringLiteral("Links of %1").arg(page.address.toString()));
    lstLinks->clear();
    for (const PageLink &link : m_links) {
        auto *row = new QTreeWidgetItem(lstLinks);
        row->setText(TextColumn, link.text);
        row->setText(TargetColumn, link.target.toString());
        row->setToolTip(TargetColumn, link.href);
        row->setText(RelColumn, link.rel);
        // The verdict is the one known at this moment; the row keeps it until the next fill.
        row->setText(RobotsColumn, robotsText(*m_robot, link.target));
    }
}

void PageLinks::linkChosen()
{
    const int at = lstLinks->indexOfTopLevelItem(lstLinks->currentItem());
    // With no current row the index is -1.
    if (at < 0 || at >= m_links.size() || !isCrawlable(m_links.at(at).target))
        return;
    m_robot->useAsStart(normalisedAddress(m_links.at(at).target));
}
