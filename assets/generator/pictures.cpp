#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr int screen_w = 640;
constexpr int screen_h = 480;
constexpr int well_frame = 20;
constexpr int well_w = 200;
constexpr int well_h = 400;

BITMAP *new_picture(int w, int h) {
  BITMAP *bmp = create_bitmap_ex(24, w, h);
  clear_to_color(bmp, makecol_depth(24, 0, 0, 0));
  return bmp;
}

float smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

enum Side { top_side, left_side, bottom_side, right_side };

// The edge of a w x h rectangle that (x, y) lies nearest to. On the diagonals the
// upper and left edges win, so that the faces of a bevel meet in mitres.
Side nearest_side(int x, int y, int w, int h) {
  const int right = w - 1 - x;
  const int bottom = h - 1 - y;
  const int nearest = std::min({x, y, right, bottom});
  if (y == nearest && y <= right) return top_side;
  if (x == nearest && x <= bottom) return left_side;
  if (bottom == nearest) return bottom_side;
  return right_side;
}

int distance_to_edge(int x, int y, int w, int h) { return std::min({x, y, w - 1 - x, h - 1 - y}); }

bool faces_light(Side side) { return side == top_side || side == left_side; }

void draw_stud(BITMAP *bmp, int cx, int cy, Rgb c) {
  for (int y = -3; y <= 3; ++y) {
    for (int x = -3; x <= 3; ++x) {
      if (x * x + y * y > 10) continue;
      const float light = (-x - y) / 6.0f;  // -1 lower right .. 1 upper left
      put(bmp, cx + x, cy + y, light > 0 ? lighter(c, 0.55f * light) : darker(c, -0.45f * light));
    }
  }
}

void mask_corners(BITMAP *bmp) {
  const int last = block_size - 1;
  put(bmp, 0, 0, magenta);
  put(bmp, last, 0, magenta);
  put(bmp, 0, last, magenta);
  put(bmp, last, last, magenta);
}

}  // namespace

Rgb block_colour(int colour) {
  static const Rgb colours[block_colour_count] = {
      {214, 56, 60},   // red
      {238, 184, 36},  // amber
      {64, 170, 82},   // green
      {52, 116, 218},  // blue
      {152, 76, 196},  // violet
  };
  return colours[colour];
}

void paint_bevelled_square(BITMAP *bmp, int x0, int y0, int size, int bevel, Rgb c) {
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb p;
      if (distance_to_edge(x, y, size, size) >= bevel) {
        // The face, lit from the upper left: a little lighter there.
        const float t = static_cast<float>(x + y) / (2.0f * size);
        p = mix(lighter(c, 0.14f), darker(c, 0.10f), t);
      } else {
        switch (nearest_side(x, y, size, size)) {
          case top_side: p = lighter(c, 0.52f); break;
          case left_side: p = lighter(c, 0.30f); break;
          case bottom_side: p = darker(c, 0.42f); break;
          case right_side: p = darker(c, 0.28f); break;
        }
      }
      put(bmp, x0 + x, y0 + y, p);
    }
  }
}

BITMAP *draw_background() {
  BITMAP *bmp = new_picture(screen_w, screen_h);

  // A mosaic of large pale tiles over a gradient from a pale sky at the top to
  // a paler haze at the bottom. Each tile takes a faint tint of one of the piece
  // colours, too faint to compete with the text drawn over it.
  constexpr int tile = 40;
  constexpr int grout = 2;
  constexpr int cols = screen_w / tile;
  constexpr int rows = screen_h / tile;
  std::mt19937 random(20241);
  std::uniform_int_distribution<int> pick_colour(0, block_colour_count - 1);
  std::uniform_real_distribution<float> strength(0.03f, 0.08f);
  int tile_colour[rows][cols];
  float tile_strength[rows][cols];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      tile_colour[r][c] = pick_colour(random);
      tile_strength[r][c] = strength(random);
    }
  }
  const Rgb top = {224, 233, 247};
  const Rgb bottom = {240, 242, 248};
  for (int y = 0; y < screen_h; ++y) {
    const Rgb sky = mix(top, bottom, smoothstep(0, screen_h, y));
    for (int x = 0; x < screen_w; ++x) {
      const int tx = x % tile;
      const int ty = y % tile;
      const int r = y / tile, c = x / tile;
      Rgb p = mix(sky, block_colour(tile_colour[r][c]), tile_strength[r][c]);
      if (tx < grout || ty < grout) {
        p = darker(sky, 0.05f);
      } else if (tx == grout || ty == grout) {
        p = lighter(p, 0.4f);  // the lit edge of a tile
      } else if (tx == tile - 1 || ty == tile - 1) {
        p = darker(p, 0.025f);
      }
      // A soft shading towards the corners keeps the eye on the middle.
      const float dx = (x - screen_w / 2.0f) / (screen_w / 2.0f);
      const float dy = (y - screen_h / 2.0f) / (screen_h / 2.0f);
      p = darker(p, 0.05f * smoothstep(0.5f, 1.6f, dx * dx + dy * dy));
      put(bmp, x, y, p);
    }
  }
  return bmp;
}

