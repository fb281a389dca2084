#pragma once

#include <QRect>
#include <QSize>

// The windows are laid out in twips, as their descriptions give them: 15 twips make one
// device-independent pixel, and Qt's high-dpi scaling takes it from there.
constexpr int twips(int value)
{
    // The nearest pixel, on either side of zero: a line may start left of its window.
    return value >= 0 ? (value + 7) / 15 : -((7 - value) / 15);
}

constexpr QSize twipsSize(int width, int height)
{
    return {twips(width), twips(height)};
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return {twips(left), twips(top), twips(width), twips(height)};
}
