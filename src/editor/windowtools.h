#pragma once

#include <QRect>

class Cursor;
class QString;
class QWidget;

// Window places and sizes are kept in twips, as the windows were laid out; 15 twips
// are one device-independent pixel.
constexpr int pixels(int twips)
{
    return twips / 15;
}

// The windows' places and sizes were made for an 8 point font; their captions fit only
// in a font of that size.
void useLayoutFont(QWidget *window);

// Places widget at a rectangle given in twips.
void placeTwips(QWidget *widget, int x, int y, int width, int height);

// The mouse pointer of the whole program: busy while a navigator action runs, normal
// again when it is done. Setting it twice needs only one reset.
void setBusyPointer();
void setNormalPointer();
bool isBusyPointer();

// The Edit menu's Cut, Copy and Paste: the focused box does what its own keys do.
void cutFocused();
void copyFocused();
void pasteFocused();

// Binds an editor's navigator to the database at databasePath with a record source and
// reads it: the first record becomes current. False when the query failed.
bool bindAndRead(Cursor *cursor, const QString &query);

// Shows a window non-modally in front, restored when it was minimised.
void bringForward(QWidget *window);

// Centres a top-level window on the screen it is on.
void centreOnScreen(QWidget *window);
