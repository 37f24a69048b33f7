// The five best names and scores, kept in the text file highs.dat in the working
// directory: name and score of places 1 to 5 on ten lines. The table in memory is a
// working copy that every query reads afresh from the file. Several games may share the
// file: a new entry is stored into the file as it is at that moment. An entry that could
// not be written stays in the table until the program ends, and the next save that can
// be written writes it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/allegro_includes.h"
#include "scores/safe_file.h"

// The value of a score text, by atoi's rule (leading white space, an optional sign,
// digits up to the first other character; 0 without digits), except that a text beyond
// the range of int has the value of the nearest end of that range.
int score_value(const std::string &text);

// Where the high-score screen tells, in the small font, that an entry waits to be saved:
// below the last row (y 350 in the title font) and above the screen's bottom edge.
constexpr int save_failure_y = 440;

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

  // An entry stored into the table.
  struct Entry {
    int score;
    std::string name;
  };

  HighScoreTable();

  // Reads highs.dat into the slots from slot 0 on: 0 when it was opened and read, 1 when
  // it cannot be or is not a regular file (the slots are then unchanged). The entries no
  // save has written yet are then put back, as insert would place them.
  int load();
  // Loads, then tells whether the score is greater than one of the five entries.
  bool qualifies(int score);
  // Loads and stores the entry above the first of the five entries it beats, as
  // insert_at does; nothing when it beats none. No other game saves in between.
  void insert(int score, std::string name);
  // Moves the entries from the place (0 to 4) one slot down, stores the entry there and
  // rewrites highs.dat. When the file is not written the entry is kept in `unsaved`.
  void insert_at(int place, int score, const std::string &name);
  // Loads, then draws the five rows onto back_buffer in text_color: 0 when drawn, 1 (and
  // nothing drawn) when the file cannot be read and no entry waits to be saved. A text
  // is drawn as far as it reaches into the 640-pixel screen.
  int draw(FONT *font);

  std::string names[slot_count];
  std::string scores[slot_count];
  FileState file_state = FileState::not_loaded;
  // The entries that no save could write yet, oldest first. Every load puts them back
  // into the table it read, each above the first entry it beats; one that beats none
  // has lost its place and is dropped. A save that succeeds writes them with the rest.
  std::vector<Entry> unsaved;
  // Why the last save failed, in a few words for the player; empty after one succeeds.
  std::string save_failure;
  // How highs.dat is written; tests substitute failing steps.
  const FileOps *file_ops = &stdio_file_ops;

 private:
  // insert_at with the file's lock already held.
  void store_at(int place, int score, const std::string &name);
  // Moves slots place..place+3 one slot down and puts the entry at the place.
  void place_entry(int place, int score, const std::string &name);
  // Puts the unsaved entries back into slots just read, dropping those that beat none.
  void put_back_unsaved();

  // Why the file could not be read at the last load, for save_failure.
  std::string read_failure_;
};
