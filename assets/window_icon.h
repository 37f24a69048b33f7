// The window icon. Call set_window_icon() before allegro_init(): on X11 it hands
// the generated 16x16 picture to Allegro, which gives it to the window when the
// graphics mode is set. On Windows it does nothing; there the icon is the
// ALLEGRO_ICON resource linked into the program.
#pragma once

void set_window_icon();

#ifndef _WIN32
// The icon for the X11 window's _NET_WM_ICON property, drawn afresh at 16, 32, 48 and
// 64 pixels: for each image its width and height, then its pixels as 0xAARRGGBB, row
// by row from the top.
extern const unsigned int window_icon_argb[];
extern const int window_icon_argb_count;
#endif
