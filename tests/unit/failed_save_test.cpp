// A save of highs.dat that cannot be written: the entry stays in the table across the
// loads that follow, the high-score screen says why in a line under the rows, and the
// next save that can be written writes it. Folders and files the player may not write
// are real ones, and the game that meets them runs in a process of its own as the
// player: the user running the tests, or nobody when that is root, since root passes
// every permission check. A full disk and a read-only file system come through the
// FileOps seam.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/graphics.h"
#include "app/resources.h"
#include "key_queue.h"
#include "scores/high_score_table.h"
#include "scores/safe_file.h"
#include "test_player.h"

namespace fs = std::filesystem;

namespace {

const char highs[] = "highs.dat";
const std::string original = "A\n500\nB\n400\nC\n300\nD\n200\nE\n100\n";

void write_file(const fs::path &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(1 << 20, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Places 1 to 5 as "name score|name score|...", and what waits to be saved.
std::string places(const HighScoreTable &table) {
  std::string text;
  for (int i = 0; i < HighScoreTable::place_count; ++i) {
    text += (i ? "|" : "") + table.names[i] + " " + table.scores[i];
  }
  return text;
}
std::string waiting(const HighScoreTable &table) {
  return std::to_string(table.unsaved.size()) + " unsaved" +
         (table.save_failure.empty() ? "" : ": " + table.save_failure);
}

// ---------------------------------------------------------------------------------
// The player, and a game run as the player

// Runs `game` as the player in a process of its own and gives what it reports; nullopt
// when it could not become the player, crashed or had not ended after 20 s (killed).
std::optional<std::string> run_as_player(const std::function<std::string()> &game) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(out[0]);
    if (as_root() && (setgroups(0, nullptr) != 0 || setgid(player_gid()) != 0 ||
                      setuid(player_uid()) != 0)) {
      _exit(101);
    }
    const std::string report = game();
    size_t done = 0;
    while (done < report.size()) {
      const ssize_t n = write(out[1], report.data() + done, report.size() - done);
      if (n <= 0) _exit(102);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string report;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      report.append(buffer, static_cast<size_t>(n));
      continue;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      while (read(out[0], buffer, sizeof buffer) > 0) {
      }
      close(out[0]);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
      return report;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(out[0]);
      return std::nullopt;
    }
    usleep(2000);
  }
}

// Every test in a fresh folder of the player's own, the working directory.
class FailedSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "tessora-failed-save-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_dir_);
    std::error_code error;
    fs::permissions(dir_, fs::perms::owner_all, error);
    if (fs::is_directory(fs::symlink_status(dir_ / highs, error))) {
      fs::permissions(dir_ / highs, fs::perms::owner_all, error);
    }
    fs::remove_all(dir_, error);
    EXPECT_FALSE(fs::exists(dir_)) << "left behind";
  }

  fs::path dir_;

 private:
  fs::path old_dir_;
};

class PlayerFolderTest : public FailedSaveTest {
 protected:
  void SetUp() override {
    FailedSaveTest::SetUp();
    if (HasFatalFailure()) return;
    if (as_root() && !root_can_give_away()) {
      GTEST_SKIP() << "needs a player other than root, and root here cannot give a file to "
                      "nobody (root in a user namespace that maps no other user)";
    }
    give_to_player(dir_);
  }
};

// ---------------------------------------------------------------------------------
// Folders and files the player may not write, as a game meets them

struct Situation {
  const char *label;
  std::function<void()> set_up;          // as the test's user, in the folder
  std::string failure;                   // the reason the screen gives
  std::string places_kept;               // the table after the failed save and a reload
  std::function<void()> make_writable;   // as the player, later in the same game
  std::string file_after;                // highs.dat once the next save has written it
};

void PrintTo(const Situation &s, std::ostream *os) { *os << s.label; }

void players_file(const std::string &bytes, int mode) {
  write_file(highs, bytes);
  give_to_player(highs);
  ASSERT_EQ(chmod(highs, static_cast<mode_t>(mode)), 0);
}

const std::string both_new = "NEW\n1000\nNEXT\n900\nA\n500\nB\n400\nC\n300\n";
const std::string both_new_alone = "NEW\n1000\nNEXT\n900\n\n\n\n\n\n\n";

