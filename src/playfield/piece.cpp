/*
 * Positions a piece from its pivot: moves change block 0 alone, and build derives the other three
 * blocks from it and the shape grid. After a shift, a drop or a placement, those three are out of
 * date until build runs again.
 */
#include "playfield/piece.h"

#include "app/graphics.h"
#include "app/resources.h"
#include "playfield/board.h"
#include "playfield/shape_table.h"

Piece::Piece() : sprites{nullptr, nullptr, nullptr, nullptr}, xs{0, 0, 0, 0}, ys{0, 0, 0, 0} {}

void Piece::build(int shape, int rotation, int colour) {
  BITMAP *sprite = block_sprite(colour);
  sprites[0] = sprite;
  int block = 1;
  for (int row = 0; row < grid_size; ++row) {
    for (int column = 0; column < grid_size; ++column) {
      // Each grid must hold exactly three cells marked 1, for blocks 1 to 3. A mark at row 1,
      // column 2 lies one cell above the pivot: from 300, 60 it gives 300, 40.
      if (ShapeTable::grids[shape][rotation][row][column] != 1) continue;
      sprites[block] = sprite;
      xs[block] = xs[0] + cell_size * (column - 2);
      ys[block] = ys[0] + cell_size * (row - 2);
      ++block;
    }
  }
}

void Piece::shift(bool left) {
  const int wall = left ? well_left : well_right_column_x;
  for (int i = 0; i < 4; ++i) {
    if (xs[i] == wall) return;
  }
  xs[0] += left ? -cell_size : cell_size;
}

void Piece::rotate(int shape, int &rotation, int colour) {
  const int entry_rotation = rotation;
  rotation = rotation == 3 ? 0 : rotation + 1;
  build(shape, rotation, colour);
  for (int i = 0; i < 4; ++i) {
    if (xs[i] > well_right_column_x || xs[i] < well_left) {
      // The rotation belongs to the caller, so a turn that crosses a wall restores it and rebuilds
      // the blocks to match.
      rotation = entry_rotation;
      build(shape, rotation, colour);
      return;
    }
  }
}

void Piece::drop_one() { ys[0] += cell_size; }

void Piece::place_at_spawn() {
  xs[0] = spawn_x;
  ys[0] = spawn_y;
}

void Piece::place_for_preview() {
  xs[0] = preview_x;
  ys[0] = preview_y;
}

void Piece::draw() const {
  for (int i = 0; i < 4; ++i) draw_sprite(back_buffer, sprites[i], xs[i], ys[i]);
}

void Piece::draw_to_preview() const {
  for (int i = 0; i < 4; ++i) blit(sprites[i], preview_bitmap, 0, 0, xs[i], ys[i], sprites[i]->w, sprites[i]->h);
}
