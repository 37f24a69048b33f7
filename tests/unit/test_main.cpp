// The unit tests run the library without a display: memory bitmaps, colours, text
// output and datafile loading all work under SYSTEM_NONE.
#include <gtest/gtest.h>

#include <cerrno>

#include "app/allegro_includes.h"
#include "key_queue.h"

namespace {

class HeadlessAllegro : public ::testing::Environment {
 public:
  void SetUp() override {
    set_color_depth(16);
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    set_color_depth(16);
    install_test_key_queue();
  }
};

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new HeadlessAllegro);
  return RUN_ALL_TESTS();
}