const Situation situations[] = {
    {"a folder the player may not write, and no highs.dat",
     [] { ASSERT_EQ(chmod(".", 0555), 0); }, "Permission denied", "NEW 1000| | | | ",
     [] { chmod(".", 0755); }, both_new_alone},
    {"a folder the player may not write, holding a highs.dat the player may not write",
     [] {
       players_file(original, 0444);
       ASSERT_EQ(chmod(".", 0555), 0);
     },
     "Permission denied", "NEW 1000|A 500|B 400|C 300|D 200",
     [] {
       chmod(".", 0755);
       chmod(highs, 0644);
     },
     both_new},
    {"a highs.dat the player may write but not read: never replaced",
     [] { players_file(original, 0200); }, "highs.dat cannot be read: Permission denied",
     "NEW 1000| | | | ", [] { chmod(highs, 0644); }, both_new},
    {"a folder in the place of highs.dat",
     [] {
       fs::create_directory(highs);
       give_to_player(highs);
     },
     "highs.dat is not a regular file", "NEW 1000| | | | ", [] { rmdir(highs); }, both_new_alone},
};

class UnwritableSituationTest : public PlayerFolderTest,
                                public testing::WithParamInterface<Situation> {};

// A game that stores 1000 where it cannot be saved, shows the high-score screen's table
// (a load of the file again), then, once the player has made the place writable, stores
// 900: that save writes both.
TEST_P(UnwritableSituationTest, TheEntryIsKeptToldAndWrittenByTheNextSave) {
  const Situation &s = GetParam();
  s.set_up();
  if (HasFatalFailure()) return;
  const std::function<void()> make_writable = s.make_writable;

  const std::optional<std::string> report = run_as_player([&] {
    back_buffer = create_bitmap(640, 480);
    HighScoreTable table;
    std::string r;
    r += std::string(table.qualifies(1000) ? "qualifies" : "does not qualify") + "\n";
    table.insert(1000, "NEW");
    r += places(table) + "\n" + waiting(table) + "\n";
    const int drawn = table.draw(font);  // the screen's load of the file
    r += "drawn " + std::to_string(drawn) + ": " + places(table) + "\n";
    r += waiting(table) + "\n";
    make_writable();
    table.insert(900, "NEXT");
    r += waiting(table) + "\n";
    return r;
  });
  ASSERT_TRUE(report) << "the game as the player did not end cleanly";
  EXPECT_EQ(*report, "qualifies\n" + s.places_kept + "\n1 unsaved: " + s.failure + "\ndrawn 0: " +
                         s.places_kept + "\n1 unsaved: " + s.failure + "\n0 unsaved\n");
  EXPECT_EQ(read_file(dir_ / highs), s.file_after);
  std::vector<std::string> names;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{highs}) << "nothing else left in the folder";
}

INSTANTIATE_TEST_SUITE_P(Situations, UnwritableSituationTest, testing::ValuesIn(situations));

// Two games sharing one highs.dat in a folder the player may not write: each keeps its
// own entry. Once it is writable, the first game's save writes its entries; the second
// game sees them with its own, which it writes with its next save.
TEST_F(PlayerFolderTest, GamesSharingTheFileEachKeepTheirOwnUntilTheySave) {
  players_file(original, 0444);
  ASSERT_EQ(chmod(".", 0555), 0);
  std::string after_first_save;
  const std::optional<std::string> report = run_as_player([&] {
    HighScoreTable first, second;
    std::string r;
    first.insert(1000, "ONE");
    second.insert(950, "TWO");
    r += waiting(first) + "; " + waiting(second) + "\n";
    chmod(".", 0755);
    chmod(highs, 0644);
    first.insert(600, "THREE");
    r += waiting(first) + "\n";
    const bool qualifies = second.qualifies(450);
    r += std::string(qualifies ? "qualifies" : "no") + ": " + places(second) + "; " + waiting(second) + "\n";
    second.insert(450, "FOUR");
    r += waiting(second) + "\n";
    first.load();
    r += places(first) + "\n";
    return r;
  });
  ASSERT_TRUE(report) << "the games as the player did not end cleanly";
  EXPECT_EQ(*report,
            "1 unsaved: Permission denied; 1 unsaved: Permission denied\n"
            "0 unsaved\n"
            "qualifies: ONE 1000|TWO 950|THREE 600|A 500|B 400; 1 unsaved: Permission denied\n"
            "0 unsaved\n"
            "ONE 1000|TWO 950|THREE 600|A 500|FOUR 450\n");
  EXPECT_EQ(read_file(highs), "ONE\n1000\nTWO\n950\nTHREE\n600\nA\n500\nFOUR\n450\n");
}

