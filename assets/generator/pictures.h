// The pictures of gamegfx.dat, drawn into 24-bit memory bitmaps. The caller
// destroys what these return.
#pragma once

#include <allegro.h>

#include "colour.h"

constexpr int block_size = 20;
constexpr int block_colour_count = 5;

// Face colours of the piece colours 0 to 4.
Rgb block_colour(int colour);

// 640x480: light and calm, so that dark blue text and black labels read on it.
BITMAP *draw_background();
// 240x440, copied to (200, 20): a 20-pixel frame around the 200x400 well.
BITMAP *draw_well_picture();
// 20x20 bevelled block of a piece colour; its corner pixels are magenta.
BITMAP *draw_block_sprite(int colour);
// 20x20 block of a settled cell, unlike any piece colour.
BITMAP *draw_settled_block();

// Paints a bevelled square of side size at (x, y) with face colour c: light top
// and left edges, dark bottom and right ones, mitred at the corners.
void paint_bevelled_square(BITMAP *bmp, int x, int y, int size, int bevel, Rgb c);
