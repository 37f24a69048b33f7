// Arbitrary bytes as highs.dat: the table must read them by the line rules, answer
// qualifies and insert as the comparison rule says, write exactly ten lines and draw
// them, without a crash, a leak or undefined behaviour. Each input is checked against
// a plain byte-by-byte model of those rules.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/graphics.h"
#include "scores/high_score_table.h"
#include "scores/safe_file.h"

namespace {

constexpr int slots = HighScoreTable::slot_count;
constexpr int places = HighScoreTable::place_count;

void check(bool ok, const char *what) {
  if (ok) return;
  std::fprintf(stderr, "high_scores_fuzz: %s\n", what);
  std::abort();
}

// The reading rules, byte by byte: a line ends at LF (a CR right before it belongs to
// the line end); a read after the end of the file has been met leaves its slot alone;
// the end of the file is tested before each pair; at most 20 pairs.
void model_load(const uint8_t *data, size_t size, std::string *names, std::string *scores) {
  size_t pos = 0;
  bool at_end = false;
  auto read_line = [&](std::string &slot) {
    if (at_end) return;
    slot.clear();
    for (;;) {
      if (pos == size) {
        at_end = true;
        return;
      }
      const char c = static_cast<char>(data[pos++]);
      if (c == '\n') {
        if (!slot.empty() && slot.back() == '\r') slot.pop_back();
        return;
      }
      slot += c;
    }
  };
  for (int k = 0; !at_end && k < slots; ++k) {
    read_line(names[k]);
    read_line(scores[k]);
  }
}

// atoi's rule, saturating at the ends of int (C string: it stops at a NUL).
int model_value(const std::string &text) {
  const char *p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 1LL << 40) value = 1LL << 40;  // far beyond int; stays beyond it
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int model_place(const std::string *scores, int score) {
  for (int i = 0; i < places; ++i) {
    if (score > model_value(scores[i])) return i;
  }
  return -1;
}

std::string read_back() {
  std::ifstream in("highs.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  set_color_depth(16);
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  back_buffer = create_bitmap(640, 480);
  text_color = makecol(12, 31, 117);
  // A working directory of its own under TMPDIR (run.sh points that at memory where it
  // can: every write of highs.dat syncs).
  std::string dir = (std::filesystem::temp_directory_path() / "tessora-fuzz-XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  std::filesystem::current_path(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  {
    std::ofstream out("highs.dat", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  }

  // Slots hold markers first, so that those a load does not reach show.
  HighScoreTable table;
  std::string names[slots], scores[slots];
  for (int i = 0; i < slots; ++i) {
    table.names[i] = names[i] = "m" + std::to_string(i);
    table.scores[i] = scores[i] = std::to_string(i);
  }
  check(table.load() == 0, "load of a readable file");
  model_load(data, size, names, scores);
  for (int i = 0; i < slots; ++i) {
    check(table.names[i] == names[i], "names after load");
    check(table.scores[i] == scores[i], "scores after load");
  }

  // Scores around every entry's value and the ends of int.
  std::vector<int> candidates = {INT_MIN, -1, 0, 1, INT_MAX};
  for (int i = 0; i < places; ++i) {
    const long long v = model_value(scores[i]);
    check(score_value(scores[i]) == v, "score_value");
    for (long long d = -1; d <= 1; ++d) {
      if (v + d >= INT_MIN && v + d <= INT_MAX) candidates.push_back(static_cast<int>(v + d));
    }
  }
  for (int score : candidates) {
    check(table.qualifies(score) == (model_place(scores, score) >= 0), "qualifies");
  }

  // One insertion, of a score and a name picked by the input.
  const int score = candidates[size % candidates.size()];
  const std::string name = names[size % slots];
  const std::string before = read_back();
  const int place = model_place(scores, score);
  table.insert(score, name);
  if (place < 0) {
    check(read_back() == before, "file untouched when the score does not qualify");
  } else {
    for (int i = place + places - 1; i > place; --i) {
      names[i] = names[i - 1];
      scores[i] = scores[i - 1];
    }
    names[place] = name;
    scores[place] = std::to_string(score);
    std::string expected;
    for (int i = 0; i < places; ++i) expected += names[i] + "\n" + scores[i] + "\n";
    check(read_back() == expected, "the ten lines written");
  }
  for (int i = 0; i < slots; ++i) {
    check(table.names[i] == names[i], "names after insert");
    check(table.scores[i] == scores[i], "scores after insert");
  }
  for (const auto &entry : std::filesystem::directory_iterator(".")) {
    check(!is_temporary_name(entry.path().filename().string(), "highs.dat"),
          "no temporary file left");
  }

  clear_bitmap(back_buffer);
  check(table.draw(font) == 0, "draw of a readable file");
  return 0;
}
