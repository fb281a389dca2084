#pragma once

#include <QHostAddress>
#include <QString>
#include <QUrl>

// Addresses as the web robot sees them: which it may fetch, when two are the same
// page, which host they belong to, and which computers it must not be sent to.

// http and https addresses with a host; the robot fetches nothing else.
bool isCrawlable(const QUrl &url);

// The one spelling of an address the robot visits once: scheme and host in lower
// case, the default port dropped, the fragment dropped, an empty path as "/".
QUrl normalisedAddress(const QUrl &url);

// "scheme://host:port": the robot keeps one connection and one robots.txt per key.
QString hostKey(const QUrl &url);

// The root of url's site ("http://www.partner.example/"), where "Find moved link"
// starts.
QUrl siteRoot(const QUrl &url);

// Why the robot must not connect to address (a loopback, private, link-local,
// multicast, unspecified or broadcast address, so that no page or name sends it into
// the user's own network), or an empty text when it may.
QString internalAddressRefusal(const QHostAddress &address);

// The start address names such a computer itself (as numbers, or as localhost): then
// the whole crawl may go to the local network.
bool isInternalHost(const QUrl &url);
