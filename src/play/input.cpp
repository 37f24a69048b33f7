// The input step: the keys held at this moment move, rotate and drop the piece, pause
// the game, spend the powers and end the game. Repeats are counted in logic updates.
#include "app/focus.h"
#include "app/game.h"
#include "platform/key_sync.h"
#include "playfield/board.h"
#include "playfield/piece.h"
#include "play/timing.h"

namespace {

constexpr float move_repeat_last = 6;    // a held move acts every 8 open updates
constexpr float rotate_repeat_last = 20;  // a held Z acts every 21 updates
constexpr float down_repeat_last = 20;
constexpr int fast_fall_delay = 2;

// One sideways key: a try in the first update it is seen and then in every 8th.
void sideways(Game &game, int key_code, float &repeat, bool left) {
  if (!key[key_code]) {
    repeat = 0;
    return;
  }
  if (repeat == 0) {
    Piece &piece = *game.piece;
    if (game.board->can_move(piece.xs, piece.ys, left ? -20 : 20, 0)) piece.shift(left);
    repeat = 1;
  } else if (repeat > move_repeat_last) {
    repeat = 0;
  } else {
    repeat += 1;
  }
}

// Turns the piece into the first of the next rotations that stands free, or back to
// where it started.
void rotate_to_fit(Game &game) {
  Piece &piece = *game.piece;
  const int start_rotation = game.current_rotation;
  piece.rotate(game.current_shape, game.current_rotation, game.current_colour);
  while (!(game.board->can_move(piece.xs, piece.ys, 0, 0) && game.board->can_move(piece.xs, piece.ys, 0, 20)) &&
         game.current_rotation != start_rotation) {
    piece.rotate(game.current_shape, game.current_rotation, game.current_colour);
  }
}

}  // namespace

void Game::handle_input() {
  release_keys_let_go();
  if (fall_ticks < fall_delay) {
    sideways(*this, KEY_LEFT, left_repeat, true);
    sideways(*this, KEY_RIGHT, right_repeat, false);
  }

  if (key[KEY_Z]) {
    if (rotate_repeat == 0) {
      rotate_to_fit(*this);
      rotate_repeat = 1;
    } else if (rotate_repeat >= rotate_repeat_last) {
      rotate_repeat = 0;
    } else {
      rotate_repeat += 1;
    }
  } else {
    rotate_repeat = 0;
  }

  if (key[KEY_DOWN]) {
    if (down_repeat == 0) {
      fall_delay = fast_fall_delay;
      down_repeat = 1;
    } else if (down_repeat >= down_repeat_last) {
      down_repeat = 0;
    } else {
      down_repeat += 1;
    }
  } else {
    down_repeat = 0;
    fall_delay = base_fall_delay;
  }

  // A game whose window has lost the focus pauses as if P had been pressed; a game
  // that Esc has ended does not.
  const bool focus_lost = take_focus_loss() && !game_over;
  if ((key[KEY_P] && pause_latch == 0) || focus_lost) {
    pause_latch = 1;
    pause_loop();
  } else if (!key[KEY_P]) {
    pause_latch = 0;
  }

  if (!key[KEY_X]) {
    clear_all_latch = 0;
  } else if (clear_all_latch == 0 && clear_all_powers > 0) {
    clear_all_latch = 1;
    // Spent even on an empty well, where it has nothing to clear.
    clear_all_powers -= 1;
    use_clear_all_power();
  }

  if (!key[KEY_C]) {
    clear_bottom_latch = 0;
  } else if (clear_bottom_latch == 0 && clear_bottom_powers > 0) {
    clear_bottom_latch = 1;
    if (use_clear_bottom_power()) clear_bottom_powers -= 1;
  }

  if (key[KEY_ESC]) game_over = true;
}

bool Game::use_clear_all_power() {
  const bool acted = board->occupied_count() > 0;
  board->reset();
  return acted;
}

bool Game::use_clear_bottom_power() {
  piece->build(current_shape, current_rotation, current_colour);
  Board lowered = *board;
  lowered.remove_row(board_rows - 1);
  if (!lowered.can_move(piece->xs, piece->ys, 0, 0)) {
    // The rows coming down would run into the piece: it comes down with them, unless
    // it already stands in the bottom row.
    for (int i = 0; i < 4; ++i) {
      if (piece->ys[i] >= bottom_row_y) return false;
    }
    piece->drop_one();
    piece->build(current_shape, current_rotation, current_colour);
  }
  *board = lowered;
  return true;
}
