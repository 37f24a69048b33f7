// The high-score screen of the main menu: drawn once, then it waits for a key.
#include "app/game.h"
#include "app/graphics.h"
#include "app/key_wait.h"
#include "app/screen_copy.h"
#include "scores/high_score_table.h"

void Game::show_high_scores() {
  empty_key_queue();
  show_next_frame_whole();
  draw_high_scores();
  wait_for_key(true);
}

void Game::draw_high_scores() {
  clear_to_color(back_buffer, makecol(255, 255, 255));
  blit(background, back_buffer, 0, 0, 0, 0, background->w, background->h);
  textprintf_ex(back_buffer, title_font, 180, 30, text_color, -1, "!HIGH SCORE!");
  textprintf_ex(back_buffer, title_font, 240, 80, text_color, -1, "TOP 5");
  high_scores->draw(title_font);
  show_back_buffer();
}
