// The whole-number factor of the picture in full screen and in a window, and where a
// window stands in the work area.
#include <gtest/gtest.h>

#include "app/display_scale.h"

namespace {

struct ScaleCase {
  int w, h;
  int full_screen, window;
};

TEST(DisplayScaleTest, FullScreenFillsTheOutputAndAWindowTakesAtMostFourFifths) {
  const ScaleCase cases[] = {
      {640, 480, 1, 1},   {800, 600, 1, 1},   {1366, 768, 1, 1},   {1280, 960, 2, 1},
      {1920, 1080, 2, 1}, {1920, 1200, 2, 2}, {2560, 1440, 3, 2},  {2560, 1600, 3, 2},
      {3840, 2160, 4, 3}, {5120, 2880, 6, 4}, {0, 0, 1, 1},        {320, 200, 1, 1},
      // 80% exactly still fits: a 2x window needs an area of 1600x1200.
      {1600, 1200, 2, 2}, {1599, 1200, 2, 1}, {1600, 1199, 2, 1},  {2000, 1500, 3, 2},
  };
  for (const ScaleCase &c : cases) {
    EXPECT_EQ(full_screen_scale(c.w, c.h), c.full_screen) << c.w << "x" << c.h;
    EXPECT_EQ(window_scale(c.w, c.h), c.window) << c.w << "x" << c.h;
  }
}

TEST(DisplayScaleTest, AWindowStandsCentredInTheWorkAreaAndNeverAboveOrLeftOfIt) {
  Area work;
  work.x = 0;
  work.y = 32;  // a top panel
  work.w = 3840;
  work.h = 2128;
  Area placed = centred_in(work, 1920, 1440);
  EXPECT_EQ(placed.x, 960);
  EXPECT_EQ(placed.y, 32 + 344);
  EXPECT_EQ(placed.w, 1920);
  EXPECT_EQ(placed.h, 1440);
  // Larger than the area: its corner at the area's, not off the screen.
  work.w = 600;
  work.h = 400;
  placed = centred_in(work, 640, 480);
  EXPECT_EQ(placed.x, 0);
  EXPECT_EQ(placed.y, 32);
}

TEST(DisplayScaleTest, ThePictureStandsCentredOnTheScreen) {
  const Area picture = picture_on_screen(2, 1920, 1080);
  EXPECT_EQ(picture.x, 320);
  EXPECT_EQ(picture.y, 60);
  EXPECT_EQ(picture.w, 1280);
  EXPECT_EQ(picture.h, 960);
  const Area one = picture_on_screen(1, 640, 480);
  EXPECT_EQ(one.x, 0);
  EXPECT_EQ(one.y, 0);
}

}  // namespace
