// The built gamegfx.dat: every object the game reads sits at its index with the
// kind and size the screens need, the title font fits the frames drawn around
// the titles, and the pictures and sounds are what the game expects of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/allegro_includes.h"
#include "app/resources.h"

namespace {

struct Colour {
  int r, g, b;
};

Colour colour_at(BITMAP *bmp, int x, int y) {
  const int depth = bitmap_color_depth(bmp);
  const int p = getpixel(bmp, x, y);
  return {getr_depth(depth, p), getg_depth(depth, p), getb_depth(depth, p)};
}

// Relative luminance as the usual contrast formula defines it (0 black .. 1 white).
double luminance(Colour c) {
  auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Colour a, Colour b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mean colour over the pixels of a bitmap that are not the mask colour.
Colour mean_colour(BITMAP *bmp) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = 0; y < bmp->h; ++y) {
    for (int x = 0; x < bmp->w; ++x) {
      if (getpixel(bmp, x, y) == bitmap_mask_color(bmp)) continue;
      const Colour c = colour_at(bmp, x, y);
      r += c.r, g += c.g, b += c.b, ++n;
    }
  }
  if (n == 0) return {0, 0, 0};
  return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

double colour_distance(Colour a, Colour b) {
  return std::sqrt(static_cast<double>((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                                       (a.b - b.b) * (a.b - b.b)));
}

// A sample value from -1 to 1; Allegro keeps sample data unsigned.
double sample_value(const SAMPLE *s, unsigned long i) {
  if (s->bits == 8) return (static_cast<const unsigned char *>(s->data)[i] - 128) / 128.0;
  return (static_cast<const unsigned short *>(s->data)[i] - 32768) / 32768.0;
}

class BuiltDatafile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { data = load_datafile(TESSORA_GAMEGFX_DAT); }
  static void TearDownTestSuite() {
    unload_datafile(data);
    data = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(data, nullptr) << "cannot load " << TESSORA_GAMEGFX_DAT;
    ASSERT_GE(object_count(), RES_OBJECT_COUNT);
  }

  static int object_count() {
    int count = 0;
    while (data[count].type != DAT_END) ++count;
    return count;
  }
  // The object at an index, or null when it is not of the kind asked for.
  static void *object(int index, int type) { return data[index].type == type ? data[index].dat : nullptr; }
  static BITMAP *bitmap(int index) { return static_cast<BITMAP *>(object(index, DAT_BITMAP)); }
  static SAMPLE *sample(int index) { return static_cast<SAMPLE *>(object(index, DAT_SAMPLE)); }
  static FONT *title_font() { return static_cast<FONT *>(object(RES_TITLE_FONT, DAT_FONT)); }

  static DATAFILE *data;
};

DATAFILE *BuiltDatafile::data = nullptr;

const int block_indices[] = {RES_BLOCK_COLOUR_0, RES_BLOCK_COLOUR_1, RES_BLOCK_COLOUR_2, RES_BLOCK_COLOUR_3,
                             RES_BLOCK_COLOUR_4};

TEST_F(BuiltDatafile, HoldsEveryObjectAtItsIndexWithItsKindAndSize) {
  struct Expected {
    int index;
    int type;
    int w, h;  // 0: any size
  };
  const Expected expected[] = {
      {RES_BACKGROUND, DAT_BITMAP, 640, 480},    {RES_WELL_PICTURE, DAT_BITMAP, 0, 0},
      {RES_BLOCK_COLOUR_1, DAT_BITMAP, 20, 20},  {RES_MUSIC, DAT_SAMPLE, 0, 0},
      {RES_LAND_SOUND, DAT_SAMPLE, 0, 0},        {RES_LINE_SOUND, DAT_SAMPLE, 0, 0},
      {RES_BLOCK_COLOUR_2, DAT_BITMAP, 20, 20},  {RES_BLOCK_COLOUR_3, DAT_BITMAP, 20, 20},
      {RES_BLOCK_COLOUR_0, DAT_BITMAP, 20, 20},  {RES_TITLE_FONT, DAT_FONT, 0, 0},
      {RES_SETTLED_BLOCK, DAT_BITMAP, 20, 20},   {RES_BLOCK_COLOUR_4, DAT_BITMAP, 20, 20},
  };
  for (const Expected &e : expected) {
    SCOPED_TRACE("object " + std::to_string(e.index));
    ASSERT_EQ(data[e.index].type, e.type);
    ASSERT_NE(data[e.index].dat, nullptr);
    if (e.type == DAT_BITMAP) {
      EXPECT_EQ(bitmap_color_depth(bitmap(e.index)), 16) << "converted to the game's colour depth as it loads";
      if (e.w > 0) {
        EXPECT_EQ(bitmap(e.index)->w, e.w);
        EXPECT_EQ(bitmap(e.index)->h, e.h);
      }
    }
  }
  // The game's own start-up check agrees.
  EXPECT_EQ(check_datafile(data), "");
}

TEST_F(BuiltDatafile, BackgroundLetsTheTextsRead) {
  BITMAP *bg = bitmap(RES_BACKGROUND);
  ASSERT_NE(bg, nullptr);
  ASSERT_EQ(bg->w, 640);
  ASSERT_EQ(bg->h, 480);
  const Colour text_colour = {12, 31, 117};
  const Colour label_colour = {0, 0, 0};
  double worst_text = 1e9, worst_label = 1e9;
  for (int y = 0; y < bg->h; ++y) {
    for (int x = 0; x < bg->w; ++x) {
      const Colour c = colour_at(bg, x, y);
      worst_text = std::min(worst_text, contrast(c, text_colour));
      worst_label = std::min(worst_label, contrast(c, label_colour));
    }
  }
  // 7:1 is the contrast asked of small print for easy reading.
  EXPECT_GE(worst_text, 7.0);
  EXPECT_GE(worst_label, 7.0);
}

TEST_F(BuiltDatafile, WellPictureFramesTheWell) {
  // Copied to (200, 20); the well's cells cover x 220..419 and y 40..439.
  BITMAP *well = bitmap(RES_WELL_PICTURE);
  ASSERT_NE(well, nullptr);
  const int left = 200, top = 20;
  EXPECT_GT(left + well->w, 420) << "no frame to the right of the well";
  EXPECT_GT(top + well->h, 440) << "no frame below the well";
  EXPECT_LE(left + well->w, 640);
  EXPECT_LE(top + well->h, 480);

  // The frame, a ring round the well, stands apart from the well's inside.
  long frame_sum = 0, inside_sum = 0, frame_n = 0, inside_n = 0;
  for (int y = 0; y < well->h; ++y) {
    for (int x = 0; x < well->w; ++x) {
      const int sx = left + x, sy = top + y;
      const Colour c = colour_at(well, x, y);
      const int grey = (c.r + c.g + c.b) / 3;
      if (sx >= 220 && sx < 420 && sy >= 40 && sy < 440) {
        inside_sum += grey, ++inside_n;
      } else {
        frame_sum += grey, ++frame_n;
      }
    }
  }
  ASSERT_GT(frame_n, 0);
  ASSERT_GT(inside_n, 0);
  EXPECT_GT(std::abs(frame_sum / frame_n - inside_sum / inside_n), 30);
}

TEST_F(BuiltDatafile, BlockPicturesAreSolidAndDistinct) {
  std::vector<int> indices(std::begin(block_indices), std::end(block_indices));
  indices.push_back(RES_SETTLED_BLOCK);
  std::vector<Colour> means;
  for (int index : indices) {
    SCOPED_TRACE("object " + std::to_string(index));
    BITMAP *block = bitmap(index);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->w, 20);
    ASSERT_EQ(block->h, 20);
    // The mask colour may round the corners off, but leaves no hole in a block:
    // it appears only on the outermost two rings of pixels.
    int transparent = 0;
    for (int y = 0; y < block->h; ++y) {
      for (int x = 0; x < block->w; ++x) {
        if (getpixel(block, x, y) != bitmap_mask_color(block)) continue;
        ++transparent;
        const int edge = std::min({x, y, block->w - 1 - x, block->h - 1 - y});
        EXPECT_LE(edge, 1) << "transparent pixel inside the block at " << x << "," << y;
      }
    }
    EXPECT_LE(transparent, 20) << "a block should cover its cell";
    means.push_back(mean_colour(block));
  }
  // Five piece colours and the settled block, each told apart at a glance.
  for (size_t i = 0; i < means.size(); ++i) {
    for (size_t j = i + 1; j < means.size(); ++j) {
      EXPECT_GT(colour_distance(means[i], means[j]), 40)
          << "objects " << indices[i] << " and " << indices[j] << " look alike";
    }
  }
}

