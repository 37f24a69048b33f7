// HighScoreTable against real highs.dat files in a fresh working directory: what load,
// qualifies and insert make of each file, what is written, what survives a failed write,
// and what draw and the high-score screen put on the bitmap.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/graphics.h"
#include "key_queue.h"
#include "scores/high_score_table.h"
#include "scores/safe_file.h"

namespace fs = std::filesystem;

namespace {

// Relative names: they lead into the fresh folder that HighScoreDirTest makes the working
// directory.
const char highs[] = "highs.dat";
const char highs_tmp[] = "highs.dat.tmp";

// Binary mode keeps CR, LF and NUL bytes as given, and opening truncates, so a test can write the
// file again. The ASSERT leaves this helper only; the calling test runs on.
void write_file(const std::string &bytes, const char *path = highs) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// The temporary files of highs.dat that a save left in the folder.
std::vector<std::string> temporaries(const fs::path &folder = ".") {
  std::vector<std::string> found;
  for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
    // symlink_status looks at the entry itself, so a link to a regular file is not taken for one.
    std::error_code error;  // what a save leaves is a regular file
    if (entry.symlink_status(error).type() != fs::file_type::regular) continue;
    const std::string name = entry.path().filename().string();
    if (is_temporary_name(name, "highs.dat")) found.push_back(name);
  }
  return found;
}

// A typed empty list, so that a failed comparison prints the names of the files left over.
const std::vector<std::string> none;

// At most 1 MiB: a faulty writer could leave a link to an endless device in its place.
std::string read_file(const char *path = highs) {
  std::ifstream in(path, std::ios::binary);
  // The buffer is the bound: 1 << 20 bytes are asked for and cut to what arrived. A missing file
  // gives an empty string, just as an empty file does, so tests that must tell them apart use
  // fs::exists.
  std::string bytes(1 << 20, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The ten lines of a file of five places, each ended by LF.
std::string file_of(const std::vector<std::string> &names,
                    const std::vector<std::string> &scores) {
  // Names lead the loop, so scores needs at least as many entries. Five pairs give {"A", ...},
  // {"500", ...} as "A\n500\n" and so on, ten lines in all.
  std::string bytes;
  for (size_t i = 0; i < names.size(); ++i) bytes += names[i] + "\n" + scores[i] + "\n";
  return bytes;
}

// A table whose every slot holds a marker, so that slots a load leaves alone show.
HighScoreTable marked_table() {
  HighScoreTable table;
  for (int i = 0; i < HighScoreTable::slot_count; ++i) {
    // The index in the marker also gives away an entry that ended up in the wrong slot.
    table.names[i] = "name" + std::to_string(i);
    table.scores[i] = "score" + std::to_string(i);
  }
  return table;
}

// Every test runs in a fresh, empty working directory.
class HighScoreDirTest : public testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    // mkdtemp replaces the six X in place, so it needs a writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "tessora-scores-XXXXXX").string();
    // When this fails, dir_ stays empty and the working directory is unchanged; TearDown still
    // runs and then has nothing to remove.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Left before it is removed, or the process would stay in a folder that no longer exists and
    // the next test's current_path would fail.
    fs::current_path(old_dir_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

 private:
  fs::path old_dir_;
  fs::path dir_;
};

// ---------------------------------------------------------------------------------
// Loading

struct SlotChange {
  // An empty text and nullopt mean different things below: "" says that load must empty the slot,
  // nullopt that it must not touch it.
  int slot;
  std::optional<std::string> name;   // nullopt: keeps its marker
  std::optional<std::string> score;
};

// One file and what load makes of it: the return value, the state, and the slots that change.
struct LoadCase {
  const char *label;
  std::optional<std::string> file;  // nullopt: no highs.dat
  int result;
  HighScoreTable::FileState state;
  std::vector<SlotChange> changes;  // every other slot keeps its marker
};

// Failures and test listings show the label; some of the files are far too long to print.
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.label; }

// The pairs are "p0", "0", "p1", "1" and so on, so a slot's content tells which pair reached it.
// Without the last line end, count must be above 0, since there is a character to take off.
std::string repeated_pairs(int count, bool last_line_end) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "p" + std::to_string(i) + "\n" + std::to_string(i) + "\n";
  if (!last_line_end) bytes.pop_back();
  return bytes;
}

// The slots that repeated_pairs fills. For a file of 25 pairs the expectation is built with 20, as
// p20 to p24 find no slot.
std::vector<SlotChange> pairs_changes(int count) {
  std::vector<SlotChange> changes;
  for (int i = 0; i < count; ++i) changes.push_back({i, "p" + std::to_string(i), std::to_string(i)});
  return changes;
}

// Defined before load_cases, which copies it: objects in a file are initialised from top to
// bottom. A line of this length is expected back whole, so the bound on lines must not be below
// 100000.
const std::string long_name(100000, 'x');
const std::string cut_name(HighScoreTable::max_line_length, 'n');  // as long as a line is kept

using FS = HighScoreTable::FileState;

// Slots 0 to 4 of the plain five-pair file, shared by several cases. Those whose file ends in a
// line end add the emptied names[5] to it.
const std::vector<SlotChange> five_places = {
    {0, "ann", "900"}, {1, "bob", "800"}, {2, "cid", "700"}, {3, "dan", "600"}, {4, "eve", "500"}};

// Takes the list by value, so the shared five_places stays as it is.
std::vector<SlotChange> plus(std::vector<SlotChange> changes, const SlotChange &more) {
  changes.push_back(more);
  return changes;
}

