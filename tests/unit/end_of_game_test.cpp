// The end of a game: the fade, the name entry, the game-over screen and replays, and
// the main menu's order of keys.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game_fixture.h"
#include "key_queue.h"
#include "scores/fade.h"
#include "scores/high_score_table.h"

namespace fs = std::filesystem;

namespace {

int ch(char c) { return static_cast<unsigned char>(c); }
int scan(int scancode) { return scancode << 8; }

class EndOfGameTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    old_dir = fs::current_path();
    dir = fs::temp_directory_path() / ("tessora-end-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    clear_key_queue();
    std::srand(3);
  }
  void TearDown() override {
    clear_key_queue();
    fs::current_path(old_dir);
    fs::remove_all(dir);
    GameFixture::TearDown();
  }

  void write_highs(const std::string &content) { std::ofstream("highs.dat", std::ios::binary) << content; }
  std::vector<std::string> highs_lines() {
    std::ifstream in("highs.dat");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path old_dir, dir;
};

TEST(FadeTest, TheFadeStepsDownFromTwoFiftyFiveBySpeed) {
  const std::vector<int> two = fade_alphas(2);
  ASSERT_EQ(two.size(), 127u);
  EXPECT_EQ(two.front(), 253);
  EXPECT_EQ(two.back(), 1);
  for (int speed : {0, -5}) {
    const std::vector<int> sixteen = fade_alphas(speed);
    ASSERT_EQ(sixteen.size(), 15u);
    EXPECT_EQ(sixteen.front(), 239);
    EXPECT_EQ(sixteen.back(), 15);
  }
  EXPECT_TRUE(fade_alphas(255).empty());
  EXPECT_TRUE(fade_alphas(1000).empty());
  EXPECT_EQ(fade_alphas(254), std::vector<int>{1});
}

// A display driver for the end of a game: it gives the fade a 640x480 screen (the
// memory screen of the tests) and counts the retraces the fade waits for, one a step.
int retraces = 0;

class CountingDisplay {
 public:
  CountingDisplay() {
    driver.w = 640;
    driver.h = 480;
    driver.vsync = [] { ++retraces; };
    retraces = 0;
    gfx_driver = &driver;
  }
  ~CountingDisplay() { gfx_driver = nullptr; }

 private:
  GFX_DRIVER driver{};
};

TEST_F(EndOfGameTest, TheEndOfAGameFadesInOneHundredTwentySevenSteps) {
  write_highs("A\n10\nB\n9\nC\n8\nD\n7\nE\n6\n");
  game->score = 0;
  hold(KEY_N);
  queue_key(ch('1'));
  int steps = 0;
  {
    CountingDisplay display;
    game->end_of_game();
    steps = retraces;
  }
  EXPECT_EQ(steps, 127) << "speed 2: alpha 253 down to 1, one step per retrace";
}

TEST_F(EndOfGameTest, TheNameEntryStoresTheTypedNameWithItsCorrections) {
  game->score = 700;
  hold(KEY_ENTER);
  queue_key(ch('Q'));  // pressed before the screen opened: emptied with the queue
  queue_action([] {});
  for (int k : {ch('A'), ch('B'), ch('X'), scan(KEY_BACKSPACE), ch('C')}) queue_key(k);
  game->enter_name();
  EXPECT_EQ(game->high_scores->names[0], "ABC");
  const std::vector<std::string> lines = highs_lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "ABC");
  EXPECT_EQ(lines[1], "700");
  EXPECT_TRUE(shows_text(font, "Enter your name:", 20, 200));
  EXPECT_TRUE(shows_text(font, "ABC", 150, 200));
  EXPECT_TRUE(shows_text(game->title_font, "!NEW HIGH SCORE!", 108, 50));
  EXPECT_EQ(getpixel(screen, 150 + 8 * 3, 203), text_color) << "the caret after the name";
}

TEST_F(EndOfGameTest, OnlyEnterOrEndWithANameEndsTheEntry) {
  game->score = 5;
  // Enter with an empty name, then the keypad's Enter with a name: neither ends it.
  queue_action([] {});
  queue_action([] { hold(KEY_ENTER); });
  queue_key(ch('A'));
  queue_action([] {
    release(KEY_ENTER);
    hold(KEY_ENTER_PAD);
  });
  queue_key(ch('B'));
  queue_action([] {
    release(KEY_ENTER_PAD);
    hold(KEY_END);
  });
  game->enter_name();
  EXPECT_TRUE(key_queue_empty());
  EXPECT_EQ(game->high_scores->names[0], "AB");
}

