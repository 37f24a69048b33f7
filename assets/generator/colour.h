// Colours as floating-point red, green and blue (0 to 255) with the few operations
// the pictures are painted with.
#pragma once

#include <allegro.h>

struct Rgb {
  float r = 0, g = 0, b = 0;
};

// t = 0 gives a, t = 1 gives b.
Rgb mix(Rgb a, Rgb b, float t);
Rgb lighter(Rgb c, float t);  // towards white
Rgb darker(Rgb c, float t);   // towards black
Rgb offset(Rgb c, float delta);

// Writes c, clamped to 0..255, into a bitmap of any colour depth above 8.
void put(BITMAP *bmp, int x, int y, Rgb c);
Rgb get(BITMAP *bmp, int x, int y);

// The transparent colour of sprites and of the icon's picture.
const Rgb magenta = {255, 0, 255};
