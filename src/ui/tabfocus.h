#pragma once

class QPlainTextEdit;

// Tab and Shift+Tab move the focus out of a multi-line box, as they did in the old
// windows, so a user who tabs through a window never leaves a tab in a code or a
// template. Ctrl+Tab types a tab where one is wanted.
void letTabMoveFocus(QPlainTextEdit *box);
