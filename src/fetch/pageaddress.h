#pragma once

#include <QString>

// The characters of a page address after its last "/": empty when the address ends
// with "/" or holds no "/".
QString addressTail(const QString &address);

// What the page fetch hands the transfer component with each request:
// "GET " + tail + " C:\quillox.htm". The file named there is never written.
QString fetchOperationText(const QString &address);
