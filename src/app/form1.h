#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// The notify prompt "Notify": asked when a partner's code is missing from its page.
class Form1 final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    enum class Answer { Yes, No };

    // Shows the prompt modally and returns the answer; the close box counts as No.
    // No sets mailDeclined; Yes runs composeMail and then clears it. mailDelivered
    // tells whether the composer's message reached the server.
    static Answer ask(QWidget *owner, bool *mailDelivered = nullptr);

    // Run on "&Yes" while the prompt is still open: shows the notification composer
    // modally for the current partner and returns whether the server accepted its
    // message. When it returns the prompt closes.
    static std::function<bool(QWidget *prompt)> composeMail;

    explicit Form1(QWidget *owner = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *Command1 = nullptr; // "&Yes"
    QPushButton *Command2 = nullptr; // "&No"

private:
    void command1Clicked();
    void command2Clicked();

    bool m_mailDelivered = false;
};
