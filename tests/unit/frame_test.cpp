// A frame of play read back pixel by pixel: background, well picture, preview, piece,
// settled blocks and the texts of the HUD at their places.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game_fixture.h"

namespace {

class FrameTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::srand(11);
    game->start_new_game();
  }

  void expect_text(FONT *f, const std::string &text, int x, int y) {
    EXPECT_TRUE(shows_text(f, text, x, y)) << "\"" << text << "\" at (" << x << ", " << y << ")";
  }

  // The sprite's pixels, magenta left out, at (x, y) of the screen.
  void expect_sprite(BITMAP *sprite, int x, int y) {
    const int mask = bitmap_mask_color(sprite);
    int wrong = 0;
    for (int j = 0; j < sprite->h; ++j) {
      for (int i = 0; i < sprite->w; ++i) {
        const int p = getpixel(sprite, i, j);
        if (p != mask) wrong += getpixel(screen, x + i, y + j) != p;
      }
    }
    EXPECT_EQ(wrong, 0) << "sprite at (" << x << ", " << y << ")";
  }
};

TEST_F(FrameTest, AFrameShowsEveryLayerWhereItBelongs) {
  game->score = 4200;
  game->clear_all_powers = 3;
  game->clear_bottom_powers = 7;
  fill_row(19, "#.#.#.#.#.");
  place(6, 1, 300, 200);
  game->draw_frame();

  // Background where nothing covers it, the well picture inside the well.
  EXPECT_EQ(getpixel(screen, 630, 470), getpixel(game->background, 630, 470));
  EXPECT_EQ(getpixel(screen, 200 + 30, 20 + 30), getpixel(game->well_picture, 30, 30));
  EXPECT_EQ(getpixel(screen, 200 + 230, 20 + 430), getpixel(game->well_picture, 230, 430));

  // The preview, masked: its pixels where the next piece is, the background elsewhere.
  int preview_pixels = 0;
  for (int j = 0; j < 100; ++j) {
    for (int i = 0; i < 100; ++i) {
      const int p = getpixel(preview_bitmap, i, j);
      if (p == makecol(255, 0, 255)) {
        ASSERT_EQ(getpixel(screen, 450 + i, 120 + j), getpixel(game->background, 450 + i, 120 + j));
      } else {
        ++preview_pixels;
        ASSERT_EQ(getpixel(screen, 450 + i, 120 + j), p);
      }
    }
  }
  EXPECT_GE(preview_pixels, 4 * 20 * 20 / 2);

  for (int i = 0; i < 4; ++i) expect_sprite(game->piece->sprites[i], game->piece->xs[i], game->piece->ys[i]);
  for (int c = 0; c < 10; c += 2) expect_sprite(resource_bitmap(RES_SETTLED_BLOCK), 220 + 20 * c, 420);
  EXPECT_EQ(getpixel(screen, 220 + 20 + 10, 420 + 10), getpixel(game->well_picture, 20 + 20 + 10, 400 + 10))
      << "empty cells show the well";

  expect_text(game->title_font, "Score:", 20, 50);
  expect_text(game->title_font, "4200", 20, 100);
  expect_text(game->title_font, "Next:", 450, 50);
  expect_text(font, "Clear all lines(x)", 20, 200);
  expect_text(font, "powers left:3", 20, 210);
  expect_text(font, "Clear bottom line(c)", 20, 250);
  expect_text(font, "powers left:7", 20, 260);

  // The buffer is left grey for the next frame.
  EXPECT_EQ(getpixel(back_buffer, 320, 240), makecol(128, 128, 128));
}

TEST_F(FrameTest, SettledBlocksAreDrawnOverThePiece) {
  place(0, 0, 300, 200);
  game->board->set_cell(8, 4);  // the pivot's cell
  game->draw_frame();
  expect_sprite(resource_bitmap(RES_SETTLED_BLOCK), 300, 200);
}

TEST_F(FrameTest, PausedShowsOnlyWhilePaused) {
  game->draw_frame();
  BITMAP *before = create_bitmap(200, 60);
  blit(screen, before, 440, 400, 0, 0, 200, 60);
  game->paused = true;
  game->draw_frame();
  expect_text(game->title_font, "PAUSED", 440, 400);
  int changed = 0;
  for (int j = 0; j < 60; ++j)
    for (int i = 0; i < 200; ++i) changed += getpixel(before, i, j) != getpixel(screen, 440 + i, 400 + j);
  destroy_bitmap(before);
  EXPECT_GT(changed, 0);
}

}  // namespace
