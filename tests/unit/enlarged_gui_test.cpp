// The enlarged GUI: where the library centres a dialog on the enlarged screen, where the
// pointer lands in it, and which rows of the picture go to the screen.
#include <gtest/gtest.h>

#include <vector>

#include "app/enlarged_gui.h"

namespace {

// The library's centre_dialog puts a dialog of width w at (SCREEN_W - w) / 2: on the
// enlarged screen that must be where it stands in the picture, shifted by the origin.
TEST(EnlargedGuiPlace, TheLibraryCentresADialogWhereItStandsInThePicture) {
  for (int scale = 1; scale <= 4; ++scale) {
    for (int w = 1; w <= dialog_width; ++w) {
      ASSERT_EQ((dialog_width * scale - w) / 2, enlarged_origin(scale, dialog_width) + (dialog_width - w) / 2)
          << "scale " << scale << ", width " << w;
    }
    for (int h = 1; h <= dialog_height; ++h) {
      ASSERT_EQ((dialog_height * scale - h) / 2, enlarged_origin(scale, dialog_height) + (dialog_height - h) / 2)
          << "scale " << scale << ", height " << h;
    }
  }
}

struct PointerCase {
  int pos, scale, size, gui;
};

TEST(EnlargedGuiPlace, ThePointerIsReadBackAtOneKthIntoTheMiddle) {
  const PointerCase cases[] = {
      {0, 1, 320, 0},     {319, 1, 320, 319},  // 1x: as the library reads it
      {0, 3, 320, 320},   {2, 3, 320, 320},   {3, 3, 320, 321}, {959, 3, 320, 639},
      {0, 2, 200, 100},   {399, 2, 200, 299}, {300, 3, 200, 300},
  };
  for (const PointerCase &c : cases) {
    EXPECT_EQ(enlarged_gui_coordinate(c.pos, c.scale, c.size), c.gui)
        << "position " << c.pos << " at " << c.scale << "x of " << c.size;
  }
}

struct LookCase {
  const char *what;
  std::vector<long long> passes;  // the times of the loop's passes, in ms
  std::vector<bool> looks;
};

TEST(EnlargedLookRule, LooksAtTheFirstPassThenOnceInTenMilliseconds) {
  const LookCase cases[] = {
      {"the first pass, whenever it comes", {123456}, {true}},
      {"passes a millisecond apart", {0, 1, 2, 9, 10, 11, 19, 20}, {true, false, false, false, true, false, false, true}},
      {"a pass after a long wait", {0, 500}, {true, true}},
      {"ten milliseconds from the last look, not the last pass", {0, 6, 12, 18, 24}, {true, false, true, false, true}},
  };
  for (const LookCase &c : cases) {
    EnlargedLookRule rule;
    std::vector<bool> looks;
    for (long long t : c.passes) looks.push_back(rule.look_now(t));
    EXPECT_EQ(looks, c.looks) << c.what;
  }
  EnlargedLookRule rule;
  rule.look_now(0);
  EXPECT_FALSE(rule.look_now(1));
  rule.start_again();
  EXPECT_TRUE(rule.look_now(2)) << "a new dialog looks at its first pass";
}

// An EnlargedPicture at 16 bits against a memory bitmap that stands for the screen.
class EnlargedPictureTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    scale = GetParam();
    ASSERT_TRUE(picture.create(scale, 16));
    to = create_bitmap_ex(16, dialog_width * scale, dialog_height * scale);
    ASSERT_NE(to, nullptr);
    gui = picture.gui_screen();
    ASSERT_EQ(gui->w, dialog_width * scale);
    ASSERT_EQ(gui->h, dialog_height * scale);
  }
  void TearDown() override { destroy_bitmap(to); }

  int origin_x() const { return enlarged_origin(scale, dialog_width); }
  int origin_y() const { return enlarged_origin(scale, dialog_height); }

  // Every pixel of the picture a value of its own.
  void draw_distinct_pixels() {
    for (int y = 0; y < dialog_height; ++y) {
      for (int x = 0; x < dialog_width; ++x) putpixel(gui, origin_x() + x, origin_y() + y, y * dialog_width + x + 1);
    }
  }

  // Rows of the screen that no longer hold the marker.
  int rows_written() {
    int rows = 0;
    for (int y = 0; y < to->h; ++y) {
      for (int x = 0; x < to->w; ++x) {
        if (getpixel(to, x, y) != marker) {
          ++rows;
          break;
        }
      }
    }
    return rows;
  }

  int scale = 1;
  EnlargedPicture picture;
  BITMAP *gui = nullptr;
  BITMAP *to = nullptr;
  const int marker = 0x1234;
};