// Lines go to name and score in turn, and a final line end still leaves one empty line to read.
// "ann\n900\nbob\n" therefore gives scores[1] an empty text, while "ann\n900\nbob" ends with the
// name and leaves scores[1] alone. After ten complete lines the empty one lands in names[5]. With
// 20 pairs no slot is left for it. Strings with NUL bytes carry an explicit length, or they would
// end at the first NUL.
const LoadCase load_cases[] = {
    {"complete file: the extra pass empties names[5] and keeps scores[5]",
     "ann\n900\nbob\n800\ncid\n700\ndan\n600\neve\n500\n", 0, FS::read,
     plus(five_places, {5, "", std::nullopt})},
    {"last line without LF: the same five places, slot 5 untouched",
     "ann\n900\nbob\n800\ncid\n700\ndan\n600\neve\n500", 0, FS::read, five_places},
    {"CRLF line ends",
     "ann\r\n900\r\nbob\r\n800\r\ncid\r\n700\r\ndan\r\n600\r\neve\r\n500\r\n", 0, FS::read,
     plus(five_places, {5, "", std::nullopt})},
    {"CRLF, last line without a line end",
     "ann\r\n900\r\nbob\r\n800\r\ncid\r\n700\r\ndan\r\n600\r\neve\r\n500", 0, FS::read,
     five_places},
    {"three lines with the last LF: place 2 gets an empty score",
     "ann\n900\nbob\n", 0, FS::read, {{0, "ann", "900"}, {1, "bob", ""}}},
    {"three lines without the last LF: place 2 keeps its score",
     "ann\n900\nbob", 0, FS::read, {{0, "ann", "900"}, {1, "bob", std::nullopt}}},
    {"empty file: names[0] emptied, all else kept", "", 0, FS::read, {{0, "", std::nullopt}}},
    {"a lone line end", "\n", 0, FS::read, {{0, "", ""}}},
    {"more than 20 pairs: the first 20 only", repeated_pairs(25, true), 0, FS::read,
     pairs_changes(20)},
    {"exactly 20 pairs: no extra pass", repeated_pairs(20, true), 0, FS::read,
     pairs_changes(20)},
    {"a name over 7 characters and a very long line are read whole",
     "ABCDEFGHIJ\n12\n" + long_name + "\n" + long_name + "\n", 0, FS::read,
     {{0, "ABCDEFGHIJ", "12"}, {1, long_name, long_name}, {2, "", std::nullopt}}},
    {"bytes that are not printable are kept",
     std::string("\x01\x7f\xff\t%s%n\n\x1a\x80\n", 12), 0, FS::read,
     {{0, std::string("\x01\x7f\xff\t%s%n", 8), std::string("\x1a\x80", 2)},
      {1, "", std::nullopt}}},
    {"a NUL byte is part of the line", std::string("a\0b\n5\n", 6), 0, FS::read,
     {{0, std::string("a\0b", 3), "5"}, {1, "", std::nullopt}}},
    {"a CR not right before LF belongs to the line", "a\rb\n1\r\r\n", 0, FS::read,
     {{0, "a\rb", "1\r"}, {1, "", std::nullopt}}},
    {"a CR at the end of the file is kept", "ann\n900\r", 0, FS::read, {{0, "ann", "900\r"}}},
    {"missing file: 1, nothing changes", std::nullopt, 1, FS::missing, {}},
    {"a line beyond the bound keeps its first part; the lines after it stay in place",
     cut_name + "tail\n7\nbob\n8\n", 0, FS::read,
     {{0, cut_name, "7"}, {1, "bob", "8"}, {2, "", std::nullopt}}},
    {"a CR just beyond the bound still belongs to the line end", cut_name + "\r\n7\r\n", 0,
     FS::read, {{0, cut_name, "7"}, {1, "", std::nullopt}}},
    {"a CR and more beyond the bound are cut off", cut_name + "\rx\n7\n", 0, FS::read,
     {{0, cut_name, "7"}, {1, "", std::nullopt}}},
    {"NUL bytes beyond the bound", std::string(HighScoreTable::max_line_length + 70000, '\0') + "\n5\n",
     0, FS::read,
     {{0, std::string(HighScoreTable::max_line_length, '\0'), "5"}, {1, "", std::nullopt}}},
    {"a long score line, and a long last line without a line end",
     "ann\n" + cut_name + "99\n" + cut_name + "x", 0, FS::read,
     {{0, "ann", cut_name}, {1, cut_name, std::nullopt}}},
};

class HighScoreLoadTest : public HighScoreDirTest, public testing::WithParamInterface<LoadCase> {};

// Checks all slots, not just the listed ones, so a load that writes where it should not is caught.
TEST_P(HighScoreLoadTest, FillsTheSlotsItReaches) {
  const LoadCase &c = GetParam();
  // Without a file text the folder stays empty, which is the missing-file case.
  if (c.file) write_file(*c.file);
  HighScoreTable table = marked_table();
  const HighScoreTable before = marked_table();

  EXPECT_EQ(table.load(), c.result);
  EXPECT_EQ(table.file_state, c.state);

  for (int i = 0; i < HighScoreTable::slot_count; ++i) {
    std::string name = before.names[i], score = before.scores[i];
    // The expected texts start as the markers and take over what the case lists.
    for (const SlotChange &change : c.changes) {
      if (change.slot != i) continue;
      if (change.name) name = *change.name;
      if (change.score) score = *change.score;
    }
    EXPECT_EQ(table.names[i], name) << "names[" << i << "]";
    EXPECT_EQ(table.scores[i], score) << "scores[" << i << "]";
  }
}

INSTANTIATE_TEST_SUITE_P(HighScoreFiles, HighScoreLoadTest, testing::ValuesIn(load_cases));

TEST_F(HighScoreDirTest, LoadOfAnUnreadableFileChangesNothing) {
  // A directory where the file is expected: it opens but cannot be read, even as root.
  fs::create_directory(highs);
  HighScoreTable table = marked_table();
  // The same result as for a missing file; file_state is what tells the two apart, and saving
  // depends on it.
  EXPECT_EQ(table.load(), 1);
  EXPECT_EQ(table.file_state, HighScoreTable::FileState::unreadable);
  const HighScoreTable before = marked_table();
  for (int i = 0; i < HighScoreTable::slot_count; ++i) {
    EXPECT_EQ(table.names[i], before.names[i]);
    EXPECT_EQ(table.scores[i], before.scores[i]);
  }
}

