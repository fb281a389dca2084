#pragma once

#include "app/frmmain.h"

#include <memory>

// The main window after its startup, shown; null when the startup ended in a quit.
inline std::unique_ptr<frmMain> startMainWindow()
{
    auto window = std::make_unique<frmMain>();
    if (!window->startup())
        return nullptr;
    window->show();
    return window;
}
