// Screens that stand still while they wait, run pass by pass: a timer driver of the
// test's own gives the screens their ticks, one each time they sleep, and runs a script
// of the test there. A switch back to the display brings a still page back at once; the
// end of a fade stays on the screen, untouched, until a key is pressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "key_queue.h"

namespace fs = std::filesystem;

namespace {

// The timer driver: install_int keeps the callbacks, and every rest runs each of them
// once, as if their tick had come, then the test's script with the number of the pass.
std::set<void (*)()> installed;
int passes = 0;
std::function<void(int)> script;

int fake_install_int(void (*proc)(), long) {
  installed.insert(proc);
  return 0;
}
void fake_remove_int(void (*proc)()) { installed.erase(proc); }
void fake_rest(unsigned int, void (*)()) {
  for (void (*proc)() : std::set<void (*)()>(installed)) proc();
  if (script) script(++passes);
}

TIMER_DRIVER fake_timer = [] {
  TIMER_DRIVER driver{};
  driver.name = driver.desc = driver.ascii_name = "test ticks";
  driver.install_int = fake_install_int;
  driver.remove_int = fake_remove_int;
  driver.rest = fake_rest;
  return driver;
}();

// A 640x480 display for the fade, which measures the screen through it.
void no_retrace() {}

class StillScreenTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    folder.enter("tessora-still-");
    clear_key_queue();
    std::srand(9);
    saved_timer = timer_driver;
    timer_driver = &fake_timer;
    installed.clear();
    passes = 0;
    start_frame_timer();
    display.w = 640;
    display.h = 480;
    display.vsync = no_retrace;
    gfx_driver = &display;
    page = create_bitmap(640, 480);
  }
  void TearDown() override {
    script = nullptr;
    stop_frame_timer();
    stop_timer();
    timer_driver = saved_timer;
    gfx_driver = nullptr;
    destroy_bitmap(page);
    clear_key_queue();
    folder.leave();
    GameFixture::TearDown();
  }

  static bool same(BITMAP *a, BITMAP *b) {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
    return true;
  }
  // What the screen shows now is kept as the page; then the screen loses it, as a
  // full-screen display does while another program has it, and the display comes back.
  void lose_the_screen_and_switch_back() {
    blit(screen, page, 0, 0, 0, 0, 640, 480);
    clear_to_color(screen, makecol(0, 255, 0));
    display_switched_in();
  }

  TIMER_DRIVER *saved_timer = nullptr;
  GFX_DRIVER display{};
  BITMAP *page = nullptr;
  TestFolder folder;
};

struct StillScreen {
  const char *label;
  std::function<void(Game &)> run;
  std::function<void()> end;  // what the player does to leave it
};

void PrintTo(const StillScreen &s, std::ostream *os) { *os << s.label; }

const StillScreen still_screens[] = {
    {"the help page", [](Game &g) { g.show_help(); }, [] { queue_key('x'); }},
    {"the high scores", [](Game &g) { g.show_high_scores(); }, [] { queue_key('x'); }},
    {"the main menu", [](Game &g) { g.run_menu(); }, [] { key[KEY_4] = 1; }},
    {"a paused game",
     [](Game &g) {
       g.start_new_game();
       g.pause_latch = 1;  // P was pressed and is up again
       g.pause_loop();
     },
     [] { key[KEY_P] = 1; }},
};

class StillScreenSwitchTest : public StillScreenTest, public testing::WithParamInterface<StillScreen> {};

TEST_P(StillScreenSwitchTest, ComesBackInThePassAfterASwitchToTheDisplay) {
  const StillScreen &s = GetParam();
  bool restored = false;
  int ended_at = 0;
  script = [&](int pass) {
    if (pass == 3) lose_the_screen_and_switch_back();
    if (pass == 4) {
      restored = same(screen, page);
      s.end();
      ended_at = pass;
    }
  };
  s.run(*game);
  EXPECT_EQ(ended_at, 4) << s.label << " waited on";
  EXPECT_TRUE(restored) << s.label << ": the page is not on the screen again in the pass after the switch";
}

INSTANTIATE_TEST_SUITE_P(Screens, StillScreenSwitchTest, testing::ValuesIn(still_screens));

// A game paused, resumed and ended with Esc: the pause emptied the key queue, so the
// wait after the fade waits. Neither a switch back to the display nor time brings the
// last frame of the game back over the faded screen.
TEST_F(StillScreenTest, AGameEndedWithAnEmptyQueueKeepsTheFadedScreenUntilAKey) {
  std::ofstream("highs.dat") << "A\n10\nB\n10\nC\n10\nD\n10\nE\n10\n";  // 0 earns no place
  hold(KEY_N);  // for the game-over screen
  game->start_new_game();
  start_timer();
  queue_key('q');  // pressed during the game, before the pause
  int waiting_from = 0, unchanged = 0;
  script = [&](int pass) {
    if (pass == 2) hold(KEY_P);
    if (pass == 4) release(KEY_P);
    if (pass == 6) hold(KEY_P);  // the pause ends
    if (pass == 8) {
      release(KEY_P);
      hold(KEY_ESC);
    }
    if (!game->game_over) return;
    // The first sleep after the end of the game is the wait after the fade.
    if (waiting_from == 0) {
      waiting_from = pass;
      lose_the_screen_and_switch_back();
      blit(page, screen, 0, 0, 0, 0, 640, 480);  // the faded screen as it was
      return;
    }
    if (same(screen, page)) ++unchanged;
    if (pass == waiting_from + 5) queue_key('k');
  };
  EXPECT_FALSE(game->play());
  ASSERT_GT(waiting_from, 8) << "the game ended with Esc";
  EXPECT_EQ(unchanged, 5) << "passes of the wait in which the screen still showed the end of the fade";
  const int faded = getpixel(page, 320, 240);
  EXPECT_LE(getr(faded) + getg(faded) + getb(faded), 24) << "the fade went down to nearly black";
  EXPECT_TRUE(key_queue_empty()) << "the wait took the key pressed after the fade";
  EXPECT_EQ(empty_reads(), 0);
}

}  // namespace