// Needs no folder of its own, since no member that reads or writes is called.
TEST(HighScoreTableTest, StartsWithEmptyTexts) {
  HighScoreTable table;
  for (int i = 0; i < HighScoreTable::slot_count; ++i) {
    EXPECT_EQ(table.names[i], "");
    EXPECT_EQ(table.scores[i], "");
  }
  // A state apart from missing: nobody has looked for the file yet.
  EXPECT_EQ(table.file_state, HighScoreTable::FileState::not_loaded);
}

// ---------------------------------------------------------------------------------
// The value of a score text

struct ValueCase {
  // A score text as it may stand in the file, and the int it counts for.
  const char *text;
  int value;
};

// White space, one sign and then digits up to the first other character: "0x1f" stops at the x and
// gives 0, "- 3" has no digit after its sign. Beyond int, where atoi promises nothing, the value
// is clamped. The last entry is one more than a signed 64-bit number holds, so clamping may not
// rely on the text fitting a wider type.
const ValueCase value_cases[] = {
    {"", 0},
    {"0", 0},
    {"1200", 1200},
    {"-40", -40},
    {"+7", 7},
    {" \t\n\v\f\r35", 35},
    {"12abc", 12},
    {"12 34", 12},
    {"abc", 0},
    {"- 3", 0},
    {"0x1f", 0},
    {"2147483647", INT_MAX},
    {"2147483648", INT_MAX},
    {"99999999999999999999999999", INT_MAX},
    {"-2147483648", INT_MIN},
    {"-2147483649", INT_MIN},
    {"-99999999999999999999999999", INT_MIN},
    {"9223372036854775808", INT_MAX},
};

// A plain loop is enough here; the quoted text in the message tells which entry failed.
TEST(HighScoreValueTest, FollowsAtoiAndClampsToInt) {
  for (const ValueCase &c : value_cases) {
    EXPECT_EQ(score_value(c.text), c.value) << '"' << c.text << '"';
  }
}

// ---------------------------------------------------------------------------------
// qualifies and insert

const std::vector<std::string> file_names = {"A", "B", "C", "D", "E"};

// A file of five scores, a new score and the place expected for it.
struct InsertCase {
  const char *label;
  std::vector<std::string> scores;  // of the five places in the file
  int score;
  int place;  // where it goes, -1 when it does not qualify
};

// Scores in falling order, as the game itself leaves them.
const std::vector<std::string> sorted = {"500", "400", "300", "200", "100"};
// Nothing is sorted on the way: the search goes from the top to the first entry that is lower. 200
// beats the 100 at index 0; 100 passes 100, 500 and 300 and stops at the 50, index 3.
const std::vector<std::string> unsorted = {"100", "500", "300", "50", "400"};
// These count as -5, 0, 0, 7 and -3.
const std::vector<std::string> odd = {"-5", "abc", "", "  7x", "-3"};
// These count as INT_MAX twice, INT_MIN twice and 12. INT_MAX does not beat its equals and so
// lands at index 2.
const std::vector<std::string> huge = {"99999999999999999999", "2147483648",
                                       "-99999999999999999999", "-2147483649", "12"};

// place counts from 0, the labels from 1. A score has to be strictly greater: 400 beats neither
// 500 nor 400 but does beat 300, so it goes to index 2, which the label calls place 3.
const InsertCase insert_cases[] = {
    {"above every entry", sorted, 600, 0},
    {"just above place 1", sorted, 501, 0},
    {"tie with place 1 goes below it", sorted, 500, 1},
    {"between places 1 and 2", sorted, 450, 1},
    {"tie with place 2 goes to place 3", sorted, 400, 2},
    {"between places 2 and 3", sorted, 350, 2},
    {"tie with place 3", sorted, 300, 3},
    {"between places 3 and 4", sorted, 250, 3},
    {"tie with place 4 replaces place 5", sorted, 200, 4},
    {"just above place 5", sorted, 101, 4},
    {"tie with place 5 does not qualify", sorted, 100, -1},
    {"below place 5", sorted, 0, -1},
    {"most negative score", sorted, INT_MIN, -1},
    {"unsorted: first entry from the top it beats", unsorted, 200, 0},
    {"unsorted: skips greater entries", unsorted, 100, 3},
    {"unsorted: beats none", unsorted, 50, -1},
    {"negative and non-numeric scores: 0 beats -5", odd, 0, 0},
    {"non-numeric scores count 0: -4 beats -5", odd, -4, 0},
    {"\"  7x\" counts 7", {"9", "8", "7", "  7x", "6"}, 7, 4},
    {"beats no such score", odd, -6, -1},
    {"beyond int: INT_MAX beats only the clamped minimum", huge, INT_MAX, 2},
    {"beyond int: INT_MIN beats nothing", huge, INT_MIN, -1},
    {"beyond int: 13 beats the minimum", huge, 13, 2},
};

void PrintTo(const InsertCase &c, std::ostream *os) { *os << c.label; }

// Counts the steps of a write; used to tell whether the file was written at all.
int create_calls = 0;
// Counts and then does the real work, so the file is still written as usual.
FILE *counting_create(const char *path, int mode) {
  ++create_calls;
  return stdio_file_ops.create(path, mode);
}
// The real steps with another create. A table is given just the address of such a set, so the
// caller must keep the returned copy alive for as long as the table uses it.
FileOps with_create(FILE *(*create)(const char *, int)) {
  FileOps ops = stdio_file_ops;
  ops.create = create;
  return ops;
}
const FileOps counting_ops = with_create(counting_create);

class HighScoreInsertTest : public HighScoreDirTest, public testing::WithParamInterface<InsertCase> {};

