#pragma once

#include "robot/crawler.h"
#include "robot/robothost.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

// "Web Robot": crawls from a start address to a depth and lists the pages that match
// a search expression, with the address, title, depth and HTTP status of each, and
// counts of the pages visited, skipped by robots exclusion and failed. Opened from the
// Database menu: "Web robot..." empty, "Find moved link..." on the partner shown,
// where it looks for the partner's code from the root of the partner's site and "Use
// this page" puts a page found into that partner. Not modal; closing it stops the
// crawl.
class WebRobot final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebRobot)

public:
    // "Web &robot...": the one robot window, emptied unless a crawl runs.
    static WebRobot *showRobot(QWidget *owner, RobotHost *host);
    // "Find &moved link...": the robot on the partner's site root, depth 2, looking
    // for its code; starts at once.
    static WebRobot *findMovedLink(QWidget *owner, RobotHost *host, const RobotPartner &partner);
    static WebRobot *instance();
    ~WebRobot() override;

    // The "Links" window's double-click: the address becomes the start address.
    void useAsStart(const QUrl &url);

    const Crawler &crawler() const { return *m_crawler; }
    // The page of each row of lstPages, in its order (an index into crawler().pages()).
    const QList<int> &listedPages() const { return m_listed; }

    QLineEdit *txtStart = nullptr;
    QLineEdit *txtSearch = nullptr;
    QComboBox *cboDepth = nullptr;
    QLineEdit *txtLimit = nullptr;
    QCheckBox *chkSameHost = nullptr; // "Same host only"
    QPushButton *cmdStart = nullptr;
    QPushButton *cmdStop = nullptr;
    QLabel *lblPartner = nullptr; // whose code "Find moved link" looks for
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *lblStatus = nullptr;
    QTreeWidget *lstPages = nullptr; // address, title, depth, status
    QLabel *lblCounts = nullptr;
    QPushButton *cmdShowLinks = nullptr;
    QPushButton *cmdUsePage = nullptr; // "Use this page"
    QPushButton *cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WebRobot(QWidget *owner, RobotHost *host);
    void findControls();
    void connectControls();
    void reset();
    void setPartner(const std::optional<RobotPartner> &partner);
    bool readRequest(CrawlRequest *request);
    void updateButtons();
    void showCounts();

    void cmdStartClicked();
    void cmdStopClicked();
    void cmdShowLinksClicked();
    void cmdUsePageClicked();
    void pageAdded(int index);
    void crawlFinished(Crawler::End end);
    int selectedPage() const;

    RobotHost *m_host;
    Crawler *m_crawler = nullptr;
    std::optional<RobotPartner> m_partner;
    QList<int> m_listed;
    QStringList m_notices;

    static QPointer<WebRobot> s_instance;
};
