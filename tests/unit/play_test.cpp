// The play loop's batches and fall step, the input step's repeats and latches, the
// pause, and the mends for pieces that would lose blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "game_fixture.h"
#include "sound_recorder.h"
#include "play/random.h"

namespace {

class PlayTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::srand(7);
    game->start_new_game();
  }

  // Runs updates and returns the updates (1-based) in which the value changed.
  std::vector<int> updates_changing(int updates, const int32_t &value) {
    std::vector<int> changed;
    for (int u = 1; u <= updates; ++u) {
      const int32_t before = value;
      update();
      if (value != before) changed.push_back(u);
    }
    return changed;
  }
  // The updates in which the piece moved down, and in which its column changed.
  std::vector<int> falls_in(int updates) { return updates_changing(updates, game->piece->ys[0]); }
  std::vector<int> moves_in(int updates) { return updates_changing(updates, game->piece->xs[0]); }
};

TEST_F(PlayTest, RandomIntSpreadsTheGeneratorsRangeEvenly) {
  EXPECT_EQ(random_int_from(0, 0, 6), 0);
  EXPECT_EQ(random_int_from(32767, 0, 6), 6);
  EXPECT_EQ(random_int_from(32767, 0, 4), 4);
  std::vector<int> counts(7, 0);
  for (int r = 0; r < 32768; ++r) ++counts[static_cast<size_t>(random_int_from(r, 0, 6))];
  for (int c : counts) {
    EXPECT_GE(c, 32768 / 7);
    EXPECT_LE(c, 32768 / 7 + 1);
  }
  for (int i = 0; i < 1000; ++i) {
    const int v = random_int(0, 4);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 4);
  }
}

TEST_F(PlayTest, ANewGameDealsAPieceAtTheSpawnAndTheNextIntoThePreview) {
  // The pivot enters at (300, 60): column 4, row 1.
  EXPECT_EQ(game->piece->xs[0], 300);
  EXPECT_EQ(game->piece->ys[0], 60);
  EXPECT_EQ(game->current_rotation, 0);
  EXPECT_EQ(game->next_rotation, 0);
  EXPECT_EQ(tick_counter.load(), 0);
  // The preview holds the next piece's blocks around (40, 40) on magenta.
  EXPECT_NE(getpixel(preview_bitmap, 45, 45), makecol(255, 0, 255));
  EXPECT_EQ(getpixel(preview_bitmap, 2, 2), makecol(255, 0, 255));
}

TEST_F(PlayTest, TwentyFivePendingTicksRunAsBatchesOfTenTenAndFive) {
  tick_counter.store(25);
  std::vector<int> batches;
  while (tick_counter.load() > 0) {
    const int before = tick_counter.load();
    game->run_batch();
    batches.push_back(before - tick_counter.load());
  }
  EXPECT_EQ(batches, (std::vector<int>{10, 10, 5}));
  game->run_batch();
  EXPECT_EQ(tick_counter.load(), 0);
}

TEST_F(PlayTest, TheBatchGoesOnAfterEscEndsTheGame) {
  hold(KEY_ESC);
  tick_counter.store(4);
  game->run_batch();
  EXPECT_TRUE(game->game_over);
  EXPECT_EQ(tick_counter.load(), 0);
}

TEST_F(PlayTest, FallStepsAreFallDelayPlusOneUpdatesApart) {
  // The first game after start-up: fall_ticks starts at 0, so the first fall comes in
  // update 62, the next 61 updates later.
  EXPECT_EQ(falls_in(184), (std::vector<int>{62, 123, 184}));

  fall_ticks = 0;
  hold(KEY_DOWN);
  EXPECT_EQ(falls_in(12), (std::vector<int>{4, 7, 10}));
  EXPECT_EQ(fall_delay, 2);
  release(KEY_DOWN);
  update();
  EXPECT_EQ(fall_delay, base_fall_delay);
}

TEST_F(PlayTest, DownPressedLateInTheWaitFallsInThatUpdate) {
  fall_ticks = 3;
  hold(KEY_DOWN);
  const int y = game->piece->ys[0];
  update();
  EXPECT_EQ(game->piece->ys[0], y + 20);
}

TEST_F(PlayTest, HeldSidewaysKeysRepeatEveryEightOpenUpdates) {
  place(0, 0, 300, 100);
  hold(KEY_LEFT);
  EXPECT_EQ(moves_in(17), (std::vector<int>{1, 9, 17}));
  release(KEY_LEFT);
  update();
  EXPECT_EQ(game->left_repeat, 0);

  place(0, 0, 260, 100);
  fall_ticks = 0;
  hold(KEY_RIGHT);
  EXPECT_EQ(moves_in(9), (std::vector<int>{1, 9}));
}

