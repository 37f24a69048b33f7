// The end of the program when its display is lost: status 0 at once, no atexit handler
// run, and a save of the high scores that is in progress finished first, whichever way
// it writes the file. (The real loss of an X server is tests/e2e/display_loss_test.sh.)
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "game_fixture.h"
#include "platform/display_loss.h"
#include "scores/high_score_table.h"
#include "scores/safe_file.h"

namespace {

const char ended_note[] = "connection to the display was lost";

TEST(DisplayLossDeathTest, EndsWithStatusZeroAndRunsNoAtexitHandler) {
  EXPECT_EXIT(
      {
        // An atexit handler run on the way out would change the status.
        std::atexit([] { std::_Exit(3); });
        end_for_lost_display();
      },
      testing::ExitedWithCode(0), ended_note);
}

TEST(DisplayLossDeathTest, AHoldThatNeverGoesDelaysTheEndOnlyAWhile) {
  EXPECT_EXIT(
      {
        static const DisplayLossHold kept_for_ever;
        end_for_lost_display();
      },
      testing::ExitedWithCode(0), ended_note);
}

// A save whose every line takes a while to write, so that the display is lost in the
// middle of it. The whole save (ten lines, then the syncs) must stay well inside the
// half second that the end waits, also on a busy machine: 5 ms a line.
std::atomic<bool> save_started{false};

bool slow_write_line(FILE *file, const std::string &line) {
  save_started.store(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return stdio_file_ops.write_line(file, line);
}

// A folder that takes no new file: the save rewrites highs.dat in place.
FILE *refused_create(const char *, int) {
  errno = EACCES;
  return nullptr;
}

FileOps slow_ops(bool in_place) {
  FileOps ops = stdio_file_ops;
  ops.write_line = slow_write_line;
  if (in_place) ops.create = refused_create;
  return ops;
}

struct SaveCase {
  const char *how;
  bool in_place;
};

void PrintTo(const SaveCase &c, std::ostream *os) { *os << c.how; }

class DisplayLostDuringSaveDeathTest : public testing::TestWithParam<SaveCase> {
 protected:
  void SetUp() override {
    folder.enter("tessora-display-loss-");
    std::ofstream("highs.dat") << "A\n500\nB\n400\nC\n300\nD\n200\nE\n100\n";
  }
  void TearDown() override { folder.leave(); }
  TestFolder folder;
};

TEST_P(DisplayLostDuringSaveDeathTest, TheSaveIsFinishedBeforeTheEnd) {
  const FileOps ops = slow_ops(GetParam().in_place);
  save_started.store(false);
  EXPECT_EXIT(
      {
        HighScoreTable table;
        table.file_ops = &ops;
        std::thread saver([&table] { table.insert(1000, "NEW"); });
        while (!save_started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        end_for_lost_display();
      },
      testing::ExitedWithCode(0), ended_note);
  std::ifstream in("highs.dat", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "NEW\n1000\nA\n500\nB\n400\nC\n300\nD\n200\n") << GetParam().how;
  for (const auto &entry : std::filesystem::directory_iterator(".")) {
    EXPECT_FALSE(is_temporary_name(entry.path().filename().string(), "highs.dat"))
        << GetParam().how << ": left " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, DisplayLostDuringSaveDeathTest,
                         testing::Values(SaveCase{"through a temporary file", false},
                                         SaveCase{"rewritten in place", true}));

}  // namespace
