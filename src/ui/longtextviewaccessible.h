#pragma once

// Lets assistive technology read a LongTextView: its text as shown (every line break one
// character), the caret and the selection, a line or a word at a time, without ever
// copying the whole text unless it is asked for. Installed once, by the first view.
void installLongTextViewAccessibility();
