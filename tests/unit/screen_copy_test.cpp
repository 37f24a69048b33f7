// When a composed frame goes to the screen: the first of a screen, a changed one, one
// after a switch back to the display, and an unchanged one once a second; never an
// unchanged one in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/graphics.h"
#include "app/screen_copy.h"

namespace {

struct RuleCase {
  const char *what;
  long long copied_at;  // when the last copy was made; -1: none yet
  bool copy_next;  // copy_next() after it
  long long now;
  bool due;
};

void PrintTo(const RuleCase &c, std::ostream *os) { *os << c.what; }

const RuleCase rule_cases[] = {
    {"the first frame of all", -1, false, 5, true},
    {"just after a copy", 10000, false, 10001, false},
    {"just under a second after it", 10000, false, 10999, false},
    {"a second after it", 10000, false, 11000, true},
    {"a new screen begins", 10000, true, 10001, true},
    {"the clock as it starts", 0, false, 999, false},
};

class ScreenCopyRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(ScreenCopyRuleTest, SaysWhenACopyIsDueWhateverTheFrameShows) {
  const RuleCase &c = GetParam();
  ScreenCopyRule rule;
  if (c.copied_at >= 0) rule.copied(c.copied_at);
  if (c.copy_next) rule.copy_next();
  EXPECT_EQ(rule.copy_due(c.now), c.due) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenCopyRuleTest, testing::ValuesIn(rule_cases));

// show_back_buffer and refresh_screen against a memory screen: after each step the
// screen is painted a marker colour, so a step that copies shows back_buffer and one
// that does not leaves the marker.
class ScreenCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_screen = screen;
    saved_back_buffer = back_buffer;
    screen = create_bitmap(640, 480);
    back_buffer = create_bitmap(640, 480);
    marker = makecol(0, 255, 0);
    clear_to_color(back_buffer, makecol(200, 40, 40));
    release_screen_copy();
  }
  void TearDown() override {
    release_screen_copy();
    destroy_bitmap(screen);
    destroy_bitmap(back_buffer);
    screen = saved_screen;
    back_buffer = saved_back_buffer;
  }

  // Whether the screen shows back_buffer (else it still holds the marker).
  bool screen_shows_back_buffer() {
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (getpixel(screen, x, y) != getpixel(back_buffer, x, y)) return false;
      }
    }
    return true;
  }

  BITMAP *saved_screen = nullptr;
  BITMAP *saved_back_buffer = nullptr;
  int marker = 0;
};

enum class Step { Show, Refresh };

struct CopyStep {
  const char *what;
  Step step;
  long long now;
  // Before the step: a pixel of back_buffer changed (x, y; -1: none), the display
  // switched in, a new screen begun.
  int changed_x, changed_y;
  bool switched_in, new_screen;
  bool copied;
};

TEST_F(ScreenCopyTest, CopiesOnlyWhatThePlayerWouldSeeChange) {
  const std::vector<CopyStep> steps = {
      {"the first frame", Step::Show, 1000, -1, -1, false, false, true},
      {"the same picture again", Step::Show, 1016, -1, -1, false, false, false},
      {"one pixel changed at the top left", Step::Show, 1033, 0, 0, false, false, true},
      {"one pixel changed at the bottom right", Step::Show, 1050, 639, 479, false, false, true},
      {"one pixel changed in the middle of a row", Step::Show, 1066, 320, 200, false, false, true},
      {"unchanged", Step::Show, 1083, -1, -1, false, false, false},
      {"unchanged after a switch back to the display", Step::Show, 1100, -1, -1, true, false, true},
      {"unchanged, taken by the switch", Step::Show, 1116, -1, -1, false, false, false},
      {"unchanged as a new screen begins", Step::Show, 1133, -1, -1, false, true, true},
      {"unchanged just under a second later", Step::Show, 2132, -1, -1, false, false, false},
      {"unchanged a second later", Step::Show, 2133, -1, -1, false, false, true},
      {"a still screen refreshed at once", Step::Refresh, 2150, -1, -1, false, false, false},
      {"a still screen refreshed after a switch", Step::Refresh, 2166, -1, -1, true, false, true},
      {"a still screen refreshed a second later", Step::Refresh, 3166, -1, -1, false, false, true},
      {"a still screen as a new screen begins", Step::Refresh, 3170, -1, -1, false, true, true},
  };
  int colour = 0;
  for (const CopyStep &s : steps) {
    if (s.changed_x >= 0) putpixel(back_buffer, s.changed_x, s.changed_y, makecol(0, 0, 8 * ++colour));
    if (s.switched_in) display_switched_in();
    if (s.new_screen) show_next_frame_whole();
    clear_to_color(screen, marker);
    if (s.step == Step::Show) {
      show_back_buffer(s.now);
    } else {
      refresh_screen(s.now);
    }
    if (s.copied) {
      EXPECT_TRUE(screen_shows_back_buffer()) << s.what << ": copied";
    } else {
      EXPECT_EQ(getpixel(screen, 320, 200), marker) << s.what << ": not copied";
    }
  }
}

