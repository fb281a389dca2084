#include "fetch/pageaddress.h"

#include <QUrl>

QString addressTail(const QString &address)
{
    const qsizetype slash = address.lastIndexOf(u'/');
    return slash < 0 ? QString() : address.mid(slash + 1);
}

QString fetchOperationText(const QString &address)
{
    return QStringLiteral("GET ") + addressTail(address) + QStringLiteral(" C:\\quillox.htm");
}

QByteArray transferAddress(const QString &address)
{
    const QString typed = address.trimmed();
    QUrl url(typed, QUrl::TolerantMode);
    // "127.0.0.1:8080/page" has no scheme that QUrl would see; the transfer takes such
    // an address for http.
    if (!url.isValid() && !typed.isEmpty() && !typed.contains(QLatin1String("://")))
        url = QUrl(QStringLiteral("http://") + typed, QUrl::TolerantMode);
    return url.isValid() ? url.toEncoded() : typed.toUtf8();
}
