#pragma once

class Cursor;
class QColor;
class QGroupBox;
class QMenu;
class QString;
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
// reposition.
RecordNavigator *editorNavigator(QWidget *parent, Cursor *cursor);

// Binds an editor's navigator to the database at databasePath with a record source and
// reads it: the first record becomes current. False when the query failed.
bool bindAndRead(Cursor *cursor, const QString &query);

// Shows a window non-modally in front, restored when it was minimised.
void bringForward(QWidget *window);