// ---------------------------------------------------------------------------------
// Failures that the FileOps seam gives: a full disk, a read-only file system

int create_errno = 0;  // the errno of a refused create, 0: created
FILE *create_or_refuse(const char *path, int mode) {
  if (create_errno == 0) return stdio_file_ops.create(path, mode);
  errno = create_errno;
  return nullptr;
}
bool write_on_full_disk(FILE *, const std::string &) {
  errno = ENOSPC;
  return false;
}
// The temporary file is the full device: its data is refused when it is flushed.
FILE *create_on_full_disk(const char *, int) { return std::fopen("/dev/full", "w"); }
bool keep_the_device_as_it_is(FILE *, const char *) { return true; }

FileOps refusing_create() {
  FileOps ops = stdio_file_ops;
  ops.create = create_or_refuse;
  return ops;
}
FileOps full_at_write() {
  FileOps ops = stdio_file_ops;
  ops.write_line = write_on_full_disk;
  return ops;
}
FileOps full_device() {
  FileOps ops = stdio_file_ops;
  ops.create = create_on_full_disk;
  ops.copy_attributes = keep_the_device_as_it_is;
  return ops;
}

struct SeamCase {
  const char *label;
  FileOps (*ops)();
  int create_errno;
  std::string failure;
};
void PrintTo(const SeamCase &c, std::ostream *os) { *os << c.label; }

const SeamCase seam_cases[] = {
    {"a read-only file system", refusing_create, EROFS, "Read-only file system"},
    {"a disk that is full when a line is written", full_at_write, 0, "No space left on device"},
    {"a disk that is full when the file is flushed", full_device, 0, "No space left on device"},
};

class SeamFailureTest : public FailedSaveTest, public testing::WithParamInterface<SeamCase> {};

TEST_P(SeamFailureTest, TheReasonIsKeptAndTheNextSaveWritesTheEntry) {
  const SeamCase &c = GetParam();
  if (c.ops == full_device && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  write_file(highs, original);
  const FileOps failing = c.ops();
  create_errno = c.create_errno;
  HighScoreTable table;
  table.file_ops = &failing;
  table.insert(1000, "NEW");
  EXPECT_EQ(read_file(highs), original);
  EXPECT_EQ(waiting(table), "1 unsaved: " + c.failure);
  // The next loads bring the file's old contents back, and the entry with them.
  EXPECT_FALSE(table.qualifies(150)) << "the kept 1000 pushed the 100 out: 150 beats none";
  EXPECT_EQ(places(table), "NEW 1000|A 500|B 400|C 300|D 200");
  table.insert(250, "LATER");
  EXPECT_EQ(places(table), "NEW 1000|A 500|B 400|C 300|LATER 250");
  EXPECT_EQ(read_file(highs), original);
  EXPECT_EQ(waiting(table), "2 unsaved: " + c.failure);

  table.file_ops = &stdio_file_ops;
  table.insert(450, "NEXT");
  EXPECT_EQ(waiting(table), "0 unsaved");
  EXPECT_EQ(read_file(highs), "NEW\n1000\nA\n500\nNEXT\n450\nB\n400\nC\n300\n");
  create_errno = 0;
}

INSTANTIATE_TEST_SUITE_P(Seam, SeamFailureTest, testing::ValuesIn(seam_cases));

// An entry kept from a failed save that other games have since pushed out of the five
// is dropped: nothing waits any more, and the screen says nothing.
TEST_F(FailedSaveTest, AKeptEntryThatHasLostItsPlaceIsDropped) {
  write_file(highs, original);
  const FileOps failing = refusing_create();
  create_errno = EROFS;
  HighScoreTable table;
  table.file_ops = &failing;
  table.insert(150, "LOW");
  create_errno = 0;
  EXPECT_EQ(waiting(table), "1 unsaved: Read-only file system");
  EXPECT_EQ(places(table), "A 500|B 400|C 300|D 200|LOW 150");
  write_file(highs, "F\n900\nG\n800\nA\n500\nB\n400\nC\n300\n");  // another game's saves
  EXPECT_EQ(table.load(), 0);
  EXPECT_EQ(places(table), "F 900|G 800|A 500|B 400|C 300");
  EXPECT_EQ(waiting(table), "0 unsaved");
}

// A file shorter than ten lines leaves the slots it does not reach as they were: a kept
// entry put back after every load must not stand in the table twice, nor push an old
// entry down into a copy of itself.
TEST_F(FailedSaveTest, LoadsOfAShortFileKeepOneCopyOfEachEntry) {
  write_file(highs, "A\n500\nB\n");
  const FileOps failing = refusing_create();
  create_errno = EIO;
  HighScoreTable table;
  table.file_ops = &failing;
  table.insert(1000, "NEW");
  create_errno = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table.load(), 0);
    EXPECT_EQ(places(table), "NEW 1000|A 500|B | | ") << "load " << i;
  }
  EXPECT_EQ(waiting(table), "1 unsaved: Input/output error");
}

