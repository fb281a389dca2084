/*
 * Runs a Python script as a child for as long as the object lives, and takes its first output line
 * as the sign that it is up.
 */
#include "peerprocess.h"

#include <QDeadlineTimer>

PeerProcess::~PeerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

quint16 PeerProcess::start(const QString &script, const QStringList &arguments)
{
    // toUInt() gives 0 for an empty line or one that is not a number.
    return quint16(startForLine(script, arguments).toUInt());
}

QByteArray PeerProcess::startForLine(const QString &script, const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUILLOX_SYSTEM_PYTHON), QStringList{script} + arguments);
    if (!m_process.waitForStarted(10000))
        return {};
    // The 20 s cover all the waits together; a child that exits early ends the loop too.
    QDeadlineTimer deadline(20000);
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(200);
    return m_process.readLine().trimmed();
}
