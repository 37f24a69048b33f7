// Where the keyboard's focus is, as the desktop sees it.
#pragma once

// Whether the keyboard's focus is in one of the game's windows at this moment. The
// library reports a focus change of any of its windows, also one inside the game (the
// focus moved from the managed window to the one it draws in, or into the game while
// the pointer was in it), so a reported loss holds only if this is false. False without
// a display, and on Windows, where a reported loss is always one.
bool focus_in_game_window();
