#pragma once

class QWidget;

// Deletes every top-level window a test left open (dialogs, editors, the reader) but
// kept, so that the next test starts with none.
void deleteTopLevelWindowsBut(const QWidget *kept);
