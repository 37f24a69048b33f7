// A frame of play read back pixel by pixel: background, well picture, preview, piece,
// settled blocks and the texts of the HUD at their places.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/resources.h"
#include "app/screen_copy.h"
#include "game_fixture.h"
#include "play/play_picture.h"

namespace {

// A fixture for tests that draw: it adds a dealt new game to the base's memory screen and loaded
// resources, and two pixel checks that the tests below share.
class FrameTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // The seed comes before the new game, so whatever start_new_game draws from std::rand is the
    // same in each run.
    std::srand(11);
    game->start_new_game();
  }

  void expect_text(FONT *f, const std::string &text, int x, int y) {
    EXPECT_TRUE(shows_text(f, text, x, y)) << "\"" << text << "\" at (" << x << ", " << y << ")";
  }

  // The sprite's pixels, magenta left out, at (x, y) of the screen.
  void expect_sprite(BITMAP *sprite, int x, int y) {
    // getpixel gives raw values, so sprite and screen must have the same colour depth for this
    // comparison to mean anything. Wrong pixels are summed and reported once, not one failure per
    // pixel.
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
  // The two power counts differ, so a frame that swapped them would fail on the texts below.
  game->score = 4200;
  game->clear_all_powers = 3;
  game->clear_bottom_powers = 7;
  // Row 19 gets columns 0, 2, 4, 6 and 8. Their blocks are looked for at y 420, far below the
  // pivot placed at y 200.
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
        // ASSERT stops at the first wrong pixel; the box has 10000 of them.
        ASSERT_EQ(getpixel(screen, 450 + i, 120 + j), getpixel(game->background, 450 + i, 120 + j));
      } else {
        ++preview_pixels;
        ASSERT_EQ(getpixel(screen, 450 + i, 120 + j), p);
      }
    }
  }
  // Four blocks of 20x20 are 1600 pixels. Half of that, 800, is asked for, which leaves room for
  // magenta inside the blocks and still fails on an empty preview.
  EXPECT_GE(preview_pixels, 4 * 20 * 20 / 2);

  for (int i = 0; i < 4; ++i) expect_sprite(game->piece->sprites[i], game->piece->xs[i], game->piece->ys[i]);
  for (int c = 0; c < 10; c += 2) expect_sprite(resource_bitmap(RES_SETTLED_BLOCK), 220 + 20 * c, 420);
  // The middle of column 1, an empty cell: screen (250, 430) is (50, 410) of the well picture,
  // which is drawn at (200, 20).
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

// The preview box (450, 120) to (549, 219): how many of its pixels show the background.
int background_in_preview(BITMAP *background) {
  // A pixel of the piece that happens to have the background's colour counts as background too, so
  // callers compare with bounds, not with an exact number.
  int same = 0;
  for (int y = 120; y < 220; ++y)
    for (int x = 450; x < 550; ++x) same += getpixel(screen, x, y) == getpixel(background, x, y);
  return same;
}

TEST_F(FrameTest, AfterALandingThePreviewStillShowsTheBackgroundAroundTheNextPiece) {
  // Read before the landing, because the piece dealt here becomes the current one and next_shape
  // is then dealt anew.
  const int dealt = game->next_shape;
  place(0, 0, 300, 400);  // the square on the floor: it lands in the next fall step
  // One tick more than the delay makes the fall step due in the very next update.
  fall_ticks = fall_delay + 1;
  update();
  // Column 4 is the pivot's: (300 - 220) / 20.
  ASSERT_TRUE(game->board->occupied[board_rows - 1][4]) << "the piece has landed";
  ASSERT_EQ(game->current_shape, dealt) << "the next piece has come in";
  game->draw_frame();
  // Four blocks of 20x20 cover at most 1600 of the box's 10000 pixels.
  EXPECT_GE(background_in_preview(game->background), 100 * 100 - 4 * 20 * 20);
  // At most 9200 pixels may match the background, so at least 800 belong to the piece.
  EXPECT_LE(background_in_preview(game->background), 100 * 100 - 4 * 20 * 20 / 2) << "the next piece shows";
}

TEST_F(FrameTest, SettledBlocksAreDrawnOverThePiece) {
  // With row 19 at y 420 and column 0 at x 220, the pivot (300, 200) lies on row 8, column 4, the
  // cell settled next.
  place(0, 0, 300, 200);
  game->board->set_cell(8, 4);  // the pivot's cell
  game->draw_frame();
  expect_sprite(resource_bitmap(RES_SETTLED_BLOCK), 300, 200);
}

