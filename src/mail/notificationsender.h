#pragma once

#include "store/partnermark.h"

#include <QObject>
#include <QString>

struct AppSettings;
struct RunState;
class Mail1;

// What one notification says and to whom, as the composer's boxes hold it when Send is
// pressed.
struct NotificationFields
{
    QString to;
    QString subject;
    QString copyTo;
    QString blindCopyTo;
    QString body; // ended by the tagline, or by one line break after "&Send mail"
};

// How a send ended.
struct SendOutcome
{
    bool delivered = false;      // the server accepted the message
    bool marked = false;         // and the partner was marked "CM"
    bool refusedAtStart = false; // nothing went to the server (host not found, say)
    int errorCode = 0;
    QString error;     // why nothing was delivered
    QString markError; // why the store refused the mark
};

// The notification a check sends without a window: what the composer's fill step and
// Send make for a partner's address and code from the template, the code option and
// the tagline rule in `run`.
NotificationFields automaticNotification(const QString &email, const QString &code, const RunState &run);

// What the user is told of a send that delivered nothing: the mail component's message
// and the setting to check; empty where the user is told nothing (a Send pressed while
// a message is in transit).
QString sendFailureText(const SendOutcome &outcome);

// Sends one partner notification through its mail component: connect, transfer,
// disconnect, each ended by the component's Done or AsyncError. The partner is marked
// "CM" at the moment the server has accepted the message, and only then: a refused
// connection or recipient leaves the partner's status as it was.
class NotificationSender final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationSender)

public:
    enum class Stage { Idle, Connecting, Sending, Finishing };

    explicit NotificationSender(PartnerMarker marker, QObject *parent = nullptr);
    ~NotificationSender() override;

    // The component with the message under composition: attachments go in here.
    Mail1 &mail() { return *m_mail; }
    // The partner's row that a delivered message marks.
    void setPartnerRow(qint64 row) { m_partnerRow = row; }

    // Completes the message from the fields and the settings (sender, reply address,
    // "X-Mailer: Vellomire", message identifier, the body as the first part when files
    // are attached) and connects. False when the send could not start: outcome() says
    // why, and nothing more is reported.
    bool send(const NotificationFields &fields, const AppSettings &settings);
    Stage stage() const { return m_stage; }
    bool isSending() const { return m_stage != Stage::Idle; }
    SendOutcome outcome() const { return m_outcome; }

    // The window that sent goes away (and disconnects itself first): the send goes on,
    // still marks the partner when the server accepts it, and the sender deletes itself
    // once it has ended.
    void finishAlone();

signals:
    // "Updating Database....", "Mail sent", "Database updated...." (or the store's
    // reason) once the server has accepted the message.
    void statusChanged(const QString &text);
    // The send has ended, delivered or not (after the disconnect).
    void finished(const SendOutcome &outcome);

private:
    void stepDone();
    void stepFailed(int code, const QString &message);
    void accepted();

    Mail1 *m_mail = nullptr;
    PartnerMarker m_marker;
    qint64 m_partnerRow = -1;
    Stage m_stage = Stage::Idle;
    SendOutcome m_outcome;
    bool m_alone = false; // left by its window to finish alone
};
