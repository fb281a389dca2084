#include "fetch/pageaddress.h"

QString addressTail(const QString &address)
{
    const qsizetype slash = address.lastIndexOf(u'/');
    return slash < 0 ? QString() : address.mid(slash + 1);
}

QString fetchOperationText(const QString &address)
{
    return QStringLiteral("GET ") + addressTail(address) + QStringLiteral(" C:\\quillox.htm");
}
