#pragma once

#include <QRect>
#include <QSize>

// The windows are laid out in twips, as their descriptions give them: 15 twips make one
// device-independent pixel, and Qt's high-dpi scaling takes it from there.
constexpr int twips(int value)
{
    return (value + 7) / 15; // nearest pixel; places and sizes are never negative
}

constexpr QSize twipsSize(int width, int height)
{
    return {twips(width), twips(height)};
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return {twips(left), twips(top), twips(width), twips(height)};
}
