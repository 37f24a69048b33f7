// What the desktop offers the game's window, and the requests the game makes of the
// window manager. On X11 these use the library's own display connection and window
// (x11/desktop.cpp); without a display the areas are unknown (0 by 0) and the requests do
// nothing. On Windows they are the monitor's areas, and full screen is the library's
// window without its frame over the monitor (windows/desktop.cpp).
#pragma once

// A rectangle of the desktop or of the screen, in pixels.
struct Area {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// The part of the screen that windows may take: the window manager's _NET_WORKAREA for
// the current desktop, or the whole screen where there is no window manager.
Area desktop_work_area();

// The output that full screen covers: the primary monitor, or the first one, or the
// whole screen where the server does not tell its monitors apart.
Area desktop_output();

// The game's window covers its output in the window manager's full-screen state
// (_NET_WM_STATE_FULLSCREEN): asked for on the unmapped window, before the library maps
// it, and again once it is mapped.
void ask_full_screen_before_map();
void ask_full_screen();
// Forgets the state asked for before a map that did not come (the mode failed): the
// withdrawn window maps next as a plain window.
void forget_full_screen_before_map();

// Places the game's top-level window with its top-left corner at x, y of the screen:
// asked for before the mode is set, and done by the time finish_window_move returns,
// which is called once the mode is set (on Windows the library places its window
// itself as it sets a mode).
void move_game_window(int x, int y);
void finish_window_move();
