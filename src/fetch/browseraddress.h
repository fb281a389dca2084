#pragma once

#include <QString>
#include <QUrl>

// What "View file in external browser" may hand to the desktop: only a web page. A
// partner's page address can hold anything a user typed or an import brought in, and
// the desktop's open action would run a program for a file or a custom scheme.
struct BrowserAddress
{
    QUrl url;        // valid only when the address may be opened
    QString refusal; // why it is not opened, for the status line; empty when it is
};

// An address without a scheme ("www.example.com/links.html", "example.com:8080/")
// counts as http. http and https addresses with a host are opened; anything else
// (another scheme, a file path, an empty address) is refused.
BrowserAddress browserAddress(const QString &pageAddress);
