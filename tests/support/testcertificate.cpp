/*
 * Runs openssl once to make a key and a certificate signed with it, as PEM files in an existing
 * folder.
 */
#include "testcertificate.h"

#include <QDir>
#include <QProcess>

bool makeTestCertificate(const QString &folder, QString *certificateFile, QString *keyFile)
{
    *certificateFile = QDir(folder).filePath(QStringLiteral("cert.pem"));
    *keyFile = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // With -nodes the key has no passphrase, so no prompt can block. The address is also a
    // subjectAltName, where TLS clients look for it.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), *keyFile, QStringLiteral("-out"), *certificateFile});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}
