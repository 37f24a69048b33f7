// The falling piece: four blocks, each with a sprite and a pixel position; block 0 is
// the pivot. Shape, rotation and colour are kept by the caller.
#pragma once

#include <cstdint>

#include "app/allegro_includes.h"

constexpr int spawn_x = 300;
constexpr int spawn_y = 60;
constexpr int preview_x = 40;
constexpr int preview_y = 40;

class Piece {
 public:
  Piece();

  void build(int shape, int rotation, int colour);
  void shift(bool left);
  void rotate(int shape, int &rotation, int colour);
  void drop_one();
  void place_at_spawn();
  void place_for_preview();
  void draw() const;
  void draw_to_preview() const;

  BITMAP *sprites[4];
  int32_t xs[4];
  int32_t ys[4];
};
