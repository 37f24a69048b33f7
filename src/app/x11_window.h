// Properties of the game's X11 window that the library leaves at its own defaults or
// does not set: the class that a task bar matches to the desktop entry (WM_CLASS), the
// icon at several sizes (_NET_WM_ICON) and the process that owns the window
// (_NET_WM_PID, with WM_CLIENT_MACHINE, the machine it runs on, which gives the pid its
// meaning), and where the keyboard's focus is. On Windows the first two do nothing: the
// icon is the program's resource there.
#pragma once

// Call before allegro_init: the library creates its window there and gives it the class
// it has been told by then (its own "allegro" otherwise), the graphics-mode dialog's
// window being the same one.
void set_window_class();

// Call once the library has started: its managed window exists from allegro_init on
// and keeps these properties through every change of the graphics mode.
void set_window_properties();

// Whether the keyboard's focus is in one of the game's windows at this moment. The
// library reports a focus change of any of its windows, also one inside the game (the
// focus moved from the managed window to the one it draws in, or into the game while
// the pointer was in it), so a reported loss holds only if this is false. False without
// a display, and on Windows, where a reported loss is always one.
bool focus_in_game_window();
