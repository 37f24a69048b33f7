// The keyboard's auto-repeat as the game sees it. An X server repeats a held key as a
// release and a new press at the same moment; the library drops the release only when
// both reach it in one batch of events, so now and then key[] shows a held key up for a
// moment, which a loop that polls key[] takes for a real release. Asked to, the server
// sends the repeated presses alone.
#pragma once

// Call once the library has started. Nothing on Windows, whose repeats are presses.
void make_key_repeat_detectable();
