// The sequence that closes every game: the fade, the name entry for a score that
// earns a place, and the game-over screen.
#include "app/game.h"
#include "app/graphics.h"
#include "platform/key_sync.h"
#include "app/key_wait.h"
#include "platform/quit_request.h"
#include "app/screen_copy.h"
#include "play/timing.h"
#include "scores/fade.h"
#include "scores/high_score_table.h"
#include "scores/name_editor.h"

bool Game::end_of_game() {
  tessora::fade_out(2);
  // The queue is not emptied first: a key pressed during the game ends the wait at once.
  // The screen shows the end of the fade, not back_buffer.
  if (!wait_for_key(false)) return false;
  check_high_score();
  if (quit_requested()) return false;
  return show_game_over();
}

void Game::check_high_score() {
  if (high_scores->qualifies(score)) enter_name();
}

void Game::enter_name() {
  NameEditor editor;
  empty_key_queue();
  show_next_frame_whole();
  // The screen changes only with the keys typed: it is composed after them.
  bool compose = true;
  for (;;) {
    // Closed at the name entry: the name is not stored.
    if (quit_requested()) return;
    if (keypressed()) {
      editor.handle_key(readkey());
      compose = true;
      continue;
    }
    if (compose) {
      draw_name_entry(editor);
    } else {
      refresh_screen();
    }
    compose = false;
    release_keys_let_go();
    if ((key[KEY_END] || key[KEY_ENTER]) && !editor.name.empty()) break;
    wait_for_frame_tick();
  }
  high_scores->insert(score, editor.name);
}

void Game::draw_name_entry(const NameEditor &editor) {
  // This screen clears to black; the background covers it as far as it reaches.
  clear_bitmap(back_buffer);
  blit(background, back_buffer, 0, 0, 0, 0, background->w, background->h);
  textprintf_ex(back_buffer, title_font, 108, 50, text_color, -1, "!NEW HIGH SCORE!");
  textprintf_ex(back_buffer, font, 20, 200, text_color, -1, "Enter your name:");
  // The name is the player's text: drawn as it is, never as a format.
  textout_ex(back_buffer, font, editor.name.c_str(), 150, 200, text_color, -1);
  vline(back_buffer, 150 + 8 * editor.cursor, 198, 208, text_color);
  show_back_buffer();
}

bool Game::show_game_over() {
  show_next_frame_whole();
  // The screen stands still: composed once, then only shown again.
  draw_game_over();
  while (!quit_requested()) {
    // Another game is run by the caller, so that replays do not nest.
    release_keys_let_go();
    if (key[KEY_Y]) return true;
    if (key[KEY_N]) return false;
    wait_for_frame_tick();
    refresh_screen();
  }
  return false;
}

void Game::draw_game_over() {
  clear_to_color(back_buffer, makecol(255, 255, 255));
  blit(background, back_buffer, 0, 0, 0, 0, background->w, background->h);
  rect(back_buffer, 140, 92, 490, 40, text_color);
  textprintf_ex(back_buffer, title_font, 150, 50, text_color, -1, "!!!GAME OVER!!!");
  textprintf_ex(back_buffer, title_font, 50, 200, text_color, -1, "Your score was:");
  textprintf_ex(back_buffer, title_font, 50, 250, text_color, -1, "%d", score);
  textprintf_ex(back_buffer, title_font, 170, 350, text_color, -1, "Play again:");
  textprintf_ex(back_buffer, title_font, 200, 400, text_color, -1, "Y or N");
  show_back_buffer();
}
