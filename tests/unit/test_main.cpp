// The unit tests run the library without a display: memory bitmaps, colours, text
// output and datafile loading all work under SYSTEM_NONE.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/allegro_includes.h"
#include "app/datafile_check.h"
#include "key_queue.h"
#include "scores/high_score_table.h"
#include "sound_recorder.h"

namespace {

class HeadlessAllegro : public ::testing::Environment {
 public:
  void SetUp() override {
    set_color_depth(16);
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    set_color_depth(16);
    install_test_key_queue();
    install_sound_recorder();
  }
};

}  // namespace

int main(int argc, char **argv) {
  // The tests of the datafile probe start this program again as the probe.
  run_as_probe_if_asked();
  // A save as a game makes it, for the permission tests that run it as other users:
  // unit_tests --save-score NAME SCORE stores the entry into highs.dat of the working
  // directory.
  if (argc == 4 && std::string(argv[1]) == "--save-score") {
    HighScoreTable table;
    table.insert(std::atoi(argv[3]), argv[2]);
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new HeadlessAllegro);
  return RUN_ALL_TESTS();
}
