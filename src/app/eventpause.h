#pragma once

// Lets waiting events run (input, timers, repaints) at a pause of the fetch or the
// check. Pauses that follow each other within a millisecond let them run once: one
// pass of the event loop costs more than the rest of a page from a fast server, and
// the main loop runs again between two pages anyway, so nothing waits longer for it.
void letEventsRun();
