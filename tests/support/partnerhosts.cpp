#include "partnerhosts.h"

bool PartnerHosts::start(int count, int delayMs)
{
    m_server.setHosts(count);
    m_server.setAnswerDelay(delayMs);
    return m_server.start();
}

QString PartnerHosts::code()
{
    return QStringLiteral("<a href=\"http://www.mysite.example/\">My Site</a>");
}

int PartnerHosts::maxConnections(int host) const
{
    const QMap<QString, LocalHttpServer::Connections> hosts = m_server.connections();
    const auto found = hosts.constFind(hostName(host));
    if (hosts.isEmpty())
        return -1;
    return found == hosts.cend() ? 0 : found->most;
}