TEST_F(BuiltDatafile, BlockSpritesShowTheirMaskAsTransparent) {
  // A block drawn as a sprite over a cell leaves the cell's colour wherever it
  // has magenta; everywhere else it shows itself.
  BITMAP *cell = create_bitmap_ex(16, 20, 20);
  for (int index : block_indices) {
    SCOPED_TRACE("object " + std::to_string(index));
    BITMAP *block = bitmap(index);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->w, 20);
    ASSERT_EQ(block->h, 20);
    const int ground = makecol_depth(16, 0, 255, 0);
    clear_to_color(cell, ground);
    draw_sprite(cell, block, 0, 0);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const bool masked = getpixel(block, x, y) == bitmap_mask_color(block);
        EXPECT_EQ(getpixel(cell, x, y), masked ? ground : getpixel(block, x, y)) << x << "," << y;
      }
    }
  }
  destroy_bitmap(cell);
}

TEST_F(BuiltDatafile, TitleFontIsMonochromeAndCoversPrintableText) {
  FONT *f = title_font();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(is_mono_font(f)) << "only a monochrome font is drawn in the colour it is given";
  EXPECT_LE(get_font_range_begin(f, -1), ' ');
  EXPECT_GE(get_font_range_end(f, -1), '~');

  // Drawn in the text colour over white, it leaves only that colour.
  BITMAP *canvas = create_bitmap_ex(16, 400, 60);
  const int white = makecol_depth(16, 255, 255, 255);
  const int blue = makecol_depth(16, 12, 31, 117);
  clear_to_color(canvas, white);
  textout_ex(canvas, f, "TESSORA gq@", 0, 0, blue, -1);
  int inked = 0;
  for (int y = 0; y < canvas->h; ++y) {
    for (int x = 0; x < canvas->w; ++x) {
      const int p = getpixel(canvas, x, y);
      if (p == white) continue;
      ++inked;
      ASSERT_EQ(p, blue) << "at " << x << "," << y;
    }
  }
  EXPECT_GT(inked, 200);
  destroy_bitmap(canvas);

  // Every printable character has a glyph of its own: none is blank, and no two
  // look the same (which a grid read out of step would give).
  std::set<std::vector<int>> pictures;
  for (int c = '!'; c <= '~'; ++c) {
    const char text[2] = {static_cast<char>(c), 0};
    const int w = text_length(f, text), h = text_height(f);
    ASSERT_GT(w, 0) << "character " << c;
    BITMAP *glyph = create_bitmap_ex(8, w, h);
    clear_to_color(glyph, 0);
    textout_ex(glyph, f, text, 0, 0, 1, -1);
    std::vector<int> picture{w};
    int ink = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        picture.push_back(getpixel(glyph, x, y));
        ink += picture.back();
      }
    }
    destroy_bitmap(glyph);
    EXPECT_GT(ink, 0) << "character '" << text << "' draws nothing";
    EXPECT_TRUE(pictures.insert(picture).second) << "character '" << text << "' looks like another";
  }
}

