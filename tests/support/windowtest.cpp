/*
 * Puts the process-wide hooks, the link and mail editors and the mouse pointer back to a known
 * state around each test function.
 */
#include "windowtest.h"

#include "ui/windowtools.h"
#include "editor/frmlinks.h"
#include "editor/frmmail.h"
#include "app/form1.h"
#include "app/frmmain.h"

void WindowTest::init()
{
    QuilloxTest::init();
    frmMain::endProcess = [] {};
    Form1::composeMail = nullptr;
}

void WindowTest::cleanup()
{
    frmlinks::discard();
    frmmail::discard();
    frmlinks::setHost(nullptr);
    QuilloxTest::cleanup();
    setNormalPointer();
}
