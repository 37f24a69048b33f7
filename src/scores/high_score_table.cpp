#include "scores/high_score_table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/graphics.h"
#include "platform/display_loss.h"

namespace {

const char file_name[] = "highs.dat";

bool is_missing(const char *path) {
  std::error_code error;
  return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

// The lines of a file by the table's rules, read through a buffer of its own so that a
// line of any length costs only the time to pass over it. A line ends at LF, which is
// consumed; a CR right before the LF belongs to the line end. Of a longer line only the
// first max_line_length characters are kept; the rest is passed over, so the lines after
// it are still the ones that follow it.
class LineReader {
 public:
  explicit LineReader(FILE *file) : file_(file) {}

  // Reads one line into the slot, unless an earlier read has already met the end of the
  // file (the slot then keeps what it holds).
  void read_line(std::string &slot) {
    if (at_end_) return;
    slot.clear();
    bool cut = false;  // characters beyond the bound were passed over
    for (;;) {
      if (next_ == end_ && !fill()) break;
      const char *start = buffer_ + next_;
      const char *line_feed =
          static_cast<const char *>(std::memchr(start, '\n', end_ - next_));
      const size_t count = line_feed ? static_cast<size_t>(line_feed - start) : end_ - next_;
      // One character beyond the bound is kept for now, so that a CR there can still be
      // told from a character of the line.
      const size_t keep = HighScoreTable::max_line_length + 1;
      const size_t room = keep - std::min(slot.size(), keep);
      slot.append(start, std::min(count, room));
      if (count > room) cut = true;
      next_ += count;
      if (line_feed) {
        ++next_;
        if (!cut && !slot.empty() && slot.back() == '\r') slot.pop_back();
        break;
      }
    }
    if (slot.size() > HighScoreTable::max_line_length) slot.resize(HighScoreTable::max_line_length);
  }

  bool at_end() const { return at_end_; }
  bool failed() const { return failed_; }
  int error() const { return error_; }  // errno of a failed read

 private:
  // False at the end of the file or on a read error; either one is meeting the end.
  bool fill() {
    next_ = 0;
    end_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (end_ > 0) return true;
    at_end_ = true;
    failed_ = std::ferror(file_) != 0;
    if (failed_) error_ = errno;
    return false;
  }

  FILE *file_;
  char buffer_[64 * 1024];
  size_t next_ = 0;
  size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  int error_ = 0;
};

// Why highs.dat could not be read, with the errno of the failed open or read.
std::string read_failure(int error) {
  std::error_code e;
  const std::filesystem::file_type type = std::filesystem::status(file_name, e).type();
  if (!e && type != std::filesystem::file_type::regular &&
      type != std::filesystem::file_type::not_found) {
    return std::string(file_name) + " is not a regular file";
  }
  return std::string(file_name) + " cannot be read: " + std::strerror(error != 0 ? error : EIO);
}

// Takes each entry out of the slot where it stands (the first from the top that holds
// its name and score), the slots below moving one up.
void take_out(std::string names[], std::string scores[],
              const std::vector<HighScoreTable::Entry> &entries) {
  const int last = HighScoreTable::slot_count - 1;
  for (const HighScoreTable::Entry &entry : entries) {
    const std::string score = std::to_string(entry.score);
    for (int i = 0; i <= last; ++i) {
      if (names[i] != entry.name || scores[i] != score) continue;
      std::move(names + i + 1, names + last + 1, names + i);
      std::move(scores + i + 1, scores + last + 1, scores + i);
      names[last].clear();
      scores[last].clear();
      break;
    }
  }
}

// The start of the text that reaches into the screen when drawn from x with the font:
// the rest could not show, and drawing it would only cost time (and, for a text of many
// megabytes, overflow the positions of the glyphs). The characters are taken as Allegro
// takes them when it draws.
std::string visible_part(FONT *font, const std::string &text, int x) {
  constexpr int screen_width = 640;
  const char *start = text.c_str();  // a NUL byte ends the text for Allegro too
  const char *p = start;
  std::string glyph;
  while (x < screen_width) {
    const char *next = p;
    if (ugetxc(&next) == 0) break;
    glyph.assign(p, next);  // decoded again from the same bytes: the same character
    x += std::max(1, text_length(font, glyph.c_str()));
    p = next;
  }
  return std::string(start, p);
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
  // of its own (text mode on Windows would end the file at a ^Z). Only a regular file:
  // a FIFO, a device or a directory counts as a file that cannot be read.
  bool missing = false;
  FILE *file = open_regular_file(file_name, missing);
  if (!file) {
    const int error = errno;
    file_state = missing ? FileState::missing : FileState::unreadable;
    if (!missing) read_failure_ = read_failure(error);
    return 1;
  }

  // Read into a copy, so that a read error (a failing disk) leaves the slots as they were.
  std::string read_names[slot_count];
  std::string read_scores[slot_count];
  std::copy(std::begin(names), std::end(names), read_names);
  std::copy(std::begin(scores), std::end(scores), read_scores);
  // The entries not yet saved are put back below; taken out first, a slot that a short
  // file does not reach would hold one of them twice.
  take_out(read_names, read_scores, unsaved);

  // The end of the file is tested only before each pair.
  LineReader in(file);
  for (int k = 0; !in.at_end() && k < slot_count; ++k) {
    in.read_line(read_names[k]);
    in.read_line(read_scores[k]);
  }
  std::fclose(file);
  if (in.failed()) {
    file_state = FileState::unreadable;
    read_failure_ = read_failure(in.error());
    return 1;
  }

  std::move(std::begin(read_names), std::end(read_names), names);
  std::move(std::begin(read_scores), std::end(read_scores), scores);
  file_state = FileState::read;
  put_back_unsaved();
  return 0;
}

void HighScoreTable::put_back_unsaved() {
  // Oldest first, each by the rule of insert: among equal scores it goes below.
  std::vector<Entry> kept;
  for (Entry &entry : unsaved) {
    for (int i = 0; i < place_count; ++i) {
      if (entry.score > score_value(scores[i])) {
        place_entry(i, entry.score, entry.name);
        kept.push_back(std::move(entry));
        break;
      }
    }
  }
  unsaved = std::move(kept);
  if (unsaved.empty()) save_failure.clear();
}

bool HighScoreTable::qualifies(int score) {
  load();
  for (int i = 0; i < place_count; ++i) {
    if (score > score_value(scores[i])) return true;
  }
  return false;
}

void HighScoreTable::insert(int score, std::string name) {
  // From the reading of the file to its replacement no other game saves: the entry goes
  // into the table as the file holds it now, whatever other games stored since the
  // last look.
  const ReplaceLock lock(file_name);
  load();
  // The first entry it beats, from the top; among equal scores the new one goes below.
  for (int i = 0; i < place_count; ++i) {
    if (score > score_value(scores[i])) {
      store_at(i, score, name);
      return;
    }
  }
}

void HighScoreTable::insert_at(int place, int score, const std::string &name) {
  const ReplaceLock lock(file_name);
  store_at(place, score, name);
}

void HighScoreTable::place_entry(int place, int score, const std::string &name) {
  const std::string entry = name;  // name may be one of the slots moved below
  // Slots place..place+3 move to place+1..place+4 (at most slot 8); place+4 is dropped.
  for (int i = place + place_count - 1; i > place; --i) {
    names[i] = std::move(names[i - 1]);
    scores[i] = std::move(scores[i - 1]);
  }
  names[place] = entry;
  scores[place] = std::to_string(score);
}

void HighScoreTable::store_at(int place, int score, const std::string &name) {
  if (place < 0 || place >= place_count) return;
  const std::string entry = name;  // name may be one of the slots moved below
  place_entry(place, score, entry);

  // A file that exists but could not be read is kept: the slots do not hold its entries.
  const bool may_write = file_state == FileState::read || file_state == FileState::missing ||
                         (file_state == FileState::not_loaded && is_missing(file_name));
  if (!may_write) {
    unsaved.push_back({score, entry});
    save_failure = file_state == FileState::unreadable
                       ? read_failure_
                       : std::string(file_name) + " has not been read";
    return;
  }

  std::vector<std::string> lines;
  for (int i = 0; i < place_count; ++i) {
    lines.push_back(names[i]);
    lines.push_back(scores[i]);
  }
  // A display lost meanwhile ends the program only once the file is written.
  const DisplayLossHold hold;
  int error = 0;
  if (replace_file_lines(file_name, lines, *file_ops, &error)) {
    file_state = FileState::read;
    unsaved.clear();  // written with the rest, or no longer among the five
    save_failure.clear();
  } else {
    unsaved.push_back({score, entry});
    save_failure = std::strerror(error);
  }
}

int HighScoreTable::draw(FONT *font) {
  // Without a file to read, entries kept from failed saves are still the table.
  if (load() != 0 && unsaved.empty()) return 1;
  for (int i = 0; i < place_count; ++i) {
    const int y = 150 + 50 * i;
    textprintf_ex(back_buffer, font, 20, y, text_color, -1, "%d:", i + 1);
    // Names and scores are plain text, never a format.
    textout_ex(back_buffer, font, visible_part(font, names[i], 80).c_str(), 80, y, text_color, -1);
    textout_ex(back_buffer, font, visible_part(font, scores[i], 305).c_str(), 305, y, text_color, -1);
  }
  return 0;
}