TEST_F(BuiltDatafile, TitleFontFitsTheFramesOfTheScreens) {
  FONT *f = title_font();
  ASSERT_NE(f, nullptr);
  const int h = text_height(f);
  EXPECT_GE(h, 30);
  EXPECT_LE(h, 36);
  // Titles at y 50 in frames from y 40 to 92.
  EXPECT_LT(50 + h, 92);

  struct Line {
    const char *text;
    int x;      // where the screen draws it
    int limit;  // the first column it must not reach
  };
  const Line lines[] = {
      {"TESSORA", 100, 543},           // the menu's frame
      {"!!!GAME OVER!!!", 150, 490},   // the game-over frame
      {"!NEW HIGH SCORE!", 108, 640},  // the name entry's title
      {"1: Play the game", 34, 640},
  };
  for (const Line &line : lines) {
    EXPECT_LT(line.x + text_length(f, line.text), line.limit) << line.text;
  }
  EXPECT_LE(text_length(f, "!!!GAME OVER!!!"), 330);

  // A name of 7 of the widest characters, at x 80, ends before the scores at 305.
  int widest = 0;
  for (int c = ' '; c <= '~'; ++c) {
    const char text[2] = {static_cast<char>(c), 0};
    widest = std::max(widest, text_length(f, text));
  }
  EXPECT_LT(80 + 7 * widest, 305) << "widest glyph " << widest;
  EXPECT_LT(80 + text_length(f, "WWWWWWW"), 305);
}