TEST_F(PlayTest, ClosedUpdatesSkipSidewaysMovesAndLeaveTheirCounters) {
  place(0, 0, 300, 100);
  fall_ticks = 60;  // this update and the fall step's own are closed
  hold(KEY_LEFT);
  EXPECT_EQ(moves_in(2), std::vector<int>{});
  EXPECT_EQ(game->left_repeat, 0);
  release(KEY_LEFT);
  update();
  EXPECT_EQ(game->piece->xs[0], 300) << "a press within closed updates has no effect";

  // Held through a fall: the interval that takes in the two closed updates lasts 10.
  place(0, 0, 300, 100);
  fall_ticks = 55;
  hold(KEY_LEFT);
  EXPECT_EQ(moves_in(12), (std::vector<int>{1, 11}));
}

TEST_F(PlayTest, WithDownHeldASidewaysKeyMovesEveryTwentyFourUpdates) {
  place(0, 0, 380, 60);
  hold(KEY_DOWN);
  update();  // fall_delay is 2 from here on
  fall_ticks = 1;  // in step with the falls: one open update in three
  hold(KEY_LEFT);
  const std::vector<int> moves = moves_in(30);
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moves[1] - moves[0], 24);
}

TEST_F(PlayTest, BothSidewaysKeysMoveLeftAndBackRight) {
  place(6, 0, 300, 100);
  hold(KEY_LEFT);
  hold(KEY_RIGHT);
  update();
  EXPECT_EQ(game->piece->xs[0], 300);
  EXPECT_EQ(game->left_repeat, 1);
  EXPECT_EQ(game->right_repeat, 1);
}

TEST_F(PlayTest, HoldingZRotatesEveryTwentyOneUpdates) {
  place(6, 0, 300, 100);
  hold(KEY_Z);
  std::vector<int> turns;
  for (int u = 1; u <= 43; ++u) {
    const int r = game->current_rotation;
    fall_ticks = 0;
    update();
    if (game->current_rotation != r) turns.push_back(u);
  }
  EXPECT_EQ(turns, (std::vector<int>{1, 22, 43}));
}

TEST_F(PlayTest, TheRotationSearchSkipsRotationsThatHitTheStack) {
  // T at (8, 4); a settled block under its right arm: rotation 1 would stand on it,
  // rotation 2 stands free.
  place(6, 0, 300, 200);
  game->board->set_cell(9, 5);
  hold(KEY_Z);
  game->handle_input();
  EXPECT_EQ(game->current_rotation, 2);

  // A block under the left-hand cell: every other rotation stands on it.
  game->board->reset();
  release(KEY_Z);
  game->handle_input();
  place(6, 0, 300, 200);
  game->board->set_cell(9, 3);
  hold(KEY_Z);
  game->handle_input();
  EXPECT_EQ(game->current_rotation, 0);
  EXPECT_EQ(game->piece->xs[1], 300);
  EXPECT_EQ(game->piece->ys[1], 180);
}

TEST_F(PlayTest, TheStandingBarAtAWallDoesNotTurn) {
  for (int x : {220, 380, 400}) {
    place(1, 1, x, 200);
    game->rotate_repeat = 0;
    hold(KEY_Z);
    game->handle_input();
    EXPECT_EQ(game->current_rotation, 1) << "pivot x " << x;
  }
  place(1, 1, 260, 200);
  game->rotate_repeat = 0;
  game->handle_input();
  EXPECT_EQ(game->current_rotation, 2);
}

TEST_F(PlayTest, ThePauseHoldsTheGameUntilPIsPressedAgain) {
  hold(KEY_P);
  hold(KEY_ESC);
  game->pause_latch = 1;  // as the input step leaves it
  game->paused = true;
  tick_counter.store(5);
  fall_ticks = 17;
  EXPECT_TRUE(game->pause_pass()) << "P still held from the press that paused";
  release(KEY_P);
  EXPECT_TRUE(game->pause_pass()) << "releasing P does not end the pause";
  EXPECT_EQ(game->pause_latch, 0);
  hold(KEY_P);
  EXPECT_FALSE(game->pause_pass());
  EXPECT_EQ(game->pause_latch, 1);
  EXPECT_FALSE(game->game_over) << "Esc does nothing while paused";
  EXPECT_EQ(tick_counter.load(), 5);
  EXPECT_EQ(fall_ticks, 17);

  // P still held after the pause: the latch keeps the game from pausing again.
  release(KEY_ESC);
  game->paused = false;
  game->handle_input();
  EXPECT_FALSE(game->paused);
  release(KEY_P);
  game->handle_input();
  EXPECT_EQ(game->pause_latch, 0);
}

