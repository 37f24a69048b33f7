/*
 * Keeps the settled blocks as flags of 0 or 1 and tests falling pieces against them. A piece
 * arrives as four pixel positions that are matched to cell positions by exact equality, so it must
 * stay on the 20-pixel grid. Once settle finds it resting, stamp turns the pixels into cells,
 * which the row clearing then counts and moves.
 */
#include "playfield/board.h"

#include "app/graphics.h"
#include "app/resources.h"

Board::Board() { reset(); }

void Board::reset() {
  for (int r = 0; r < board_rows; ++r) {
    for (int c = 0; c < board_columns; ++c) {
      occupied[r][c] = 0;
      cell_x[r][c] = well_left + cell_size * c;
      cell_y[r][c] = well_top + cell_size * r;
      cell_sprite[r][c] = nullptr;
    }
  }
}

void Board::draw() const {
  for (int r = 0; r < board_rows; ++r) {
    for (int c = 0; c < board_columns; ++c) {
      if (occupied[r][c]) draw_sprite(back_buffer, cell_sprite[r][c], cell_x[r][c], cell_y[r][c]);
    }
  }
}

void Board::set_cell(int row, int column) {
  occupied[row][column] = 1;
  cell_sprite[row][column] = resource_bitmap(RES_SETTLED_BLOCK);
}

// The sprite pointer stays behind; draw reads it only where the cell is occupied.
void Board::clear_cell(int row, int column) { occupied[row][column] = 0; }

// Removes at most one row a call, so a caller repeats it until it returns false.
bool Board::clear_full_row() {
  for (int r = 0; r < board_rows; ++r) {
    int count = 0;
    for (int c = 0; c < board_columns; ++c) count += occupied[r][c];
    if (count == board_columns) {
      remove_row(r);
      return true;
    }
  }
  return false;
}

void Board::remove_row(int row) {
  for (int c = 0; c < board_columns; ++c) clear_cell(row, c);
  // Upward, so that each cell moves exactly once.
  for (int r = row - 1; r >= 0; --r) {
    for (int c = board_columns - 1; c >= 0; --c) {
      // With row 19 removed, row 18 drops into the emptied row 19 before row 17 drops into row 18.
      if (occupied[r][c]) {
        clear_cell(r, c);
        set_cell(r + 1, c);
      }
    }
  }
}

bool Board::settle(const int32_t xs[4], const int32_t ys[4]) {
  bool resting = false;
  for (int i = 0; i < 4; ++i) {
    if (ys[i] > bottom_row_y - 1) resting = true;
  }
  for (int i = 0; i < 4 && !resting; ++i) {
    for (int r = 0; r < board_rows && !resting; ++r) {
      for (int c = 0; c < board_columns; ++c) {
        if (occupied[r][c] && cell_y[r][c] == ys[i] + cell_size && cell_x[r][c] == xs[i]) {
          resting = true;
          break;
        }
      }
    }
  }
  if (resting) stamp(xs, ys);
  return resting;
}

// With dx and dy both 0 this tests whether the piece overlaps settled blocks. The side walls are
// not tested here: Piece::shift and Piece::rotate check them.
bool Board::can_move(const int32_t xs[4], const int32_t ys[4], int dx, int dy) const {
  for (int i = 0; i < 4; ++i) {
    for (int r = 0; r < board_rows; ++r) {
      for (int c = 0; c < board_columns; ++c) {
        if (occupied[r][c] && cell_y[r][c] == ys[i] + dy && cell_x[r][c] == xs[i] + dx) return false;
      }
    }
  }
  if (dy > 0) {
    for (int i = 0; i < 4; ++i) {
      if (ys[i] > bottom_row_y) return false;
    }
  }
  return true;
}

void Board::stamp(const int32_t xs[4], const int32_t ys[4]) {
  // A block at x 300, y 60 gives row (60 - 40) / 20 = 1 and column (300 - 220) / 20 = 4.
  for (int i = 0; i < 4; ++i) set_cell((ys[i] - well_top) / cell_size, (xs[i] - well_left) / cell_size);
}

int Board::occupied_count() const {
  int count = 0;
  for (int r = 0; r < board_rows; ++r) {
    for (int c = 0; c < board_columns; ++c) count += occupied[r][c];
  }
  return count;
}
