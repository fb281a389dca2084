#pragma once

#include <QByteArray>
#include <QString>

// The characters of a page address after its last "/": empty when the address ends
// with "/" or holds no "/".
QString addressTail(const QString &address);

// What the page fetch hands the transfer component with each request:
// "GET " + tail + " C:\quillox.htm". The file named there is never written.
QString fetchOperationText(const QString &address);

// The address as the transfer component sends it: read tolerantly, as "View file in
// external browser" reads it, so blanks and other characters an address may not hold
// go out encoded ("ok page.html" as "ok%20page.html"), a host in letters of any script
// in its ASCII form, and what is encoded already as it is. An address that cannot be
// read even so goes out as typed, for the transfer to tell what is wrong with it. The
// typed text stays what the partner's record, the window and the log show.
QByteArray transferAddress(const QString &address);
