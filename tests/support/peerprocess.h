#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A test peer written in Python (one of this folder's servers), run by the system's
// python3: it prints its port (or its addresses) on the first line and serves until
// its input closes.
class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Starts the script and waits for its port; 0 when it did not come up.
    quint16 start(const QString &script, const QStringList &arguments);
    // Starts the script and waits for the first line it prints (without its line end);
    // empty when it did not come up.
    QByteArray startForLine(const QString &script, const QStringList &arguments);

private:
    QProcess m_process;
};
