#pragma once

#include "ui/formbuilder.h"

#include <QPushButton>
#include <QWidget>

#include <span>

// A button of an editor's strip picButtons: the member it is kept in, its name and
// caption, its place in twips along the strip, and the handler a click runs.
template<class Window> struct StripButton
{
    QPushButton *Window::*member;
    const char *name;
    const char *caption;
    int left, width; // twips
    void (Window::*handler)();
    const char *toolTip = nullptr;
};

// Makes the strip picButtons in area with its buttons, each 300 twips high and top
// twips below the strip's top edge; keepAtBottom() then places the strip. Enter in a box
// presses none of them.
template<class Window>
QWidget *buildButtonStrip(Window *window, QWidget *area, std::span<const StripButton<Window>> buttons,
                          int top)
{
    auto *strip = new QWidget(area);
    strip->setObjectName(QStringLiteral("picButtons"));
    for (const StripButton<Window> &b : buttons) {
        const ControlSpec spec{
            ControlKind::Button, b.name, nullptr, b.caption, b.left, top, b.width, 300, b.toolTip};
        buildControls(strip, {&spec, 1});
        QPushButton *button = control<QPushButton>(strip, b.name);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, window, b.handler);
        window->*b.member = button;
    }
    return strip;
}