// Runs qualifies and insert on the same file and compares file, memory and number of writes with a
// list worked out independently.
TEST_P(HighScoreInsertTest, PlacesTheEntryAndRewritesTheFile) {
  const InsertCase &c = GetParam();
  const std::string original = file_of(file_names, c.scores);
  write_file(original);

  HighScoreTable table;
  table.file_ops = &counting_ops;
  // The counter is shared by all cases, so it starts anew here.
  create_calls = 0;
  EXPECT_EQ(table.qualifies(c.score), c.place >= 0);
  table.insert(c.score, "NEW");

  // The expected places: the entry goes in and the last one drops out. When the score does not
  // qualify, the lists stay as they are and the file must equal the original.
  std::vector<std::string> names = file_names, scores = c.scores;
  if (c.place >= 0) {
    names.insert(names.begin() + c.place, "NEW");
    scores.insert(scores.begin() + c.place, std::to_string(c.score));
    names.pop_back();
    scores.pop_back();
  }
  EXPECT_EQ(read_file(), file_of(names, scores));
  EXPECT_EQ(create_calls, c.place >= 0 ? 1 : 0) << "written only when it qualifies";
  for (int i = 0; i < HighScoreTable::place_count; ++i) {
    EXPECT_EQ(table.names[i], names[i]);
    EXPECT_EQ(table.scores[i], scores[i]);
  }
  // Slots place..place+3 move one down: the old place 5 stays in memory in slot 5,
  // except for an entry at place 1, which drops it.
  if (c.place >= 1) {
    // For place 2, slots 2 to 5 move to 3 to 6, and so E goes from slot 4 to slot 5.
    EXPECT_EQ(table.names[5], "E");
    EXPECT_EQ(table.scores[5], c.scores[4]);
  } else if (c.place == 0) {
    // Slots 0 to 3 move to 1 to 4, so D replaces E. Slot 5 keeps the empty name that load gave it
    // and the empty score it started with.
    EXPECT_EQ(table.names[5], "");
    EXPECT_EQ(table.scores[5], "");
  }
  EXPECT_EQ(temporaries(), none);
}

INSTANTIATE_TEST_SUITE_P(HighScoreFiles, HighScoreInsertTest, testing::ValuesIn(insert_cases));

TEST_F(HighScoreDirTest, MissingFileFreshTable) {
  HighScoreTable table;
  // The empty slots count as 0, and an equal score does not qualify; 1 is the lowest that does.
  EXPECT_FALSE(table.qualifies(0));
  EXPECT_TRUE(table.qualifies(1));
  EXPECT_FALSE(fs::exists(highs)) << "qualifies never writes";

  table.insert(1, "ANN");
  // Ten lines even with one entry: the four empty places are written as eight empty lines.
  EXPECT_EQ(read_file(), "ANN\n1\n\n\n\n\n\n\n\n\n");

  // 1 does not beat 1, but beats the empty text of place 2.
  table.insert(1, "BOB");
  EXPECT_EQ(read_file(), "ANN\n1\nBOB\n1\n\n\n\n\n\n\n");
}

// insert does its own check, so a caller that has not asked qualifies first cannot store a score
// that beats nothing.
TEST_F(HighScoreDirTest, ScoreZeroIntoMissingFileIsNotStored) {
  HighScoreTable table;
  table.insert(0, "ANN");
  EXPECT_FALSE(fs::exists(highs));
  EXPECT_EQ(table.names[0], "");
}

TEST_F(HighScoreDirTest, RewriteHasExactlyTenLines) {
  // A longer file, CRLF line ends and no final line end: the rewrite is always the ten
  // LF-ended lines of places 1 to 5.
  write_file("a\r\n9\r\nb\r\n8\r\nc\r\n7\r\nd\r\n6\r\ne\r\n5\r\nf\r\n4\r\ng\r\n3");
  HighScoreTable table;
  table.insert(10, "NEW");
  // e is pushed out by the new entry; f and g were read but lie below the five places that are
  // written.
  EXPECT_EQ(read_file(), "NEW\n10\na\n9\nb\n8\nc\n7\nd\n6\n");
}

TEST_F(HighScoreDirTest, NamesAndScoresAreWrittenUnchanged) {
  // A digit, a control byte, a percent sign and a byte outside ASCII. Used as a format, or
  // filtered on the way, the texts here would come back changed.
  const std::string name_with_bytes("5\x01%\xff", 4);
  write_file(file_of({"50%", "%s%n", name_with_bytes, "LONGNAME12", "e"},
                     {"99999999999999999999", " 12x", "abc", "-7", ""}));
  HighScoreTable table;
  table.insert(-6, "%d%%");  // beats only the -7 of place 4
  // The scores before counted as INT_MAX, 12, 0, -7 and 0. The -7 moves to place 5 and keeps its
  // text, and the entry named e drops out.
  EXPECT_EQ(read_file(), file_of({"50%", "%s%n", name_with_bytes, "%d%%", "LONGNAME12"},
                                 {"99999999999999999999", " 12x", "abc", "-6", "-7"}));
}

TEST_F(HighScoreDirTest, InsertAtEveryPlace) {
  for (int place = 0; place < HighScoreTable::place_count; ++place) {
    // Written anew for each place, because the insert of the pass before has changed it.
    write_file(file_of(file_names, sorted));
    HighScoreTable table;
    // insert_at does not replace an existing file that the table has not loaded, so the load must
    // come first.
    ASSERT_EQ(table.load(), 0);
    // insert_at takes the place it is told and does not compare scores: 1004 goes to the last
    // place although it beats all the others.
    table.insert_at(place, 1000 + place, "N");
    std::vector<std::string> names = file_names, scores = sorted;
    names.insert(names.begin() + place, "N");
    scores.insert(scores.begin() + place, std::to_string(1000 + place));
    names.resize(5);
    scores.resize(5);
    EXPECT_EQ(read_file(), file_of(names, scores)) << "place " << place;
    // In memory the move reaches down to slot place+4 (at most 8); the entry that was
    // there is dropped and the slots below it keep theirs.
    std::vector<std::string> slots(HighScoreTable::slot_count);
    // The names after the load: A to E, then empty ones.
    std::copy(file_names.begin(), file_names.end(), slots.begin());
    slots.insert(slots.begin() + place, "N");
    // After the insertion the text from slot place + 4 stands at place + 5. Taking it out restores
    // the length and leaves the slots below where they were: for place 0 that is E, for place 4
    // the empty text of slot 8.
    slots.erase(slots.begin() + place + 5);
    for (int i = 0; i < HighScoreTable::slot_count; ++i) {
      EXPECT_EQ(table.names[i], slots[i]) << "place " << place << ", slot " << i;
    }
  }
}