// A save that succeeds while entries wait writes them all, and the reason goes.
TEST_F(FailedSaveTest, ASuccessfulSaveWritesEveryKeptEntry) {
  write_file(highs, original);
  const FileOps failing = full_at_write();
  HighScoreTable table;
  table.file_ops = &failing;
  table.insert(1000, "ONE");
  table.insert(700, "TWO");
  table.insert(350, "THREE");
  EXPECT_EQ(waiting(table), "3 unsaved: No space left on device");
  EXPECT_EQ(read_file(highs), original);
  table.file_ops = &stdio_file_ops;
  table.insert(100, "FOUR");  // beats no entry: nothing is saved
  EXPECT_EQ(read_file(highs), original);
  EXPECT_EQ(waiting(table), "3 unsaved: No space left on device");
  table.insert(450, "FIVE");
  EXPECT_EQ(read_file(highs), "ONE\n1000\nTWO\n700\nA\n500\nFIVE\n450\nB\n400\n");
  EXPECT_EQ(waiting(table), "0 unsaved") << "THREE fell off the table with that save";
}

// replace_file_lines tells the errno of the step that failed, never 0.
TEST_F(FailedSaveTest, ReplaceFileLinesGivesTheErrnoOfTheFailure) {
  write_file(highs, original);
  int error = -1;
  EXPECT_TRUE(replace_file_lines(highs, {"x"}, stdio_file_ops, &error));
  EXPECT_EQ(error, 0);
  const FileOps full = full_at_write();
  EXPECT_FALSE(replace_file_lines(highs, {"x"}, full, &error));
  EXPECT_EQ(error, ENOSPC);
  const FileOps refusing = refusing_create();
  create_errno = EROFS;
  EXPECT_FALSE(replace_file_lines(highs, {"x"}, refusing, &error));
  create_errno = 0;
  EXPECT_EQ(error, EROFS);
  fs::remove(highs);
  fs::create_directory(highs);
  EXPECT_FALSE(replace_file_lines(highs, {"x"}, stdio_file_ops, &error));
  EXPECT_EQ(error, EISDIR);
}

// ---------------------------------------------------------------------------------
// The line on the high-score screen

class SaveFailureScreenTest : public FailedSaveTest {
 protected:
  void SetUp() override {
    FailedSaveTest::SetUp();
    saved_screen_ = screen;
    saved_back_buffer_ = back_buffer;
    saved_text_color_ = text_color;
    screen = create_bitmap(640, 480);
    back_buffer = create_bitmap(640, 480);
    reference_ = create_bitmap(640, 480);
    background_ = create_bitmap(640, 480);
    ASSERT_TRUE(screen && back_buffer && reference_ && background_);
    text_color = makecol(12, 31, 117);
    clear_to_color(background_, makecol(230, 230, 240));
    game_.background = background_;
    game_.title_font = font;
  }
  void TearDown() override {
    game_.background = nullptr;
    game_.title_font = nullptr;
    for (BITMAP *b : {screen, back_buffer, reference_, background_}) destroy_bitmap(b);
    screen = saved_screen_;
    back_buffer = saved_back_buffer_;
    text_color = saved_text_color_;
    FailedSaveTest::TearDown();
  }

  // The high-score screen as show_high_scores draws it, left with a key.
  void show() {
    clear_key_queue();
    game_.show_high_scores();  // its wait for a key ends at once: the queue is empty
    clear_key_queue();
  }

