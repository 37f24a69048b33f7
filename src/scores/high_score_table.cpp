#include "scores/high_score_table.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/graphics.h"

namespace {

const char file_name[] = "highs.dat";

bool is_missing(const char *path) {
  std::error_code error;
  return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

// Reads one line into the slot, unless an earlier read has already met the end of the
// file (the slot then keeps what it holds). A line ends at LF, which is consumed; a CR
// right before the LF belongs to the line end.
void read_line(std::istream &in, std::string &slot) {
  if (!in.good()) return;
  std::getline(in, slot);
  if (!in.eof() && !slot.empty() && slot.back() == '\r') slot.pop_back();
}

}  // namespace

int score_value(const std::string &text) {
  // strtoll rather than atoi: it saturates instead of overflowing.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

HighScoreTable::HighScoreTable() = default;

int HighScoreTable::load() {
  // Binary, so that the line-end rule is the same everywhere and no byte has a meaning
  // of its own (text mode on Windows would end the file at a ^Z).
  std::ifstream in(file_name, std::ios::binary);
  if (!in.is_open()) {
    file_state = is_missing(file_name) ? FileState::missing : FileState::unreadable;
    return 1;
  }

  // Read into a copy, so that a read error (a directory, a failing disk) leaves the
  // slots as they were.
  std::string read_names[slot_count];
  std::string read_scores[slot_count];
  std::copy(std::begin(names), std::end(names), read_names);
  std::copy(std::begin(scores), std::end(scores), read_scores);

  // The end of the file is tested only before each pair.
  for (int k = 0; in.good() && k < slot_count; ++k) {
    read_line(in, read_names[k]);
    read_line(in, read_scores[k]);
  }
  if (in.bad()) {
    file_state = FileState::unreadable;
    return 1;
  }

  std::move(std::begin(read_names), std::end(read_names), names);
  std::move(std::begin(read_scores), std::end(read_scores), scores);
  file_state = FileState::read;
  return 0;
}

bool HighScoreTable::qualifies(int score) {
  load();
  for (int i = 0; i < place_count; ++i) {
    if (score > score_value(scores[i])) return true;
  }
  return false;
}

void HighScoreTable::insert(int score, std::string name) {
  load();
  // The first entry it beats, from the top; among equal scores the new one goes below.
  for (int i = 0; i < place_count; ++i) {
    if (score > score_value(scores[i])) {
      insert_at(i, score, name);
      return;
    }
  }
}

void HighScoreTable::insert_at(int place, int score, const std::string &name) {
  if (place < 0 || place >= place_count) return;
  const std::string entry = name;  // name may be one of the slots moved below

  // Slots place..place+3 move to place+1..place+4 (at most slot 8); place+4 is dropped.
  for (int i = place + place_count - 1; i > place; --i) {
    names[i] = std::move(names[i - 1]);
    scores[i] = std::move(scores[i - 1]);
  }
  names[place] = entry;
  scores[place] = std::to_string(score);

  // A file that exists but could not be read is kept: the slots do not hold its entries.
  const bool may_write = file_state == FileState::read || file_state == FileState::missing ||
                         (file_state == FileState::not_loaded && is_missing(file_name));
  if (!may_write) return;

  std::vector<std::string> lines;
  for (int i = 0; i < place_count; ++i) {
    lines.push_back(names[i]);
    lines.push_back(scores[i]);
  }
  if (replace_file_lines(file_name, lines, *file_ops)) file_state = FileState::read;
}

int HighScoreTable::draw(FONT *font) {
  if (load() != 0) return 1;
  for (int i = 0; i < place_count; ++i) {
    const int y = 150 + 50 * i;
    textprintf_ex(back_buffer, font, 20, y, text_color, -1, "%d:", i + 1);
    // Names and scores are plain text, never a format.
    textout_ex(back_buffer, font, names[i].c_str(), 80, y, text_color, -1);
    textout_ex(back_buffer, font, scores[i].c_str(), 305, y, text_color, -1);
  }
  return 0;
}
