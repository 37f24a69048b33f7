// The high-score screen of the main menu: drawn once, then it waits for a key.
#include <algorithm>
#include <string>

#include "app/game.h"
#include "app/graphics.h"
#include "app/key_wait.h"
#include "app/screen_copy.h"
#include "scores/high_score_table.h"

namespace {

// The line under the rows while an entry waits to be saved: what went wrong, in the
// small font, centred, well below the last row (y 350 and the title font's height).
void draw_save_failure(const HighScoreTable &table) {
  if (table.unsaved.empty()) return;
  const std::string line =
      std::string(table.unsaved.size() == 1 ? "The score could not be saved: "
                                            : "The scores could not be saved: ") +
      table.save_failure;
  const int x = std::max(0, (640 - text_length(font, line.c_str())) / 2);
  // The reason is the system's text: drawn as it is, never as a format.
  textout_ex(back_buffer, font, line.c_str(), x, save_failure_y, text_color, -1);
}

}  // namespace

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
  high_scores->draw(title_font);  // reads the file: the entries waiting are known after it
  draw_save_failure(*high_scores);
  show_back_buffer();
}