  // The screen as it must look: the background, the titles and the rows ("name score")
  // in `font`, and the given lines of the small font, each centred, from y 440 on.
  void draw_reference(const std::vector<std::string> &rows, const std::vector<std::string> &lines) {
    blit(background_, reference_, 0, 0, 0, 0, 640, 480);
    textout_ex(reference_, font, "!HIGH SCORE!", 180, 30, text_color, -1);
    textout_ex(reference_, font, "TOP 5", 240, 80, text_color, -1);
    for (int i = 0; i < 5; ++i) {
      const int y = 150 + 50 * i;
      textout_ex(reference_, font, (std::to_string(i + 1) + ":").c_str(), 20, y, text_color, -1);
      const size_t space = rows[i].find(' ');
      textout_ex(reference_, font, rows[i].substr(0, space).c_str(), 80, y, text_color, -1);
      textout_ex(reference_, font, rows[i].substr(space + 1).c_str(), 305, y, text_color, -1);
    }
    int y = save_failure_y;
    for (const std::string &line : lines) {
      textout_ex(reference_, font, line.c_str(), (640 - text_length(font, line.c_str())) / 2, y,
                 text_color, -1);
      y += 12;
    }
  }

  static int differing_pixels(BITMAP *a, BITMAP *b) {
    int count = 0;
    for (int y = 0; y < a->h; ++y)
      for (int x = 0; x < a->w; ++x) count += getpixel(a, x, y) != getpixel(b, x, y);
    return count;
  }
  int text_pixels(int x0, int y0, int x1, int y1) const {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += getpixel(screen, x, y) == text_color;
    return count;
  }

  Game game_{Game::NoSystem{}};
  BITMAP *reference_ = nullptr;
  BITMAP *background_ = nullptr;

 private:
  BITMAP *saved_screen_ = nullptr;
  BITMAP *saved_back_buffer_ = nullptr;
  int saved_text_color_ = 0;
};

TEST_F(SaveFailureScreenTest, TheLineShowsUnderTheRowsWhileAnEntryWaits) {
  write_file(highs, original);
  const FileOps full = full_at_write();
  game_.high_scores->file_ops = &full;
  game_.high_scores->insert(1000, "NEW");
  show();
  draw_reference({"NEW 1000", "A 500", "B 400", "C 300", "D 200"},
                 {"The score could not be saved: No space left on device"});
  EXPECT_GT(text_pixels(0, save_failure_y, 640, save_failure_y + 8), 100) << "the line is drawn";
  EXPECT_EQ(differing_pixels(screen, reference_), 0);

  // Two waiting entries: the plural. Then a save that succeeds takes the line away.
  game_.high_scores->insert(800, "TWO");
  show();
  draw_reference({"NEW 1000", "TWO 800", "A 500", "B 400", "C 300"},
                 {"The scores could not be saved: No space left on device"});
  EXPECT_EQ(differing_pixels(screen, reference_), 0);
  game_.high_scores->file_ops = &stdio_file_ops;
  game_.high_scores->insert(450, "OK");
  show();
  draw_reference({"NEW 1000", "TWO 800", "A 500", "OK 450", "B 400"}, {});
  EXPECT_EQ(differing_pixels(screen, reference_), 0);
  EXPECT_EQ(text_pixels(0, save_failure_y, 640, 480), 0);
}

TEST_F(SaveFailureScreenTest, AReasonTooLongForOneLineIsFoldedWithinTheScreen) {
  // A link to itself cannot be opened: the longest reason a load gives.
  fs::create_symlink(highs, highs);
  game_.high_scores->insert(1000, "NEW");
  show();
  const std::string reason = std::strerror(ELOOP);
  ASSERT_GT(text_length(font, ("The score could not be saved: highs.dat cannot be read: " + reason).c_str()),
            640 - 16) << "a reason that does not fit one line";
  draw_reference({"NEW 1000", " ", " ", " ", " "},
                 {"The score could not be saved: highs.dat cannot be read: Too many levels of",
                  "symbolic links"});
  EXPECT_EQ(differing_pixels(screen, reference_), 0);
  EXPECT_EQ(text_pixels(0, 0, 8, 480) + text_pixels(632, 0, 640, 480), 0) << "inside the margins";
}

// With the game's own title font the rows end well above the line, and the line (two,
// when folded) ends above the screen's bottom edge.
TEST(SaveFailureLayoutTest, TheLineOverlapsNoRow) {
  DATAFILE *data = load_datafile(TESSORA_GAMEGFX_DAT);
  ASSERT_NE(data, nullptr) << TESSORA_GAMEGFX_DAT;
  FONT *title = static_cast<FONT *>(data[RES_TITLE_FONT].dat);
  ASSERT_EQ(data[RES_TITLE_FONT].type, DAT_FONT);
  EXPECT_LT(350 + text_height(title), save_failure_y);
  EXPECT_LE(save_failure_y + 12 + text_height(font), 480);
  unload_datafile(data);
}

}  // namespace
