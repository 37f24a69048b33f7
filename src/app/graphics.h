// Program-wide handles that every screen draws with, and the start-up of the display.
#pragma once

#include "app/allegro_includes.h"

// Every screen is composed here and then copied whole to the screen.
extern BITMAP *back_buffer;
// The next piece, drawn on magenta, during play.
extern BITMAP *preview_bitmap;
// The loaded gamegfx.dat.
extern DATAFILE *resources;
// Colour of every title, text, frame and caret; made once the graphics mode is set.
extern int text_color;

// Loads gamegfx.dat, shows the graphics-mode dialog and sets the 640x480 mode.
// 0 on success, 1 when the program is to stop.
int load_graphics();
