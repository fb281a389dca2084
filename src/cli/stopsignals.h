#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM, handed to the event loop: the handler only writes the signal's
// number into a pipe, and the loop reads it there, so a run can end where it stands
// once the partner in progress is recorded.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // The first signal that came, 0 while none did.
    int received() const { return m_received; }
    // 128 plus the signal's number, as a shell reports a program the signal ended.
    int exitStatus() const { return 128 + m_received; }

signals:
    void stopRequested();

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};