TEST_F(HighScoreDirTest, InsertAtTakesANameFromItsOwnSlots) {
  write_file(file_of(file_names, sorted));
  HighScoreTable table;
  ASSERT_EQ(table.load(), 0);
  // The name passed is slot 2 itself, and the move down puts B there. A name read only after the
  // move would be stored as B; the file must show C at the top.
  table.insert_at(0, 7, table.names[2]);
  EXPECT_EQ(read_file(), file_of({"C", "A", "B", "C", "D"}, {"7", "500", "400", "300", "200"}));
}

TEST_F(HighScoreDirTest, InsertAtBeforeAnyLoadKeepsAnExistingFile) {
  const std::string original = file_of(file_names, sorted);
  write_file(original);
  HighScoreTable table;
  table.insert_at(0, 9, "Z");
  // Written out, the table would have been Z and four empty places, and the five entries in the
  // file would be gone.
  EXPECT_EQ(read_file(), original) << "the slots never held the file's entries";
  EXPECT_EQ(table.names[0], "Z");

  fs::remove(highs);
  // With no file there is nothing to lose, and the same call on a new table does write.
  HighScoreTable fresh;
  fresh.insert_at(0, 9, "Z");
  EXPECT_EQ(read_file(), "Z\n9\n\n\n\n\n\n\n\n\n");
}

TEST_F(HighScoreDirTest, UnreadableFileIsNeverOverwritten) {
  fs::create_directory(highs);
  // A file inside shows whether the directory was removed or replaced along the way.
  write_file("keep", "highs.dat/inside");
  HighScoreTable table;
  // The load fails, but the empty slots still count as 0, so the game can go on taking scores.
  EXPECT_TRUE(table.qualifies(1));
  table.insert(5, "X");
  // 3 goes below the 5 of X, which shows that the second insert works on the slots in memory and
  // does not start from empty ones.
  table.insert(3, "Y");  // the slots keep the entries in memory only

  EXPECT_TRUE(fs::is_directory(highs));
  EXPECT_EQ(read_file("highs.dat/inside"), "keep");
  EXPECT_EQ(temporaries(), none);
  EXPECT_EQ(table.names[0], "X");
  EXPECT_EQ(table.scores[0], "5");
  EXPECT_EQ(table.names[1], "Y");
  EXPECT_EQ(table.scores[1], "3");
  EXPECT_EQ(table.file_state, HighScoreTable::FileState::unreadable);
}

TEST_F(HighScoreDirTest, FileThatCannotBeOpenedIsNeverOverwritten) {
  // A link to itself exists but cannot be opened; a rename over it would succeed, so
  // only the table's own rule keeps it.
  fs::create_symlink(highs, highs);
  HighScoreTable table;
  EXPECT_EQ(table.load(), 1);
  // Must not come out as missing, since a missing file is one that an insert creates.
  EXPECT_EQ(table.file_state, HighScoreTable::FileState::unreadable);
  table.insert(5, "X");
  // is_symlink and read_symlink look at the link itself; following it would fail.
  EXPECT_TRUE(fs::is_symlink(highs));
  EXPECT_EQ(fs::read_symlink(highs), highs);
  EXPECT_EQ(temporaries(), none);
  EXPECT_EQ(table.names[0], "X");
}

// ---------------------------------------------------------------------------------
// A write that fails at any step leaves highs.dat as it was and no temporary file.

enum Step {
  // Steps are counted from 1, so 0 matches none and the run goes through.
  no_step = 0,
  create_step = 1,
  attributes_step = 2,
  // The first of ten line writes, steps 3 to 12. That is why flush is 13; close, rename and folder
  // sync follow as 14, 15 and 16.
  first_line_step = 3,
  flush_step = 13,
  close_step,
  rename_step,
  folder_sync_step,
};
// The last step's number is also how many steps a full save takes.
const int step_count = folder_sync_step;

// Shared by the faulty functions below, which have no other way to get a parameter. A test sets
// fail_at and clears steps_taken before the save.
int fail_at = no_step;
int steps_taken = 0;

// Counts the step it is called for and fails on exactly one of them; the steps after it work
// again, cleaning up included. Each faulty function must call it once, or the numbers in Step no
// longer fit.
bool fails_now() { return ++steps_taken == fail_at; }

FILE *faulty_create(const char *path, int mode) {
  if (!fails_now()) return stdio_file_ops.create(path, mode);
  // EIO on purpose: EEXIST makes the save try another name, and EACCES leads to a rewrite in
  // place, as tests below show. Neither would be a plain failure.
  errno = EIO;
  return nullptr;
}
bool faulty_copy_attributes(FILE *file, const char *original) {
  // fails_now stands first, so the step is counted, and the real copy is skipped when it is to
  // fail.
  return !fails_now() && stdio_file_ops.copy_attributes(file, original);
}
bool faulty_write_line(FILE *file, const std::string &line) {
  if (!fails_now()) return stdio_file_ops.write_line(file, line);
  // Half the line reaches the file before the failure.
  std::fwrite(line.data(), 1, line.size() / 2, file);
  // The caller has to drop a temporary file that already holds part of the text.
  return false;
}
bool faulty_flush(FILE *file) { return !fails_now() && stdio_file_ops.flush(file); }
bool faulty_close(FILE *file) {
  // Really closed even when the step is to fail, so that no stream stays open. The result is
  // looked at after fails_now, which keeps the count right if the real close fails.
  const bool closed = stdio_file_ops.close(file);
  return !fails_now() && closed;
}
bool faulty_rename(const char *from, const char *to) {
  if (!fails_now()) return stdio_file_ops.rename(from, to);
  errno = EIO;  // a failure that no rewrite in place would mend
  return false;
}
bool faulty_sync_folder(const char *folder) {
  return !fails_now() && stdio_file_ops.sync_folder(folder);
}
// Listed by position, so the order must be that of FileOps. remove, open_in_place and truncate are
// the real ones and are not counted; remove has to work for the clean-up to be seen.
const FileOps faulty_ops = {faulty_create, faulty_copy_attributes, faulty_write_line,
                            faulty_flush,  faulty_close,           faulty_rename,
                            stdio_file_ops.remove, faulty_sync_folder,
                            stdio_file_ops.open_in_place, stdio_file_ops.truncate};

