#pragma once

#include <QByteArray>

// The encodings a web page may declare, by the labels browsers accept for them (the
// list the HTML standard takes from the Encoding standard). A label is matched with
// blanks around it ignored and letter case ignored. Labels outside the list, such as
// "utf-7" or "utf-32", name no encoding: a page that declares one is read as if it
// declared nothing.
//
// The encoding's name as the list gives it ("UTF-8", "windows-1252", "UTF-16LE"), or
// empty for a label outside the list.
QByteArray encodingOfLabel(const QByteArray &label);