TEST_F(BuiltDatafile, SoundsHaveSensibleLengthsAndLevels) {
  struct Expected {
    int index;
    double min_seconds, max_seconds;
  };
  const Expected expected[] = {
      {RES_MUSIC, 4.0, 30.0},
      {RES_LAND_SOUND, 0.05, 0.5},
      {RES_LINE_SOUND, 0.1, 1.5},
  };
  for (const Expected &e : expected) {
    SCOPED_TRACE("object " + std::to_string(e.index));
    const SAMPLE *s = sample(e.index);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->bits == 8 || s->bits == 16);
    ASSERT_GE(s->freq, 8000);
    ASSERT_GT(s->len, 0u);
    const double seconds = static_cast<double>(s->len) / s->freq;
    EXPECT_GE(seconds, e.min_seconds);
    EXPECT_LE(seconds, e.max_seconds);
    double peak = 0;
    for (unsigned long i = 0; i < s->len * (s->stereo ? 2 : 1); ++i) peak = std::max(peak, std::abs(sample_value(s, i)));
    EXPECT_GT(peak, 0.3) << "too quiet";
  }
}

TEST_F(BuiltDatafile, MusicLoopsWithoutAClick) {
  const SAMPLE *s = sample(RES_MUSIC);
  ASSERT_NE(s, nullptr);
  ASSERT_FALSE(s->stereo);
  ASSERT_GT(s->len, 1u);
  EXPECT_LT(std::abs(sample_value(s, s->len - 1) - sample_value(s, 0)), 0.05);
}

// Zero crossings per second: twice the pitch of a plain tone.
double crossing_rate(const SAMPLE *s) {
  long crossings = 0;
  for (unsigned long i = 1; i < s->len; ++i) {
    if ((sample_value(s, i - 1) < 0) != (sample_value(s, i) < 0)) ++crossings;
  }
  return static_cast<double>(crossings) * s->freq / s->len;
}

TEST_F(BuiltDatafile, LandingThudIsLowAndLineChimeIsBright) {
  const SAMPLE *thud = sample(RES_LAND_SOUND);
  const SAMPLE *chime = sample(RES_LINE_SOUND);
  ASSERT_NE(thud, nullptr);
  ASSERT_NE(chime, nullptr);
  ASSERT_FALSE(thud->stereo);
  ASSERT_FALSE(chime->stereo);
  EXPECT_LT(crossing_rate(thud), 1000.0);
  EXPECT_GT(crossing_rate(chime), 1600.0);
}

}  // namespace