const std::string original_file = file_of(file_names, sorted);

// The parameter is the number of the step that fails.
class HighScoreWriteFailureTest : public HighScoreDirTest, public testing::WithParamInterface<int> {};

TEST_P(HighScoreWriteFailureTest, LeavesTheFileAsItWas) {
  write_file(original_file);
  HighScoreTable table;
  table.file_ops = &faulty_ops;
  fail_at = GetParam();
  steps_taken = 0;
  table.insert(1000, "NEW");

  // Not an exact count, as the clean-up after a failure may pass through further counted steps,
  // such as the close.
  EXPECT_GE(steps_taken, fail_at) << "the failing step was reached";
  EXPECT_EQ(read_file(), original_file);
  EXPECT_EQ(temporaries(), none);
  EXPECT_EQ(table.names[0], "NEW") << "the entry lives on in memory";
  EXPECT_EQ(table.scores[0], "1000");
  // The move down took place in memory although nothing was saved.
  EXPECT_EQ(table.names[1], "A");
}

// Up to the rename; a failure after it is the next test.
INSTANTIATE_TEST_SUITE_P(EveryStep, HighScoreWriteFailureTest, testing::Range(1, rename_step + 1),
                         [](const testing::TestParamInfo<int> &info) {
                           // Test names may hold only letters and digits here, so steps are
                           // spelled out.
                           const int s = info.param;
                           if (s == create_step) return std::string("create");
                           if (s == attributes_step) return std::string("attributes");
                           if (s == flush_step) return std::string("flush");
                           if (s == close_step) return std::string("close");
                           if (s == rename_step) return std::string("rename");
                           // Steps 3 to 12 become line1 to line10; step 5, for example, is line3.
                           return "line" + std::to_string(s - first_line_step + 1);
                         });

TEST_F(HighScoreDirTest, WriteWithoutFailureTakesEveryStep) {
  write_file(original_file);
  HighScoreTable table;
  table.file_ops = &faulty_ops;
  fail_at = no_step;
  steps_taken = 0;
  table.insert(1000, "NEW");
  // Two steps, ten lines and four more steps make 16. This is the check that Step still matches
  // the writer: a step added or dropped there shows here first, and the failure test above would
  // be aiming at the wrong steps.
  EXPECT_EQ(steps_taken, step_count);
  EXPECT_EQ(read_file(), file_of({"NEW", "A", "B", "C", "D"}, {"1000", "500", "400", "300", "200"}));
  EXPECT_EQ(temporaries(), none);
}

TEST_F(HighScoreDirTest, AFailedFolderSyncAfterTheRenameStillCountsAsSaved) {
  write_file(original_file);
  HighScoreTable table;
  table.file_ops = &faulty_ops;
  // By this step the rename has put the new file in place, so calling the save failed would be
  // wrong.
  fail_at = folder_sync_step;
  steps_taken = 0;
  table.insert(1000, "NEW");
  EXPECT_EQ(steps_taken, step_count);
  EXPECT_EQ(read_file(), file_of({"NEW", "A", "B", "C", "D"}, {"1000", "500", "400", "300", "200"}));
  EXPECT_EQ(table.file_state, HighScoreTable::FileState::read);
  EXPECT_EQ(temporaries(), none);
}

TEST_F(HighScoreDirTest, NoNameInUseBlocksASave) {
  // Whatever lies where a temporary file might go, left by a crash or planted there.
  write_file(original_file);
  fs::create_directory(highs_tmp);
  fs::create_directory("highs.dat.0123456789abcdef.tmp");
  // The target of the link below. A save that opened that name and followed the link would write
  // its lines in here.
  write_file("victim", "victim");
  fs::create_symlink("victim", "highs.dat.fedcba9876543210.tmp");
  HighScoreTable table;
  table.insert(1000, "NEW");
  // The save went through although these names were taken.
  EXPECT_EQ(read_file(), file_of({"NEW", "A", "B", "C", "D"}, {"1000", "500", "400", "300", "200"}));
  EXPECT_TRUE(fs::is_directory(highs_tmp));
  EXPECT_TRUE(fs::is_directory("highs.dat.0123456789abcdef.tmp"));
  EXPECT_TRUE(fs::is_symlink("highs.dat.fedcba9876543210.tmp"));
  EXPECT_EQ(read_file("victim"), "victim");
}

TEST_F(HighScoreDirTest, CreateIsExclusiveAndNeverFollowsALink) {
  write_file("victim", "victim");
  fs::create_symlink("victim", "link");
  fs::create_symlink("nowhere", "dangling");
  fs::create_directory("folder");
  // A file, a link to a file, a link to nothing and a folder: four ways for a name to be in use.
  for (const char *taken : {"victim", "link", "dangling", "folder"}) {
    // Cleared, so that the value checked below comes from this call.
    errno = 0;
    FILE *file = stdio_file_ops.create(taken, 0666);
    EXPECT_EQ(file, nullptr) << taken;
    // Reached when the expectation has failed; the stream is then closed and the loop goes on.
    if (file) std::fclose(file);
    // The save relies on this value to tell a name in use, which it tries again, from other
    // failures.
    EXPECT_EQ(errno, EEXIST) << taken;
  }
  EXPECT_EQ(read_file("victim"), "victim");
  // Opening the dangling link for writing without the exclusive rule would have created its
  // target.
  EXPECT_FALSE(fs::exists("nowhere"));
}

// A name for the temporary file that another game happens to have taken as well.
int taken_names = 0;
// Refuses the first taken_names calls and hands later ones to the real create.
FILE *create_after_taken_names(const char *path, int mode) {
  if (taken_names > 0) {
    --taken_names;
    errno = EEXIST;
    return nullptr;
  }
  return stdio_file_ops.create(path, mode);
}

