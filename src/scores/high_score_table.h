// The five best names and scores, kept in the text file highs.dat in the working
// directory: name and score of places 1 to 5 on ten lines. The table in memory is a
// working copy that every query reads afresh from the file. Several games may share the
// file: a new entry is stored into the file as it is at that moment.
#pragma once

#include <cstddef>
#include <string>

#include "app/allegro_includes.h"
#include "scores/safe_file.h"

// The value of a score text, by atoi's rule (leading white space, an optional sign,
// digits up to the first other character; 0 without digits), except that a text beyond
// the range of int has the value of the nearest end of that range.
int score_value(const std::string &text);

class HighScoreTable {
 public:
  static constexpr int slot_count = 20;
  static constexpr int place_count = 5;
  // Of a longer line only this many first characters are kept, so that no file, however
  // large, fills the memory; far more than the screen shows.
  static constexpr size_t max_line_length = 128 * 1024;

  // What the last load found; the file is rewritten only when it was read or is missing,
  // so that a file that exists but cannot be read is never replaced.
  enum class FileState { not_loaded, read, missing, unreadable };

  HighScoreTable();

  // Reads highs.dat into the slots from slot 0 on: 0 when it was opened and read, 1 when
  // it cannot be or is not a regular file (the slots are then unchanged).
  int load();
  // Loads, then tells whether the score is greater than one of the five entries.
  bool qualifies(int score);
  // Loads and stores the entry above the first of the five entries it beats, as
  // insert_at does; nothing when it beats none. No other game saves in between.
  void insert(int score, std::string name);
  // Moves the entries from the place (0 to 4) one slot down, stores the entry there and
  // rewrites highs.dat. The entry stays in memory even when the file is not written.
  void insert_at(int place, int score, const std::string &name);
  // Loads, then draws the five rows onto back_buffer in text_color: 0 when drawn, 1 (and
  // nothing drawn) when the file cannot be read. A text is drawn as far as it reaches
  // into the 640-pixel screen.
  int draw(FONT *font);

  std::string names[slot_count];
  std::string scores[slot_count];
  FileState file_state = FileState::not_loaded;
  // How highs.dat is written; tests substitute failing steps.
  const FileOps *file_ops = &stdio_file_ops;

 private:
  // insert_at with the file's lock already held.
  void store_at(int place, int score, const std::string &name);
};
