// The well: 20 rows of 10 cells, each either empty or holding a settled block.
// Positions are screen pixels; a cell is 20x20.
#pragma once

#include <cstdint>

#include "app/allegro_includes.h"

constexpr int board_rows = 20;
constexpr int board_columns = 10;
constexpr int cell_size = 20;
constexpr int well_left = 220;
constexpr int well_top = 40;
constexpr int well_right_column_x = well_left + cell_size * (board_columns - 1);  // 400
constexpr int bottom_row_y = well_top + cell_size * (board_rows - 1);            // 420

class Board {
 public:
  Board();

  void reset();
  void draw() const;
  void set_cell(int row, int column);
  void clear_cell(int row, int column);
  bool clear_full_row();
  void remove_row(int row);
  // True when the piece rests (a block in the bottom row or directly on a settled
  // block); the piece is then stamped into the board.
  bool settle(const int32_t xs[4], const int32_t ys[4]);
  bool can_move(const int32_t xs[4], const int32_t ys[4], int dx, int dy) const;
  // Marks the four cells of the piece occupied.
  void stamp(const int32_t xs[4], const int32_t ys[4]);
  int occupied_count() const;

  BITMAP *cell_sprite[board_rows][board_columns];
  int32_t occupied[board_rows][board_columns];
  int32_t cell_x[board_rows][board_columns];
  int32_t cell_y[board_rows][board_columns];
};