TEST_F(PlayTest, PowersAreSpentOncePerPressAndOnlyWhenHeld) {
  fill_row(19, "##.#######");
  hold(KEY_X);
  game->handle_input();
  EXPECT_EQ(game->board->occupied_count(), 9) << "no power held";
  game->clear_all_powers = 2;
  game->handle_input();
  EXPECT_EQ(game->board->occupied_count(), 0);
  EXPECT_EQ(game->clear_all_powers, 1);
  fill_row(19, "#.........");
  game->handle_input();
  EXPECT_EQ(game->clear_all_powers, 1) << "X must be released first";
  release(KEY_X);
  game->handle_input();
  hold(KEY_X);
  game->handle_input();
  EXPECT_EQ(game->clear_all_powers, 0);

  // The bottom-line power lowers the stack even with an empty bottom row.
  game->board->reset();
  fill_row(10, "#.........");
  game->clear_bottom_powers = 1;
  hold(KEY_C);
  game->handle_input();
  EXPECT_TRUE(game->board->occupied[11][0]);
  EXPECT_EQ(game->clear_bottom_powers, 0);
}

// Each power reports whether it acted: the clear-all power when the well held a block,
// the bottom-line power unless the piece standing in the bottom row keeps the rows up.
TEST_F(PlayTest, ThePowersReportWhetherTheyActed) {
  struct Case {
    const char *label;
    bool clear_all;  // which power; the other is the bottom-line power
    int piece_y;     // the pivot of shape 0: its row and the one below
    std::vector<std::pair<int, int>> cells;
    bool acted;
    int occupied_after;
  };
  const Case cases[] = {
      {"clear all, a filled well", true, 200, {{19, 0}, {19, 1}, {12, 5}}, true, 0},
      {"clear all, an empty well", true, 200, {}, false, 0},
      {"clear bottom, a stack away from the piece", false, 200, {{19, 0}, {18, 0}}, true, 1},
      {"clear bottom, the piece in the bottom row", false, 400, {{17, 4}}, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    game->board->reset();
    place(0, 0, 300, c.piece_y);
    for (const auto &[row, column] : c.cells) game->board->set_cell(row, column);
    const bool acted = c.clear_all ? game->use_clear_all_power() : game->use_clear_bottom_power();
    EXPECT_EQ(acted, c.acted);
    EXPECT_EQ(game->board->occupied_count(), c.occupied_after);
  }
}

TEST_F(PlayTest, AMoveAndAFallInOneUpdateStampTheWholePiece) {
  // An L resting on the floor; Left acts and Down brings the fall step into the same
  // update.
  game->current_colour = 0;
  place(2, 0, 300, 400);  // blocks (300,400) (300,380) (300,420) (320,420)
  fall_ticks = 3;
  game->next_shape = 0;
  hold(KEY_LEFT);
  hold(KEY_DOWN);
  const int land_sounds = times_started(land_sample()), line_sounds = times_started(line_sample());
  update();
  EXPECT_EQ(times_started(land_sample()), land_sounds + 1) << "the landing sample, once";
  EXPECT_EQ(times_started(line_sample()), line_sounds) << "not the line-clear sample";
  const Board &board = *game->board;
  EXPECT_EQ(board.occupied_count(), 4);
  EXPECT_TRUE(board.occupied[17][3] && board.occupied[18][3] && board.occupied[19][3] && board.occupied[19][4])
      << "all four blocks one column to the left";
}

TEST_F(PlayTest, APieceEnteringSettledBlocksEndsTheGameWhereItStands) {
  // A floating block where the next piece (a square) enters, nothing beneath it.
  game->board->set_cell(1, 4);
  place(0, 0, 240, 400);  // the current piece rests on the floor
  game->next_shape = 0;
  fall_ticks = 61;
  update();
  EXPECT_TRUE(game->game_over);
  const Board &board = *game->board;
  EXPECT_TRUE(board.occupied[1][4] && board.occupied[1][5] && board.occupied[2][4] && board.occupied[2][5]);
  EXPECT_EQ(board.occupied_count(), 8) << "the landed square, the old block and the stamped new square";
}

TEST_F(PlayTest, APieceThatRestsAtOnceAfterSpawningEndsTheGame) {
  for (int r = 3; r < 20; ++r) game->board->set_cell(r, 4);
  for (int r = 3; r < 20; ++r) game->board->set_cell(r, 5);
  place(0, 0, 340, 400);
  game->next_shape = 0;  // enters at rows 1 and 2 over the column at row 3
  fall_ticks = 61;
  update();
  EXPECT_TRUE(game->game_over);
  EXPECT_TRUE(game->board->occupied[1][4] && game->board->occupied[2][5]);
}

TEST_F(PlayTest, RowsComingDownIntoThePieceBringItDownWithThem) {
  // The square sits under an overhang at row 0; a full row below clears.
  place(0, 0, 300, 60);  // rows 1 and 2, columns 4 and 5
  game->board->set_cell(0, 4);
  fill_row(19, "##########");
  game->line_clear_step();
  EXPECT_EQ(pivot_row(), 2);
  EXPECT_TRUE(game->board->can_move(game->piece->xs, game->piece->ys, 0, 0));
  EXPECT_TRUE(game->board->occupied[1][4]);

  // The bottom-line power: the piece in the bottom row cannot come down, so the power
  // does nothing and is kept.
  game->board->reset();
  place(0, 0, 300, 400);  // rows 18 and 19
  game->board->set_cell(17, 4);
  game->clear_bottom_powers = 1;
  game->clear_bottom_latch = 0;
  hold(KEY_C);
  game->handle_input();
  EXPECT_EQ(game->clear_bottom_powers, 1);
  EXPECT_TRUE(game->board->occupied[17][4]);

  // Away from the floor the piece comes down with the rows.
  release(KEY_C);
  game->handle_input();
  game->board->reset();
  place(0, 0, 300, 300);  // rows 13 and 14
  game->board->set_cell(12, 4);
  game->board->set_cell(19, 0);
  hold(KEY_C);
  game->handle_input();
  EXPECT_EQ(game->clear_bottom_powers, 0);
  EXPECT_EQ(pivot_row(), 14);
  EXPECT_TRUE(game->board->occupied[13][4]);
  EXPECT_EQ(game->board->occupied_count(), 1);
}

// A key pressed, released and pressed again soon after acts in the first update of each
// press: the second press is not swallowed by what is left of the first one's repeat.
struct SecondPress {
  const char *label;
  int key;
  int held, gap;  // updates of the first press, then of the release
  std::function<int(const Game &)> observed;  // changes in an update in which the key acts
};

void PrintTo(const SecondPress &c, std::ostream *os) { *os << c.label; }

int rotation_of(const Game &g) { return g.current_rotation; }
int column_of(const Game &g) { return g.piece->xs[0]; }
int fall_delay_now(const Game &) { return fall_delay; }

const SecondPress second_presses[] = {
    {"Down held 3 updates, released 2: the fast fall starts again at once", KEY_DOWN, 3, 2, fall_delay_now},
    {"Down tapped twice", KEY_DOWN, 1, 1, fall_delay_now},
    {"Z tapped twice", KEY_Z, 1, 1, rotation_of},
    {"Z held 2 updates, released 3", KEY_Z, 2, 3, rotation_of},
    {"Left held 2 updates, released 1", KEY_LEFT, 2, 1, column_of},
    {"Right tapped, released 2", KEY_RIGHT, 1, 2, column_of},
};

class SecondPressTest : public PlayTest, public testing::WithParamInterface<SecondPress> {};

TEST_P(SecondPressTest, ActsInTheFirstUpdateOfEachPress) {
  const SecondPress &c = GetParam();
  place(6, 0, 300, 100);  // a T with room to turn and to move either way
  const int updates = c.held + c.gap + c.held;
  std::vector<int> acted;
  for (int u = 1; u <= updates; ++u) {
    const bool down = u <= c.held || u > c.held + c.gap;
    key[c.key] = down;
    fall_ticks = 0;  // no fall step and no closed update in between
    const int before = c.observed(*game);
    update();
    if (down && c.observed(*game) != before) acted.push_back(u);
  }
  EXPECT_EQ(acted, (std::vector<int>{1, c.held + c.gap + 1})) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Keys, SecondPressTest, testing::ValuesIn(second_presses));

}  // namespace
