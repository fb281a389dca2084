#pragma once

#include <QByteArray>
#include <QString>

// The text of an HTML mail as a reader shows it: tags removed, blocks and line breaks
// as line ends, a link's address after its text, a picture by its alternative text.
// Nothing is loaded and nothing runs: scripts, styles and the head are dropped.
QString htmlAsText(const QByteArray &utf8Html);
