#pragma once

#include "quilloxtest.h"

// The base of the tests of windows: besides what QuilloxTest resets, the exit question
// answered Yes never ends the test program, no notify prompt opens a composer of an
// earlier test's main window, and every test function leaves no editor, editor host or
// busy pointer behind.
class WindowTest : public QuilloxTest
{
    Q_OBJECT

protected slots:
    void init();
    void cleanup();
};