TEST_F(ScreenCopyTest, AFrameOfAnotherSizeIsComparedWithNothingOld) {
  show_back_buffer(1000);
  destroy_bitmap(back_buffer);
  back_buffer = create_bitmap(320, 200);
  clear_to_color(back_buffer, makecol(200, 40, 40));
  clear_to_color(screen, marker);
  show_back_buffer(1016);
  EXPECT_EQ(getpixel(screen, 10, 10), getpixel(back_buffer, 10, 10));
  EXPECT_EQ(getpixel(screen, 400, 300), marker) << "only the frame's own area is copied";
}

// A screen larger than the picture shows it enlarged by a whole factor and centred:
// every pixel a square of factor by factor, the border left as it was; a changed frame
// re-copies only its changed rows, and the fade reads back the picture it shows.
struct LayoutCase {
  const char *what;
  int scale, x, y, screen_w, screen_h;
};

void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.what; }

const LayoutCase layout_cases[] = {
    {"1x at an offset (a 1024x768 full screen)", 1, 192, 144, 1024, 768},
    {"2x in a window", 2, 0, 0, 1280, 960},
    {"2x centred (1920x1080 full screen)", 2, 320, 60, 1920, 1080},
    {"3x in a window", 3, 0, 0, 1920, 1440},
};

class ScaledCopyTest : public testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    const LayoutCase &c = GetParam();
    saved_screen = screen;
    saved_back_buffer = back_buffer;
    screen = create_bitmap(c.screen_w, c.screen_h);
    back_buffer = create_bitmap(640, 480);
    border = makecol(0, 0, 0);
    clear_to_color(screen, border);
    // A picture in which no two neighbouring pixels are alike.
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) putpixel(back_buffer, x, y, makecol((x * 7) & 255, (y * 5) & 255, (x + y) & 255));
    }
    release_screen_copy();
    set_screen_layout(ScreenLayout{c.scale, c.x, c.y});
  }
  void TearDown() override {
    set_screen_layout(ScreenLayout{});
    release_screen_copy();
    destroy_bitmap(screen);
    destroy_bitmap(back_buffer);
    screen = saved_screen;
    back_buffer = saved_back_buffer;
  }

  // The first pixel of the screen that does not show what it should, or an empty text.
  std::string first_wrong_pixel() {
    const LayoutCase &c = GetParam();
    for (int y = 0; y < c.screen_h; ++y) {
      for (int x = 0; x < c.screen_w; ++x) {
        const int px = (x - c.x) / c.scale, py = (y - c.y) / c.scale;
        const bool inside = x >= c.x && y >= c.y && px < 640 && py < 480;
        const int want = inside ? getpixel(back_buffer, px, py) : border;
        if (getpixel(screen, x, y) != want) {
          return "at " + std::to_string(x) + "," + std::to_string(y) + (inside ? " (picture)" : " (border)");
        }
      }
    }
    return std::string();
  }

  BITMAP *saved_screen = nullptr;
  BITMAP *saved_back_buffer = nullptr;
  int border = 0;
};

TEST_P(ScaledCopyTest, ShowsEveryPixelAsASquareCentredOnTheBorder) {
  show_back_buffer(1000);
  EXPECT_EQ(first_wrong_pixel(), "") << GetParam().what;
}

TEST_P(ScaledCopyTest, AChangedFrameReachesTheScreenWholeThoughOnlyItsRowsAreCopied) {
  show_back_buffer(1000);
  // Rows that did not change are not copied again: a mark on the screen there stays.
  const LayoutCase &c = GetParam();
  const int mark = makecol(1, 2, 3);
  putpixel(screen, c.x, c.y, mark);
  rectfill(back_buffer, 100, 200, 130, 203, makecol(255, 255, 0));
  putpixel(back_buffer, 639, 479, makecol(0, 255, 255));
  show_back_buffer(1016);
  EXPECT_EQ(getpixel(screen, c.x, c.y), mark) << "the unchanged top row was copied again";
  putpixel(screen, c.x, c.y, getpixel(back_buffer, 0, 0));
  EXPECT_EQ(first_wrong_pixel(), "") << GetParam().what;
}

TEST_P(ScaledCopyTest, ThePictureReadBackIsTheOneShown) {
  show_back_buffer(1000);
  BITMAP *read = create_bitmap(640, 480);
  clear_to_color(read, makecol(9, 9, 9));
  take_picture(read);
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) wrong += getpixel(read, x, y) != getpixel(back_buffer, x, y);
  }
  EXPECT_EQ(wrong, 0) << GetParam().what;
  // And put back, it stands where the frame stood.
  clear_to_color(screen, border);
  put_picture(read);
  EXPECT_EQ(first_wrong_pixel(), "") << GetParam().what;
  destroy_bitmap(read);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScaledCopyTest, testing::ValuesIn(layout_cases));

}  // namespace
