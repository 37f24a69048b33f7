// Properties of the game's X11 window that the library leaves at its own defaults or
// does not set: the class that a task bar matches to the desktop entry (WM_CLASS), the
// icon at several sizes (_NET_WM_ICON) and the process that owns the window
// (_NET_WM_PID, with WM_CLIENT_MACHINE, the machine it runs on, which gives the pid its
// meaning). On Windows they do nothing: the icon is the program's resource there.
#pragma once

// Call before allegro_init: the library creates its window there and gives it the class
// it has been told by then (its own "allegro" otherwise), the graphics-mode dialog's
// window being the same one.
void set_window_class();

// Call once the library has started: its managed window exists from allegro_init on
// and keeps these properties through every change of the graphics mode.
void set_window_properties();
