#pragma once

#include <QString>

#include <functional>

class Cursor;
class QColor;
class QGroupBox;
class QMenu;
class QWidget;
class RecordNavigator;

// Colours a frame's caption; the controls inside keep the window's colours.
void setCaptionColor(QGroupBox *frame, const QColor &color);

// The mouse pointer of the whole program: busy while a navigator action runs, normal
// again when it is done. Setting it twice needs only one reset.
void setBusyPointer();
void setNormalPointer();
bool isBusyPointer();

// The Edit menu's Cut, Copy and Paste: the focused box does what its own keys do.
void cutFocused();
void copyFocused();
void pasteFocused();
// Adds "Cu&t" (Ctrl+X), the copy entry with its caption (Ctrl+C) and "&Paste" (Ctrl+V),
// named mnuCut, mnuCopy and mnuPaste.
void addClipboardActions(QMenu *menu, const QString &copyCaption);

// An editor's record navigator on cursor, its caption a single blank until the first
// reposition; it takes the navigator keys while the focus is in parent.
RecordNavigator *editorNavigator(QWidget *parent, Cursor *cursor);

// Binds an editor's navigator to the database at databasePath with a record source and
// reads it: the first record becomes current. False when the query failed.
bool bindAndRead(Cursor *cursor, const QString &query);

// Keeps an editor's record navigator along the bottom edge of area, navigatorTwips
// high, and its button strip right above it, stripTwips high, whatever size area takes.
void keepAtBottom(QWidget *area, QWidget *strip, int stripTwips, QWidget *navigator, int navigatorTwips);

// The tool tip of widget is made by source each time it is about to show, so it tells
// how things stand then (a partner's status, the options in force); an empty text
// shows none.
void setToolTipSource(QWidget *widget, std::function<QString()> source);

// Shows a window in front, restored when it was minimised; every window that is opened
// again while open, or shown from hiding, comes forward this way.
void bringForward(QWidget *window);
