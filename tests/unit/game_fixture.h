// A Game without the library's system drivers: the built datafile loaded, the screen a
// memory bitmap, keys set by the test, ticks counted by the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/game.h"
#include "app/graphics.h"
#include "app/resources.h"
#include "app/screen_copy.h"
#include "gamegfx.h"
#include "playfield/board.h"
#include "playfield/piece.h"
#include "play/timing.h"

// A folder of the running test's own under the temporary folder, made empty and entered;
// leave() goes back and removes it. A parameterised test's name holds a "/": the folder is
// one level, not a folder in another that leave() would leave behind.
struct TestFolder {
  std::filesystem::path dir, old_dir;
  void enter(const std::string &prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    old_dir = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  void leave() {
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }
};

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    resources = load_datafile(TESSORA_GAMEGFX_DAT);
    ASSERT_NE(resources, nullptr) << "built datafile " << TESSORA_GAMEGFX_DAT;
    screen = create_bitmap(640, 480);
    // A new screen: the first frame goes to it whole, whatever the last test showed.
    show_next_frame_whole();
    text_color = makecol(12, 31, 117);
    game = std::make_unique<Game>(Game::NoSystem{});
    ASSERT_TRUE(game->load_resources());
    release_all_keys();
    tick_counter.store(0);
    fall_delay = 60;
    base_fall_delay = 60;
    fall_ticks = 0;
    update_budget = 10;
  }

  void TearDown() override {
    release_all_keys();
    game.reset();
    destroy_bitmap(back_buffer);
    destroy_bitmap(preview_bitmap);
    destroy_bitmap(screen);
    unload_datafile(resources);
    back_buffer = preview_bitmap = screen = nullptr;
    resources = nullptr;
  }

  static void release_all_keys() { std::memset(const_cast<char *>(key), 0, KEY_MAX); }
  static void hold(int k) { key[k] = 1; }
  static void release(int k) { key[k] = 0; }

  // Puts the current piece at a pivot position with the given shape and rotation.
  void place(int shape, int rotation, int x, int y) {
    game->current_shape = shape;
    game->current_rotation = rotation;
    game->piece->xs[0] = x;
    game->piece->ys[0] = y;
    game->piece->build(shape, rotation, game->current_colour);
  }

  // One logic update with a tick for it.
  void update() {
    tick_counter.fetch_add(1);
    game->logic_update();
  }

  // Fills a row from a pattern of '#' (settled block) and '.' (empty), column 0 first.
  void fill_row(int row, const std::string &pattern) {
    for (int c = 0; c < board_columns; ++c) {
      if (pattern[static_cast<size_t>(c)] == '#') game->board->set_cell(row, c);
    }
  }

  // Whether every pixel that the text sets, drawn alone, is text_color on the screen.
  static bool shows_text(FONT *f, const std::string &text, int x, int y) {
    BITMAP *reference = create_bitmap(text_length(f, text.c_str()), text_height(f));
    clear_to_color(reference, 0);
    textout_ex(reference, f, text.c_str(), 0, 0, makecol(255, 255, 255), -1);
    int set = 0, wrong = 0;
    for (int j = 0; j < reference->h; ++j) {
      for (int i = 0; i < reference->w; ++i) {
        if (getpixel(reference, i, j) == 0) continue;
        ++set;
        wrong += getpixel(screen, x + i, y + j) != text_color;
      }
    }
    destroy_bitmap(reference);
    return set > 0 && wrong == 0;
  }

  // The datafile's samples by their place in it, as gamegfx.h gives it (the datafile
  // test hears which is which).
  static const SAMPLE *land_sample() { return sample_object(GAMEGFX_LAND_WAV); }
  static const SAMPLE *line_sample() { return sample_object(GAMEGFX_LINE_WAV); }
  static const SAMPLE *sample_object(int index) {
    return resources[index].type == DAT_SAMPLE ? static_cast<const SAMPLE *>(resources[index].dat) : nullptr;
  }

  int pivot_column() const { return (game->piece->xs[0] - well_left) / cell_size; }
  int pivot_row() const { return (game->piece->ys[0] - well_top) / cell_size; }

  std::unique_ptr<Game> game;
};