TEST_F(HighScoreDirTest, ANameInUseIsTriedAgainUnderAnother) {
  write_file(original_file);
  const FileOps ops = with_create(create_after_taken_names);
  // Three refusals, so the fourth try is the one that succeeds.
  taken_names = 3;
  EXPECT_TRUE(replace_file_lines(highs, {"x"}, ops));
  EXPECT_EQ(read_file(), "x\n");
  EXPECT_EQ(temporaries(), none);
}

// A disk that fills up: the temporary file is the full device, whose every flush fails
// with ENOSPC.
FILE *create_on_full_disk(const char *, int) { return std::fopen("/dev/full", "w"); }
// The stream is the device itself, so the real step would work on the attributes of /dev/full.
bool keep_the_device_as_it_is(FILE *, const char *) { return true; }

TEST_F(HighScoreDirTest, FullDiskLeavesTheFileAsItWas) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  write_file(original_file);
  // Declared before the table, which holds its address, and so destroyed after it.
  FileOps full_disk = with_create(create_on_full_disk);
  full_disk.copy_attributes = keep_the_device_as_it_is;
  HighScoreTable table;
  table.file_ops = &full_disk;
  table.insert(1000, "NEW");
  EXPECT_EQ(read_file(), original_file);
  EXPECT_EQ(table.names[0], "NEW");
  EXPECT_EQ(temporaries(), none);
}

TEST_F(HighScoreDirTest, ReplaceFileLinesReplacesAnExistingFile) {
  write_file("old contents that are longer than the new ones\n");
  // The text with the NUL needs its length given; as a C string it would end after the y.
  EXPECT_TRUE(replace_file_lines(highs, {"x", "", std::string("y\0z", 3)}));
  // Seven bytes: two for x, one for the empty line and four for the text with the NUL.
  EXPECT_EQ(read_file(), std::string("x\n\ny\0z\n", 7));
  EXPECT_EQ(temporaries(), none);
}

// A folder that takes no new file: every create is refused as it is there, and the
// file is rewritten in place through the real steps. save_order_test.sh traces this
// save to see the data synced after its last write.
FILE *create_refused(const char *, int) {
  // The refusal that allows a rewrite in place; the EIO of the faulty steps does not.
  errno = EACCES;
  return nullptr;
}

TEST_F(HighScoreDirTest, ARewriteInPlaceKeepsTheFileAndEndsWhereTheNewTextEnds) {
  // Longer than the four bytes that replace it, so a rewrite that did not cut the file would leave
  // the old tail behind.
  write_file("old contents that are longer than the new ones\n");
  struct stat before {};
  ASSERT_EQ(stat(highs, &before), 0);
  EXPECT_TRUE(replace_file_lines(highs, {"x", "y"}, with_create(create_refused)));
  EXPECT_EQ(read_file(), "x\ny\n");
  struct stat after {};
  ASSERT_EQ(stat(highs, &after), 0);
  // A replacement by rename would have brought in another inode.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, rewritten";
  EXPECT_EQ(temporaries(), none);
}

// ---------------------------------------------------------------------------------
// Drawing

const int white_rgb[3] = {255, 255, 255};

// Gives the drawing code a back buffer of its own and a second bitmap of the same size, on which
// the tests draw what they expect.
class HighScoreDrawTest : public HighScoreDirTest {
 protected:
  void SetUp() override {
    HighScoreDirTest::SetUp();
    // back_buffer and text_color are globals of the game, kept here and put back in TearDown so
    // that other tests find them unchanged.
    saved_back_buffer_ = back_buffer;
    saved_text_color_ = text_color;
    back_buffer = create_bitmap(640, 480);
    reference_ = create_bitmap(640, 480);
    ASSERT_TRUE(back_buffer && reference_);
    white_ = makecol(white_rgb[0], white_rgb[1], white_rgb[2]);
    text_color = makecol(12, 31, 117);
    clear_to_color(back_buffer, white_);
    clear_to_color(reference_, white_);
  }
  void TearDown() override {
    // Destroyed before the old pointer returns, or the saved bitmap would be the one to go.
    destroy_bitmap(back_buffer);
    destroy_bitmap(reference_);
    back_buffer = saved_back_buffer_;
    text_color = saved_text_color_;
    HighScoreDirTest::TearDown();
  }

  // The five rows as plain text, the way the table must draw them.
  void draw_reference_rows(const std::vector<std::string> &names,
                           const std::vector<std::string> &scores) {
    for (int i = 0; i < 5; ++i) {
      const int y = 150 + 50 * i;
      const std::string number = std::to_string(i + 1) + ":";
      // textout_ex draws the text as it stands, with no format characters, and -1 leaves the
      // ground between the letters as it was. The row number comes from i and shows even when the
      // name is empty.
      textout_ex(reference_, font, number.c_str(), 20, y, text_color, -1);
      textout_ex(reference_, font, names[i].c_str(), 80, y, text_color, -1);
      textout_ex(reference_, font, scores[i].c_str(), 305, y, text_color, -1);
    }
  }

  // Compares raw values over the size of a, so b must be at least as large and of the same depth.
  static int differing_pixels(BITMAP *a, BITMAP *b) {
    int count = 0;
    for (int y = 0; y < a->h; ++y)
      for (int x = 0; x < a->w; ++x) count += getpixel(a, x, y) != getpixel(b, x, y);
    return count;
  }

  // Counts a colour in a box whose right and lower edges, x1 and y1, are not part of it.
  static int pixels_of(BITMAP *bitmap, int colour, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += getpixel(bitmap, x, y) == colour;
    return count;
  }

  BITMAP *reference_ = nullptr;
  int white_ = 0;

 private:
  BITMAP *saved_back_buffer_ = nullptr;
  int saved_text_color_ = 0;
};