BITMAP *draw_well_picture() {
  const int w = well_w + 2 * well_frame;
  const int h = well_h + 2 * well_frame;
  BITMAP *bmp = new_picture(w, h);

  // The frame: a slate-blue border whose outer slope is lit from the upper left
  // and whose inner slope falls into the well.
  const Rgb slate = {88, 106, 158};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int d = distance_to_edge(x, y, w, h);
      if (d >= well_frame) continue;
      const Side side = nearest_side(x, y, w, h);
      Rgb p;
      if (d == 0) {
        p = {22, 30, 62};
      } else if (d < 7) {
        p = faces_light(side) ? lighter(slate, 0.40f - 0.03f * d) : darker(slate, 0.32f - 0.02f * d);
      } else if (d < 15) {
        p = mix(lighter(slate, 0.10f), slate, static_cast<float>(y) / h);
      } else if (d < well_frame - 1) {
        p = faces_light(side) ? darker(slate, 0.42f) : lighter(slate, 0.28f);
      } else {
        p = {16, 22, 44};
      }
      put(bmp, x, y, p);
    }
  }
  const Rgb stud = lighter(slate, 0.15f);
  for (int y = 10; y < h; y += 60) {
    draw_stud(bmp, 10, y, stud);
    draw_stud(bmp, w - 11, y, stud);
  }
  for (int x = 70; x < w - 20; x += 50) {
    draw_stud(bmp, x, 10, stud);
    draw_stud(bmp, x, h - 11, stud);
  }

  // The inside: a deep blue that the coloured blocks stand out on, with faint
  // lines between the cells and a shadow under the upper and left edges.
  const Rgb deep_top = {32, 40, 74};
  const Rgb deep_bottom = {20, 26, 52};
  for (int y = 0; y < well_h; ++y) {
    for (int x = 0; x < well_w; ++x) {
      Rgb p = mix(deep_top, deep_bottom, static_cast<float>(y) / well_h);
      if (x % block_size == 0 || y % block_size == 0) p = lighter(p, 0.07f);
      const int edge = std::min(x, y);
      if (edge < 5) p = darker(p, 0.07f * (5 - edge));
      put(bmp, well_frame + x, well_frame + y, p);
    }
  }
  return bmp;
}

BITMAP *draw_block_sprite(int colour) {
  BITMAP *bmp = new_picture(block_size, block_size);
  const Rgb c = block_colour(colour);
  paint_bevelled_square(bmp, 0, 0, block_size, 3, c);
  // A dark rim on the lower and right edges keeps neighbouring blocks of one
  // colour apart.
  for (int i = 0; i < block_size; ++i) {
    put(bmp, i, block_size - 1, darker(c, 0.62f));
    put(bmp, block_size - 1, i, darker(c, 0.55f));
  }
  // A glint in the upper left of the face.
  put(bmp, 5, 5, lighter(c, 0.8f));
  put(bmp, 6, 5, lighter(c, 0.5f));
  put(bmp, 5, 6, lighter(c, 0.5f));
  mask_corners(bmp);
  return bmp;
}

BITMAP *draw_settled_block() {
  BITMAP *bmp = new_picture(block_size, block_size);
  // Pale grey stone: every piece turns into it once it has settled.
  const Rgb stone = {150, 160, 182};
  paint_bevelled_square(bmp, 0, 0, block_size, 2, stone);
  // An engraved square in the middle of the face.
  for (int i = 6; i <= 13; ++i) {
    put(bmp, i, 6, darker(stone, 0.28f));
    put(bmp, 6, i, darker(stone, 0.28f));
    put(bmp, i, 13, lighter(stone, 0.40f));
    put(bmp, 13, i, lighter(stone, 0.40f));
  }
  for (int i = 0; i < block_size; ++i) {
    put(bmp, i, block_size - 1, darker(stone, 0.55f));
    put(bmp, block_size - 1, i, darker(stone, 0.5f));
  }
  mask_corners(bmp);
  return bmp;
}
