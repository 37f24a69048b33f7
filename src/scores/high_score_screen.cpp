// The high-score screen of the main menu: drawn once, then it waits for a key.
#include <algorithm>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/graphics.h"
#include "app/key_wait.h"
#include "app/screen_copy.h"
#include "scores/high_score_table.h"

namespace {

constexpr int screen_width = 640;
constexpr int margin = 8;

// The text in lines that fit the screen between its margins, broken at spaces (a word
// wider than that line stays whole and is cut at the edge).
std::vector<std::string> fold(const std::string &text, FONT *f) {
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && text_length(f, longer.c_str()) > screen_width - 2 * margin) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    start = end + 1;
  }
  lines.push_back(line);
  return lines;
}

// Under the rows while an entry waits to be saved: what went wrong, in the small font,
// centred, well below the last row (y 350 and the title font's height). One line, or
// two for a long reason.
void draw_save_failure(const HighScoreTable &table) {
  if (table.unsaved.empty()) return;
  const std::string text =
      std::string(table.unsaved.size() == 1 ? "The score could not be saved: "
                                            : "The scores could not be saved: ") +
      table.save_failure;
  int y = save_failure_y;
  for (const std::string &line : fold(text, font)) {
    const int x = std::max(0, (screen_width - text_length(font, line.c_str())) / 2);
    // The reason is the system's text: drawn as it is, never as a format.
    textout_ex(back_buffer, font, line.c_str(), x, y, text_color, -1);
    y += text_height(font) + 4;
  }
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
