// Asked to end (the close button, SIGTERM, SIGINT, SIGHUP), every screen returns at once
// through its normal way out, saves nothing new and takes no key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>

#include "platform/quit_request.h"
#include "game_fixture.h"
#include "key_queue.h"

namespace fs = std::filesystem;

namespace {

class QuitRequestTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    folder.enter("tessora-quit-");
    // Place 5 holds -20: any score of 0 or more earns a place.
    std::ofstream("highs.dat") << "AMY\n900\nBEN\n700\nCAT\n500\nDAN\n300\nEVA\n-20\n";
    clear_key_queue();
    std::srand(5);
    game->start_new_game();
    forget_quit_request();
  }
  void TearDown() override {
    forget_quit_request();
    clear_key_queue();
    folder.leave();
    GameFixture::TearDown();
  }

  static std::string highs() {
    std::ifstream in("highs.dat");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TestFolder folder;
};

// Runs a screen on another thread; false when it has not returned within 5 s (the
// process is then ended, since the thread cannot be stopped).
bool returns_soon(const std::function<void()> &screen_loop) {
  auto done = std::async(std::launch::async, screen_loop);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  ADD_FAILURE() << "the screen did not return";
  std::_Exit(1);
}

struct QuitCase {
  const char *screen;
  // Holds keys that would otherwise keep the screen going or act.
  std::function<void()> hold_keys;
  // Runs the screen; the result it returns where it has one.
  std::function<bool(Game &)> run;
  bool result;
  // Whether the screen leaves the key queue alone (the help page, the high scores, the
  // name entry and the pause empty it as they open).
  bool keeps_queue;
};

void PrintTo(const QuitCase &c, std::ostream *os) { *os << c.screen; }

const QuitCase quit_cases[] = {
    {"the main menu, no key held", [] {}, [](Game &g) { g.run_menu(); return true; }, true, true},
    {"the main menu with 1 held: no game starts", [] { key[KEY_1] = 1; },
     [](Game &g) {
       g.run_menu();
       return g.games_started == 1;  // the one the fixture started
     },
     true, true},
    {"the help page", [] {}, [](Game &g) { g.show_help(); return true; }, true, false},
    {"the high scores", [] {}, [](Game &g) { g.show_high_scores(); return true; }, true, false},
    {"a game in play: no end-of-game sequence", [] {}, [](Game &g) { return g.play(); }, false, true},
    {"a game ended with Esc at the same moment", [] { key[KEY_ESC] = 1; }, [](Game &g) { return g.play(); },
     false, true},
    {"the pause, P up", [] {},
     [](Game &g) {
       g.pause_latch = 1;
       g.pause_loop();
       return g.paused;
     },
     false, false},
    {"the end of a game after the fade", [] {}, [](Game &g) { return g.end_of_game(); }, false, true},
    {"the name entry, Enter held with a name typed", [] { key[KEY_ENTER] = 1; },
     [](Game &g) {
       g.enter_name();
       return true;
     },
     true, false},
    {"the game-over screen, Y held", [] { key[KEY_Y] = 1; }, [](Game &g) { return g.show_game_over(); }, false, true},
};

class QuitFromEveryScreen : public QuitRequestTest, public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitFromEveryScreen, ReturnsAtOnceSavesNothingAndTakesNoKey) {
  const QuitCase &c = GetParam();
  const std::string before = highs();
  c.hold_keys();
  queue_key('A');
  queue_key('\r');
  request_quit();
  bool result = !c.result;
  ASSERT_TRUE(returns_soon([&] { result = c.run(*game); })) << c.screen;
  EXPECT_EQ(result, c.result) << c.screen;
  EXPECT_EQ(highs(), before) << c.screen << ": highs.dat is left as it was";
  if (c.keeps_queue) {
    EXPECT_FALSE(key_queue_empty()) << c.screen << ": no key is taken";
  }
  EXPECT_EQ(empty_reads(), 0) << c.screen;
}

INSTANTIATE_TEST_SUITE_P(Screens, QuitFromEveryScreen, testing::ValuesIn(quit_cases));

// The signals only set the flag: the process goes on and the loops see the request.
class QuitSignalTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { forget_quit_request(); }
  void TearDown() override { forget_quit_request(); }
};

TEST_P(QuitSignalTest, ASignalAsksTheProgramToEnd) {
  install_quit_requests();
  EXPECT_FALSE(quit_requested());
  std::raise(GetParam());
  EXPECT_TRUE(quit_requested()) << "signal " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalTest, testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(QuitSignalDeathTest, ASecondSigintWhileEndingEndsTheProgramAtOnce) {
  EXPECT_EXIT(
      {
        install_quit_requests();
        std::raise(SIGINT);
        if (!quit_requested()) std::_Exit(2);
        std::raise(SIGINT);
        std::_Exit(3);
      },
      testing::KilledBySignal(SIGINT), "");
}

}  // namespace
