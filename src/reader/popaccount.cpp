/*
 * Turns the POP settings into the PopAccount a Pop3Session works with, or into a sentence telling
 * the user what is wrong; the certificate file set at that time is copied into the account.
 */
#include "reader/popaccount.h"

#include "fetch/hostport.h"

#include <QFile>

namespace {

QString &trustedCertificates()
{
    static QString file;
    return file;
}

}

void setPopTrustedCertificates(const QString &caFile)
{
    trustedCertificates() = caFile;
}

bool popAccountFor(const QString &popHost, const QString &userName, const QString &password,
                   PopAccount *account, QString *reason)
{
    if (popHost.trimmed().isEmpty()) {
        *reason = QStringLiteral("No POP host is set. Enter it under Options, Mail Options.");
        return false;
    }
    if (userName.isEmpty()) {
        *reason = QStringLiteral("No POP user name is set. Enter it under Options, Mail Options.");
        return false;
    }
    HostAndPort target;
    if (!parseHostAndPort(popHost, popPort, &target)) {
        *reason = QStringLiteral("The POP host \"%1\" is not a host name or \"host:port\".").arg(popHost);
        return false;
    }
    // account is written only after all checks, so a refusal leaves it as it was.
    account->host = target.host;
    account->port = target.port;
    account->implicitTls = target.port == popsPort;
    account->url = QByteArray(account->implicitTls ? "pop3s://" : "pop3://") + urlHost(target.host) + ':'
        + QByteArray::number(target.port) + '/';
    account->userName = userName.toUtf8();
    account->password = password.toUtf8();
    account->caFile = QFile::encodeName(trustedCertificates());
    return true;
}
