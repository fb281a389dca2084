/*
 * Gives a view by host number of a LocalHttpServer: the settings go in before it starts, and each
 * connection query fetches a fresh table and picks one host from it.
 */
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
    return connectionsOf(host).most;
}

int PartnerHosts::openConnections(int host) const
{
    return connectionsOf(host).open;
}

LocalHttpServer::Connections PartnerHosts::connectionsOf(int host) const
{
    const QMap<QString, LocalHttpServer::Connections> hosts = m_server.connections();
    if (hosts.isEmpty())
        return {-1, -1};
    // A host that the table lacks gets the default counts of 0, not -1.
    return hosts.value(hostName(host));
}
