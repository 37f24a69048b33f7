// Keys that the library still holds down although the keyboard has let them go. In a
// window that the system does not deactivate when another window takes the keyboard
// (a desktop that the Windows build runs in as one window of a larger screen), a key
// released over there never reaches the library, and key[] keeps it down until it is
// pressed again. The system's own key state is right again once the focus is back.
#pragma once

// Releases, through the library, each key the game reads that key[] holds down and the
// keyboard has shown up at this call and the one before; once per pass of a loop that
// reads key[]. A key is seen up twice so that a press is never taken back in the moment
// between the library seeing it and the system's state showing it. Nothing but on
// Windows: on X11 the library releases every key when its window loses the focus.
void release_keys_let_go();
