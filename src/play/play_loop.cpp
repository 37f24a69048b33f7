// A game in play: dealing pieces, the loop of logic updates and frames, the fall step.
#include "app/focus.h"
#include "app/game.h"
#include "app/graphics.h"
#include "platform/quit_request.h"
#include "app/screen_copy.h"
#include "app/sound.h"
#include "platform/display_sync.h"
#include "playfield/board.h"
#include "playfield/piece.h"
#include "play/random.h"
#include "play/timing.h"

void Game::start_new_game() {
  ++games_started;
  game_over = false;
  paused = false;
  score = 0;
  tick_counter.store(0);
  fall_delay = starting_fall_delay;
  base_fall_delay = starting_fall_delay;
  clear_all_powers = 0;
  clear_bottom_powers = 0;
  clear_all_progress = 0;
  clear_bottom_progress = 0;
  // Only a game in play pauses on a focus loss: one from the screens before it is
  // forgotten.
  take_focus_loss();
  board->reset();
  deal_first_pieces();
}

namespace {

// Paints the next piece into the preview, then puts the current one at the spawn.
void place_pieces(Piece &piece, int current_shape, int current_rotation, int current_colour, int next_shape,
                  int next_rotation, int next_colour) {
  piece.place_for_preview();
  piece.build(next_shape, next_rotation, next_colour);
  piece.draw_to_preview();
  piece.place_at_spawn();
  piece.build(current_shape, current_rotation, current_colour);
}

}  // namespace

void Game::deal_first_pieces() {
  clear_to_color(preview_bitmap, makecol(255, 0, 255));
  current_shape = random_int(0, 6);
  current_rotation = 0;
  current_colour = random_int(0, 4);
  next_shape = random_int(0, 6);
  next_rotation = 0;
  next_colour = random_int(0, 4);
  place_pieces(*piece, current_shape, current_rotation, current_colour, next_shape, next_rotation, next_colour);
}

void Game::spawn_next_piece() {
  clear_to_color(preview_bitmap, makecol(255, 0, 255));
  current_shape = next_shape;
  current_rotation = next_rotation;
  current_colour = next_colour;
  next_shape = random_int(0, 6);
  next_rotation = 0;
  next_colour = random_int(0, 4);
  place_pieces(*piece, current_shape, current_rotation, current_colour, next_shape, next_rotation, next_colour);
}

bool Game::play() {
  stop_playing(music);
  show_next_frame_whole();
  while (!game_over && !quit_requested()) {
    run_batch();
    draw_frame_if_changed();
    // One frame per batch: the next waits for the tick of the next update.
    if (!game_over) wait_for_logic_tick();
  }
  // A game the player closes is left as it stands: no name entry, nothing saved.
  if (quit_requested()) return false;
  return end_of_game();
}

void Game::run_batch() {
  update_budget = batch_size;
  while (tick_counter.load() > 0 && update_budget > 0) logic_update();
}

void Game::logic_update() {
  take_pending_input();
  handle_input();
  if (fall_ticks > fall_delay) fall_step();
  line_clear_step();
  piece->build(current_shape, current_rotation, current_colour);
  --update_budget;
  tick_counter.fetch_sub(1);
  ++fall_ticks;
}

void Game::fall_step() {
  // A sideways move of this update has moved the pivot alone: bring the other blocks
  // along, so that the piece is tested and stamped whole.
  piece->build(current_shape, current_rotation, current_colour);
  if (board->settle(piece->xs, piece->ys)) {
    play_once(land_sound);
    spawn_next_piece();
    if (!board->can_move(piece->xs, piece->ys, 0, 0)) {
      // The new piece enters cells that settled blocks hold: it cannot fall through
      // them, so it ends the game where it stands.
      board->stamp(piece->xs, piece->ys);
      game_over = true;
    } else if (board->settle(piece->xs, piece->ys)) {
      game_over = true;
    }
  } else {
    piece->drop_one();
  }
  fall_ticks = 0;
}