TEST_F(EndOfGameTest, AScoreThatDoesNotQualifyGoesStraightToTheGameOverScreen) {
  write_highs("A\n10\nB\n9\nC\n8\nD\n7\nE\n6\n");
  game->score = 6;
  hold(KEY_N);
  queue_key(ch('1'));  // the key that started the game ends the wait after the fade
  EXPECT_FALSE(game->end_of_game());
  EXPECT_TRUE(key_queue_empty());
  EXPECT_EQ(empty_reads(), 0);
  EXPECT_EQ(highs_lines()[9], "6") << "unchanged";
  EXPECT_TRUE(shows_text(game->title_font, "!!!GAME OVER!!!", 150, 50));
  EXPECT_TRUE(shows_text(game->title_font, "6", 50, 250));
  EXPECT_TRUE(shows_text(game->title_font, "Y or N", 200, 400));
  EXPECT_EQ(getpixel(screen, 140, 60), text_color) << "the frame around the title";
  EXPECT_EQ(getpixel(screen, 300, 92), text_color);
}

TEST_F(EndOfGameTest, YBeatsNOnTheGameOverScreen) {
  hold(KEY_Y);
  hold(KEY_N);
  game->score = 1200;
  EXPECT_TRUE(game->show_game_over());
  EXPECT_EQ(game->games_started, 0) << "the screen asks for another game and runs none itself";
  EXPECT_EQ(game->score, 1200);
  release(KEY_Y);
  EXPECT_FALSE(game->show_game_over());
}

// Runs play_games on a thread with a small stack: replays that nested one level per
// game would overflow it long before the last game.
void *play_many_games(void *arg) {
  static_cast<Game *>(arg)->play_games();
  return nullptr;
}

