// Full rows: removing them, points, speed and the powers they earn.
#include "play/line_clear.h"

#include "app/game.h"
#include "app/sound.h"
#include "playfield/board.h"
#include "playfield/piece.h"
#include "play/timing.h"

namespace {

constexpr int bottom_power_threshold = 10;
constexpr int all_power_threshold = 30;

// 0.98 to the n by repeated squaring, each product a double.
double speed_factor_power(unsigned n) {
  double x = 0.98;
  double y = n % 2 ? x : 1.0;
  while (n >>= 1) {
    x = x * x;
    if (n % 2) y = y * x;
  }
  return y;
}

}  // namespace

int fall_delay_for(int n) { return static_cast<int>(speed_factor_power(static_cast<unsigned>(n)) * 60.0); }

// The topmost full row is removed. Rows above it move down; when that moves settled
// blocks into the falling piece, the piece moves down with the rows it lay among.
static bool clear_row_beside_piece(Game &game) {
  if (!game.board->clear_full_row()) return false;
  if (game.game_over) return true;  // the last piece is part of the board already
  Piece &piece = *game.piece;
  piece.build(game.current_shape, game.current_rotation, game.current_colour);
  if (!game.board->can_move(piece.xs, piece.ys, 0, 0)) {
    piece.drop_one();
    piece.build(game.current_shape, game.current_rotation, game.current_colour);
  }
  return true;
}

void Game::line_clear_step() {
  if (!clear_row_beside_piece(*this)) return;
  play_once(line_sound);
  score += 100;
  base_fall_delay = fall_delay_for(score / 100);
  clear_all_progress += 1;
  clear_bottom_progress += 1;
  int k = 1;
  while (clear_row_beside_piece(*this)) {
    ++k;
    clear_all_progress += k;
    clear_bottom_progress += k;
    score += 100 * k;
  }
  if (clear_bottom_progress >= bottom_power_threshold) {
    ++clear_bottom_powers;
    clear_bottom_progress = 0;
  }
  if (clear_all_progress >= all_power_threshold) {
    ++clear_all_powers;
    clear_all_progress = 0;
  }
}
