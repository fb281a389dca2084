#pragma once

#include <QObject>

// The base of the test classes: every test function starts from a zeroed run state, the
// settings of a first start and the system clock, and leaves no database connection open
// behind it. A test class with more to do declares its own init() or cleanup() and calls
// these from it.
class QuilloxTest : public QObject
{
    Q_OBJECT

protected slots:
    void init();
    void cleanup();
};