TEST_F(EndOfGameTest, AnyNumberOfReplaysRunsAtTheSameDepth) {
  write_highs("A\n10\nB\n10\nC\n10\nD\n10\nE\n10\n");  // score 0 never qualifies
  hold(KEY_ESC);
  hold(KEY_Y);
  // Each game's wait after the fade takes one key; when they run out, N replaces Y.
  constexpr int replays = 3000;
  for (int i = 0; i < replays; ++i) queue_key(ch('y'));
  queue_action([] {
    release(KEY_Y);
    hold(KEY_N);
  });
  std::atomic<bool> done{false};
  std::thread timer([&] {
    while (!done) {
      tick_counter.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t player;
  ASSERT_EQ(pthread_create(&player, &attr, play_many_games, game.get()), 0);
  pthread_join(player, nullptr);
  done = true;
  timer.join();
  pthread_attr_destroy(&attr);
  EXPECT_EQ(game->games_started, replays + 1);
  EXPECT_TRUE(key_queue_empty());
}

TEST_F(EndOfGameTest, TheMenuTestsItsKeysInOrderInEveryPass) {
  write_highs("ZED\n900\n");
  // 3 still held when the help page closes opens the high scores in the same pass;
  // 4 then ends the menu.
  hold(KEY_2);
  hold(KEY_3);
  hold(KEY_4);
  game->run_menu();
  EXPECT_EQ(empty_reads(), 2) << "the help page and the high-score screen each waited for a key";
  EXPECT_TRUE(shows_text(game->title_font, "!HIGH SCORE!", 180, 30)) << "the high scores were the last screen";
  EXPECT_TRUE(shows_text(game->title_font, "ZED", 80, 150));
}

TEST_F(EndOfGameTest, TheRepeatOfTheHeldTwoDoesNotLeaveTheHelpPage) {
  // 2 held: the keyboard repeats it in the key queue. The page stays up through the
  // repeats, with the menu never shown between them; a key after 2 is released leaves it.
  // 4 ends the menu in the pass that opened the page.
  hold(KEY_2);
  hold(KEY_4);
  int checks = 0, on_help = 0;
  const auto look = [&] {
    ++checks;
    if (shows_text(game->title_font, "!HELP!", 250, 30)) ++on_help;
  };
  queue_action([] {});  // where the page's emptying of the queue stops
  for (int i = 0; i < 3; ++i) {
    queue_key(scan(KEY_2) | ch('2'));
    queue_action(look);
  }
  queue_action([] { release(KEY_2); });
  queue_key(scan(KEY_SPACE) | ch(' '));
  game->run_menu();
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(on_help, 3) << "the help page was on the screen at each repeat";
  EXPECT_TRUE(key_queue_empty()) << "the page read every repeat and the space";
  EXPECT_EQ(empty_reads(), 0);
}

TEST_F(EndOfGameTest, TheMenuAndTheHelpPageAreLaidOutAsDesigned) {
  game->draw_menu();
  EXPECT_TRUE(shows_text(game->title_font, "TESSORA", 100, 50));
  EXPECT_TRUE(shows_text(game->title_font, "!GAME MENU!", 170, 130));
  EXPECT_TRUE(shows_text(game->title_font, "1: Play the game", 34, 220));
  EXPECT_TRUE(shows_text(game->title_font, "2: Help", 20, 270));
  EXPECT_TRUE(shows_text(game->title_font, "3: High Score", 20, 320));
  EXPECT_TRUE(shows_text(game->title_font, "4: Quit", 20, 370));
  EXPECT_EQ(getpixel(screen, 93, 60), text_color);
  EXPECT_EQ(getpixel(screen, 543, 60), text_color);
  EXPECT_EQ(getpixel(screen, 300, 40), text_color);
  EXPECT_EQ(getpixel(screen, 300, 92), text_color);
  // The version label is black.
  const int saved = text_color;
  text_color = makecol(0, 0, 0);
  EXPECT_TRUE(shows_text(font, "v.1.1", 500, 430));
  text_color = saved;

  game->draw_help();
  EXPECT_TRUE(shows_text(game->title_font, "!HELP!", 250, 30));
  EXPECT_TRUE(shows_text(font, "You are on the quest to save the world from the tessora", 30, 100));
  EXPECT_TRUE(shows_text(font, "CONTROLS:", 30, 260));
  // The second column of the controls starts at x 310.
  EXPECT_TRUE(shows_text(font, "Move square right - right arrow", 310, 290));
  EXPECT_TRUE(shows_text(font, "Rotate - z key", 310, 310));
  EXPECT_TRUE(shows_text(font, "Clear bottom line power - c key", 310, 330));
  EXPECT_TRUE(shows_text(font, "Quit - escape key", 310, 350));
  EXPECT_EQ(getpixel(screen, 25, 300), text_color);
  EXPECT_EQ(getpixel(screen, 570, 300), text_color);
  EXPECT_EQ(getpixel(screen, 300, 365), text_color);
}

// The help page, every text as the player must read it, typos included: each line of the
// page is compared pixel by pixel with the text drawn alone on the background.
struct HelpLine {
  int y;
  const char *text;
};

const HelpLine help_lines[] = {
    {100, "You are on the quest to save the world from the tessora"},
    {120, "(and beating your high score)! Defeat the evil squares by making lines!"},
    {140, "But take it easy, you also have your SUPER POWERS!"},
    {160, "The power of clearing all lines - which obvious clears all the lines,"},
    {180, "is acquired every 3000 points. And the power of clearing the buttom line -"},
    {200, "which obvious clears the bottom line, is acquired every 1000 points."},
    {220, "You also get bonus for clearing more lines at once."},
    {260, "CONTROLS:"},
    {290, "Move square left - left arrow      Move square right - right arrow"},
    {310, "Fast down - down arrow             Rotate - z key"},
    {330, "Clear all lines power - x key      Clear bottom line power - c key"},
    {350, "Pause - p key                      Quit - escape key"},
};

TEST_F(EndOfGameTest, TheHelpPageShowsEveryLineOfItsTextExactly) {
  BITMAP *expected = create_bitmap(640, 480);
  clear_to_color(expected, makecol(255, 255, 255));
  blit(game->background, expected, 0, 0, 0, 0, game->background->w, game->background->h);
  rect(expected, 25, 280, 570, 365, text_color);
  for (const HelpLine &line : help_lines) textout_ex(expected, font, line.text, 30, line.y, text_color, -1);
  game->draw_help();
  // The whole width of each line's 8 rows: a changed, missing or extra character shows.
  for (const HelpLine &line : help_lines) {
    int differing = 0;
    for (int y = line.y; y < line.y + 8; ++y)
      for (int x = 0; x < 640; ++x) differing += getpixel(screen, x, y) != getpixel(expected, x, y);
    EXPECT_EQ(differing, 0) << "the line at y " << line.y << " is not \"" << line.text << "\"";
  }
  destroy_bitmap(expected);
  EXPECT_TRUE(shows_text(game->title_font, "!HELP!", 250, 30));
}

}  // namespace