TEST_F(FrameTest, PausedShowsOnlyWhilePaused) {
  game->draw_frame();
  // The same area without the text. shows_text asks only that the glyph pixels have the text
  // colour, so the comparison with this copy proves that the pause changed something there.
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

// One change made to a game, and the label that names it in failures.
struct PictureChange {
  const char *what;
  std::function<void(Game &)> change;
};

// googletest finds this by name and prints the label in place of the parameter's raw bytes.
void PrintTo(const PictureChange &c, std::ostream *os) { *os << c.what; }

// The entries that remove, repaint or move a block count on cell (19, 0) being settled by the test
// first. Shape and colour step on by one modulo 7 and 5, so the new value differs from the old and
// stays in range.
const PictureChange picture_changes[] = {
    {"a block settles", [](Game &g) { g.board->set_cell(19, 3); }},
    {"a block is removed", [](Game &g) { g.board->clear_cell(19, 0); }},
    {"a settled block takes another picture", [](Game &g) { g.board->cell_sprite[19][0] = resource_bitmap(RES_BLOCK_COLOUR_1); }},
    {"a settled block moves", [](Game &g) { g.board->cell_y[19][0] -= 20; }},
    {"the piece moves sideways", [](Game &g) { g.piece->shift(true); }},
    {"the piece falls", [](Game &g) { g.piece->drop_one(); }},
    {"a block of the piece moves alone", [](Game &g) { g.piece->ys[3] += 20; }},
    {"the piece takes another colour", [](Game &g) { g.piece->sprites[2] = resource_bitmap(RES_SETTLED_BLOCK); }},
    {"the next piece's shape", [](Game &g) { g.next_shape = (g.next_shape + 1) % 7; }},
    {"the next piece's rotation", [](Game &g) { g.next_rotation = 1; }},
    {"the next piece's colour", [](Game &g) { g.next_colour = (g.next_colour + 1) % 5; }},
    {"the score", [](Game &g) { g.score += 100; }},
    {"the clear-all powers", [](Game &g) { g.clear_all_powers += 1; }},
    {"the clear-bottom powers", [](Game &g) { g.clear_bottom_powers += 1; }},
    {"the pause", [](Game &g) { g.paused = true; }},
};

class PlayPictureTest : public FrameTest, public testing::WithParamInterface<PictureChange> {};

// take compares the game with what it saw last and remembers the new state. The second take after
// the change must therefore say false; a picture that reported without remembering would fail
// there.
TEST_P(PlayPictureTest, SeesEveryChangeThatAFrameShows) {
  game->board->set_cell(19, 0);
  PlayPicture picture;
  EXPECT_TRUE(picture.take(*game)) << "nothing taken before";
  EXPECT_FALSE(picture.take(*game)) << "nothing changed";
  GetParam().change(*game);
  EXPECT_TRUE(picture.take(*game)) << GetParam().what;
  EXPECT_FALSE(picture.take(*game)) << GetParam().what << ", taken";
}

INSTANTIATE_TEST_SUITE_P(Changes, PlayPictureTest, testing::ValuesIn(picture_changes));

// A long game with keys held now and then: whenever the picture says nothing changed,
// the frame composed is the very frame composed before.
TEST_F(FrameTest, AnUnchangedPlayPictureComposesTheSameFrame) {
  PlayPicture picture;
  // 640 x 480 pixels of two bytes; a row is 1280 bytes.
  std::vector<char> previous, now(640 * 480 * 2);
  int unchanged = 0, changed = 0;
  // Counting from 1 keeps the first update clear of the pause toggle, which would fire at 0.
  for (unsigned n = 1; n <= 4000; ++n) {
    // The hold periods 97, 89, 61 and 13 share no factor, so the keys overlap in ever new
    // combinations. LEFT, for example, is down in 5 updates of 97.
    key[KEY_LEFT] = (n % 97) < 5;
    key[KEY_RIGHT] = (n % 89) < 4;
    key[KEY_Z] = (n % 61) < 2;
    key[KEY_DOWN] = (n % 13) < 6;
    key[KEY_X] = (n % 700) < 2;
    key[KEY_C] = (n % 300) < 2;
    if (n % 500 == 0) game->paused = !game->paused;
    if (n % 250 == 0) game->clear_all_powers += 1;
    if (n % 150 == 0) game->clear_bottom_powers += 1;
    update();
    if (game->game_over) game->start_new_game();
    // Asks for the whole frame, so that the screen holds all that was composed and not just the
    // parts that differ from the last one.
    show_next_frame_whole();
    game->draw_frame();
    for (int y = 0; y < 480; ++y) std::memcpy(&now[static_cast<size_t>(y) * 1280], screen->line[y], 1280);
    // The first take says changed, so previous is filled before it is first compared.
    if (picture.take(*game)) {
      ++changed;
    } else {
      ++unchanged;
      ASSERT_EQ(now, previous) << "update " << n << ": the picture saw no change, the frame has one";
    }
    // Stored after changed frames as well, so a comparison is between neighbouring updates.
    previous = now;
  }
  release_all_keys();
  // Both counts guard against an empty pass: a picture that reported a change each time would
  // never reach the comparison above.
  EXPECT_GT(unchanged, 2000);
  EXPECT_GT(changed, 100);
}

}  // namespace