TEST_F(HighScoreDrawTest, DrawsFiveRowsAsPlainText) {
  // Read as a format, %s and %n would reach for arguments that nobody passed, and %d would print a
  // number.
  const std::vector<std::string> names = {"50%", "%s%n%d", "LONGNAME12", "d", "e"};
  const std::vector<std::string> scores = {"1200", "%x", "-12", "abc", "99999999999999999999"};
  write_file(file_of(names, scores));
  HighScoreTable table;
  // draw loads the file itself; the table has not been used before.
  EXPECT_EQ(table.draw(font), 0);

  draw_reference_rows(names, scores);
  // The reference really holds text in every row and column.
  for (int i = 0; i < 5; ++i) {
    const int y = 150 + 50 * i;
    // Without these checks two blank bitmaps would compare as equal and the test would pass on
    // nothing.
    EXPECT_GT(pixels_of(reference_, text_color, 20, y, 40, y + 8), 0) << "number " << i;
    EXPECT_GT(pixels_of(reference_, text_color, 80, y, 120, y + 8), 0) << "name " << i;
    EXPECT_GT(pixels_of(reference_, text_color, 305, y, 345, y + 8), 0) << "score " << i;
  }
  EXPECT_EQ(differing_pixels(back_buffer, reference_), 0);

  // "50%" itself, not the "50" a format would leave: its third glyph is there.
  EXPECT_GT(pixels_of(back_buffer, text_color, 96, 150, 104, 158), 0);
}

TEST_F(HighScoreDrawTest, TextsBeyondTheScreenEdgeShowAsDrawnWhole) {
  // Drawn only as far as the screen reaches, they must still look as the whole texts do.
  std::string accents;
  // 60000 bytes in all. A text shortened to fit must not be cut between the two bytes of a
  // character, or a wrong glyph could show at the edge.
  for (int i = 0; i < 30000; ++i) accents += "\xc3\xa9";  // two bytes each in UTF-8
  const std::vector<std::string> names = {std::string(100000, 'W'), accents, "a", "b", "c"};
  // The fourth score is not valid UTF-8, so code that walks through the characters has to cope
  // with that as well.
  const std::vector<std::string> scores = {std::string(100000, '9'), "1", accents, "\xff\xfe\x80", "x"};
  write_file(file_of(names, scores));
  HighScoreTable table;
  EXPECT_EQ(table.draw(font), 0);
  // The reference is given the whole texts and leaves the clipping to the bitmap.
  draw_reference_rows(names, scores);
  // Text up to the last ten columns; a reference that ended earlier could not show a draw that
  // stops too soon.
  EXPECT_GT(pixels_of(reference_, text_color, 630, 150, 640, 158), 0) << "the texts reach the edge";
  EXPECT_EQ(differing_pixels(back_buffer, reference_), 0);
}

TEST_F(HighScoreDrawTest, EmptySlotsStillShowTheirPlaceNumbers) {
  write_file("ann\n900\n");
  HighScoreTable table;
  EXPECT_EQ(table.draw(font), 0);
  // Places 2 to 5 have no name or score, but their "2:" to "5:" are drawn.
  draw_reference_rows({"ann", "", "", "", ""}, {"900", "", "", "", ""});
  EXPECT_EQ(differing_pixels(back_buffer, reference_), 0);
}

TEST_F(HighScoreDrawTest, NothingWithoutAReadableFile) {
  HighScoreTable table;
  // An entry in memory must not be drawn when the file cannot be read.
  table.names[0] = "kept";
  table.scores[0] = "5";
  EXPECT_EQ(table.draw(font), 1);
  // From missing to unreadable: the same table is asked again and must draw nothing either time.
  fs::create_directory(highs);
  EXPECT_EQ(table.draw(font), 1);
  EXPECT_EQ(differing_pixels(back_buffer, reference_), 0) << "not even the place numbers";
}

// The screen of the main menu: white, the background, the titles and the table, copied
// whole to the screen.
TEST_F(HighScoreDrawTest, HighScoreScreen) {
  const std::vector<std::string> names = {"ann", "b%d", "cid", "dan", "eve"};
  const std::vector<std::string> scores = {"900", "800", "700", "600", "500"};
  write_file(file_of(names, scores));

  Game game{Game::NoSystem{}};
  ASSERT_NE(game.high_scores, nullptr);
  BITMAP *background = create_bitmap(320, 240);  // smaller, so that the white shows
  // screen is a global too; it points to a memory bitmap here and gets its old value back at the
  // end.
  BITMAP *saved_screen = screen;
  screen = create_bitmap(640, 480);
  clear_to_color(background, makecol(200, 120, 40));
  clear_to_color(screen, makecol(0, 0, 0));
  // SetUp left the buffer white. Black makes sure that the white in the result was drawn by the
  // screen under test.
  clear_to_color(back_buffer, makecol(0, 0, 0));
  game.background = background;
  game.title_font = font;

  // A key typed before the screen is dropped; the key pressed on it ends the wait.
  clear_key_queue();
  // The scan code goes in the high byte and the character in the low one, the form in which
  // readkey returns a key.
  queue_key(KEY_A << 8 | 'a');
  queue_action([] { queue_key(KEY_SPACE << 8 | ' '); });
  game.show_high_scores();
  EXPECT_TRUE(key_queue_empty());
  EXPECT_EQ(empty_reads(), 0);

  // Onto the white from SetUp: the background covers the upper left quarter, and the texts go over
  // both.
  blit(background, reference_, 0, 0, 0, 0, 320, 240);
  textout_ex(reference_, font, "!HIGH SCORE!", 180, 30, text_color, -1);
  textout_ex(reference_, font, "TOP 5", 240, 80, text_color, -1);
  draw_reference_rows(names, scores);
  // The title is 12 characters of 8 pixels, so it runs from x 180 to 276.
  EXPECT_GT(pixels_of(reference_, text_color, 180, 30, 276, 38), 0);
  EXPECT_EQ(differing_pixels(screen, reference_), 0);

  // The game lives until the end of the test, longer than the bitmap destroyed below, so it must
  // let go of the pointer first. The font belongs to the library and is not the game's to keep
  // either.
  game.background = nullptr;
  game.title_font = nullptr;
  destroy_bitmap(screen);
  screen = saved_screen;
  destroy_bitmap(background);
}

}  // namespace
