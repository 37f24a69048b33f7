/*
 * Blends colours as unclamped floats; rounding to whole channels waits until a pixel is written,
 * so chained shades are not rounded in between.
 */
#include "colour.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds first, then clamps: 254.6 becomes 255, and 260 from an offset is cut to 255 before it
// reaches makecol_depth.
int channel(float v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

}  // namespace

Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb lighter(Rgb c, float t) { return mix(c, {255, 255, 255}, t); }

Rgb darker(Rgb c, float t) { return mix(c, {0, 0, 0}, t); }

Rgb offset(Rgb c, float delta) { return {c.r + delta, c.g + delta, c.b + delta}; }

void put(BITMAP *bmp, int x, int y, Rgb c) {
  const int depth = bitmap_color_depth(bmp);
  putpixel(bmp, x, y, makecol_depth(depth, channel(c.r), channel(c.g), channel(c.b)));
}

Rgb get(BITMAP *bmp, int x, int y) {
  const int depth = bitmap_color_depth(bmp);
  const int p = getpixel(bmp, x, y);
  return {static_cast<float>(getr_depth(depth, p)), static_cast<float>(getg_depth(depth, p)),
          static_cast<float>(getb_depth(depth, p))};
}
