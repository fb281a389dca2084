#pragma once

#include "robot/crawledpage.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTreeWidget;
class WebRobot;

// "Links": the links of one page the robot found, with their text, target, rel and
// whether robots exclusion lets the robot fetch them. A double-click on a link makes
// it the robot's start address. One window for the robot, shown in front of it.
class PageLinks final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageLinks)

public:
    static PageLinks *showFor(WebRobot *robot, const CrawledPage &page);
    ~PageLinks() override;

    // What the Robots column says of a link.
    static QString robotsText(const WebRobot &robot, const QUrl &target);

    const QList<PageLink> &links() const { return m_links; }

    QLabel *lblPage = nullptr;
    QTreeWidget *lstLinks = nullptr; // text, target, rel, robots
    QLabel *lblHint = nullptr;
    QPushButton *cmdClose = nullptr;

private:
    explicit PageLinks(WebRobot *robot);
    void fill(const CrawledPage &page);
    void linkChosen();

    WebRobot *m_robot;
    QList<PageLink> m_links;
};
