/*
 * Resets shared state before a test function, then closes databases and resets the clock after it.
 */
#include "quilloxtest.h"

#include "base/clock.h"
#include "base/runstate.h"
#include "store/linkdatabase.h"
#include "settings/appsettings.h"

void QuilloxTest::init()
{
    resetRunState();
    resetAppSettings();
    setClock({});
}

void QuilloxTest::cleanup()
{
    LinkDatabase::closeAll();
    setClock({});
}
