// The window icon. Call set_window_icon() before allegro_init(): on X11 it hands
// the generated 16x16 picture to Allegro, which gives it to the window when the
// graphics mode is set. On Windows it does nothing; there the icon is the
// ALLEGRO_ICON resource linked into the program.
#pragma once

void set_window_icon();