// What the screen shows at any pixel is what the GUI has where the pointer at that pixel
// is read: a click lands on what the player sees under the pointer.
TEST_P(EnlargedPictureTest, EachScreenPixelShowsThePictureWhereThePointerThereIsRead) {
  draw_distinct_pixels();
  EXPECT_EQ(picture.copy_changes(to), dialog_height);
  for (int y = 0; y < to->h; ++y) {
    const int gy = enlarged_gui_coordinate(y, scale, dialog_height);
    for (int x = 0; x < to->w; ++x) {
      const int gx = enlarged_gui_coordinate(x, scale, dialog_width);
      ASSERT_EQ(getpixel(to, x, y), getpixel(gui, gx, gy)) << "screen pixel " << x << ", " << y;
    }
  }
}

TEST_P(EnlargedPictureTest, OnlyTheRowsThatChangedGoAndNothingWhenNoneDid) {
  draw_distinct_pixels();
  picture.copy_changes(to);

  clear_to_color(to, marker);
  EXPECT_EQ(picture.copy_changes(to), 0) << "an unchanged picture";
  EXPECT_EQ(rows_written(), 0);

  putpixel(gui, origin_x() + 5, origin_y() + 57, 0xffff);
  EXPECT_EQ(picture.copy_changes(to), 1) << "one pixel of row 57";
  EXPECT_EQ(rows_written(), scale);
  for (int dy = 0; dy < scale; ++dy) {
    for (int dx = 0; dx < scale; ++dx) EXPECT_EQ(getpixel(to, 5 * scale + dx, 57 * scale + dy), 0xffff);
  }

  clear_to_color(to, marker);
  putpixel(gui, origin_x(), origin_y() + 10, 0xfffe);
  putpixel(gui, origin_x() + dialog_width - 1, origin_y() + 150, 0xfffe);
  EXPECT_EQ(picture.copy_changes(to), 141) << "rows 10 and 150, and those between";
  EXPECT_EQ(rows_written(), 141 * scale);

  clear_to_color(to, marker);
  EXPECT_EQ(picture.copy_changes(to), 0) << "the same again";
}

TEST_P(EnlargedPictureTest, WhatIsDrawnBesideThePictureDoesNotGo) {
  picture.copy_changes(to);
  clear_to_color(to, marker);
  if (scale > 1) {
    rectfill(gui, 0, 0, gui->w - 1, origin_y() - 1, 0xffff);
    rectfill(gui, 0, 0, origin_x() - 1, gui->h - 1, 0xffff);
  }
  EXPECT_EQ(picture.copy_changes(to), 0);
  EXPECT_EQ(rows_written(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, EnlargedPictureTest, testing::Values(1, 2, 3, 4));

// Without a mode of the enlarged size (here: no display at all) nothing is taken over.
TEST(EnlargedGuiStart, WithoutTheEnlargedModeTheLibrarysGuiStaysAsItIs) {
  int (*const mouse_x_hook)() = gui_mouse_x;
  int (*const mouse_y_hook)() = gui_mouse_y;
  BITMAP *const gui_screen_before = gui_get_screen();
  BITMAP *const saved_screen = screen;
  screen = create_bitmap_ex(16, dialog_width * 3, dialog_height * 3);
  EXPECT_FALSE(start_enlarged_gui(3));
  EXPECT_FALSE(enlarged_gui_running());
  EXPECT_EQ(gui_mouse_x, mouse_x_hook);
  EXPECT_EQ(gui_mouse_y, mouse_y_hook);
  EXPECT_EQ(gui_get_screen(), screen);
  stop_enlarged_gui();
  destroy_bitmap(screen);
  screen = saved_screen;
  EXPECT_EQ(gui_get_screen(), gui_screen_before);
}

}  // namespace
