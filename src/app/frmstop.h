#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// The stop dialog "Downloads" of a run over several partners: stop this address, the
// whole run, or neither. The answer goes to runState().stopRequest.
class frmStop final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmStop)

public:
    explicit frmStop(QWidget *owner = nullptr);

    // Shows the dialog modally; statusLine receives "Link checking stopped...." when
    // the whole run is stopped. Returns the stopRequest it set.
    static qint16 ask(QWidget *owner, const std::function<void(const QString &)> &statusLine);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    // (0) "This URL?", (1) "All URL's?", (2) "Cancel"
    QPushButton *Command1[3] = {};

signals:
    void statusMessage(const QString &text);

protected:
    void reject() override;

private:
    void command1Clicked(int index);
};
