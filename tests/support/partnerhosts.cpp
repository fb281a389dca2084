#include "partnerhosts.h"

#include "loopbackget.h"

#include <QJsonDocument>

bool PartnerHosts::start(int count, int delayMs)
{
    const QByteArray line = m_peer.startForLine(QStringLiteral(QUILLOX_TEST_SUPPORT_DIR "/partnerhosts.py"),
                                                {QStringLiteral("--hosts"), QString::number(count),
                                                 QStringLiteral("--delay-ms"), QString::number(delayMs)});
    const QJsonObject ports = QJsonDocument::fromJson(line).object();
    m_controlPort = ports.value(QStringLiteral("control")).toInt();
    const QJsonObject hosts = ports.value(QStringLiteral("hosts")).toObject();
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        m_ports.insert(it.key(), it.value().toInt());
    if (m_controlPort <= 0 || m_ports.size() != count) {
        m_error = QStringLiteral("the partner hosts did not start: \"%1\"").arg(QString::fromUtf8(line));
        return false;
    }
    return true;
}

QString PartnerHosts::url(int host, const QString &path) const
{
    return QStringLiteral("http://%1:%2%3").arg(hostName(host)).arg(m_ports.value(hostName(host))).arg(path);
}

QString PartnerHosts::code()
{
    return QStringLiteral("<a href=\"http://www.mysite.example/\">My Site</a>");
}

QByteArray PartnerHosts::askControl(const QString &path) const
{
    return loopbackGet(QStringLiteral("http://127.0.0.1:%1%2").arg(m_controlPort).arg(path).toLatin1())
        .value_or(QByteArray());
}

void PartnerHosts::resetCounts() const
{
    askControl(QStringLiteral("/reset"));
}

QJsonObject PartnerHosts::statsOf(int host) const
{
    return QJsonDocument::fromJson(askControl(QStringLiteral("/stats")))
        .object()
        .value(QStringLiteral("hosts"))
        .toObject()
        .value(hostName(host))
        .toObject();
}

int PartnerHosts::requests(int host) const
{
    return statsOf(host).value(QStringLiteral("requests")).toInt(-1);
}

int PartnerHosts::requests(int host, const QString &path) const
{
    return statsOf(host).value(QStringLiteral("paths")).toObject().value(path).toInt(0);
}

int PartnerHosts::maxConnections(int host) const
{
    return statsOf(host).value(QStringLiteral("max_connections")).toInt(-1);
}
