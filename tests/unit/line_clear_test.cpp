// Full rows: points with the bonus for several rows, the speed, and the powers earned.
#include <gtest/gtest.h>

#include "game_fixture.h"
#include "sound_recorder.h"
#include "play/line_clear.h"

namespace {

// Each test lays rows on the board as strings, runs line_clear_step() directly or through
// update(), then checks the score, the delays, the powers earned and the blocks left. The setup
// starts a game and then moves the dealt piece aside, in that order, because a new game puts a
// piece at the spawn. Tests that loop over whole games repeat both steps for each case.
class LineClearTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    game->start_new_game();
    place(1, 1, 220, 100);  // out of the way in column 0, rows 2 to 5
  }
  // Fills upwards from the floor, row 19: a count of 3 fills rows 19, 18 and 17.
  void fill_full_rows(int count) {
    for (int i = 0; i < count; ++i) fill_row(19 - i, "##########");
  }
};

TEST_F(LineClearTest, RowsClearedAtOnceScoreWithABonus) {
  struct Case {
    int rows, points, progress;
  };
  // The nth row of one step adds n times 100 points, so three rows give 100 + 200 + 300 = 600;
  // progress grows by the points divided by 100.
  const Case cases[] = {{1, 100, 1}, {2, 300, 3}, {3, 600, 6}, {4, 1000, 10}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows");
    game->start_new_game();
    place(1, 1, 220, 100);
    fill_full_rows(c.rows);
    // A partial row just above the full ones: its two blocks must end up in row 19 however many
    // rows go.
    fill_row(19 - c.rows, "#.#.......");
    const int line_sounds = times_started(line_sample()), land_sounds = times_started(land_sample());
    game->line_clear_step();
    EXPECT_EQ(game->score, c.points);
    // Three rows score 600, yet the delay stays at the value for 100 points, 58, and not 54.
    EXPECT_EQ(base_fall_delay, 58) << "speed from the first row's points";
    EXPECT_EQ(times_started(line_sample()), line_sounds + 1) << "the line-clear sample, once";
    EXPECT_EQ(times_started(land_sample()), land_sounds) << "not the landing sample";
    EXPECT_EQ(game->clear_all_progress, c.progress);
    // Four rows bring 10 progress, which reaches the threshold: the power is earned and the
    // progress returns to 0.
    EXPECT_EQ(game->clear_bottom_progress, c.rows == 4 ? 0 : c.progress);
    EXPECT_EQ(game->clear_bottom_powers, c.rows == 4 ? 1 : 0);
    EXPECT_EQ(game->board->occupied_count(), 2);
    EXPECT_TRUE(game->board->occupied[19][0] && game->board->occupied[19][2]);
  }
}

TEST_F(LineClearTest, NoFullRowChangesNothing) {
  fill_row(19, "#########.");
  const int sounds = times_started(line_sample());
  game->line_clear_step();
  EXPECT_EQ(game->score, 0);
  EXPECT_EQ(base_fall_delay, 60);
  EXPECT_EQ(times_started(line_sample()), sounds);
  EXPECT_EQ(game->board->occupied_count(), 9);
}

TEST_F(LineClearTest, RowsApartAreClearedInTheSameStep) {
  fill_row(17, "##########");
  fill_row(18, "#####.####");
  fill_row(19, "##########");
  game->line_clear_step();
  // Two full rows with a gap between them still earn the bonus, 100 + 200.
  EXPECT_EQ(game->score, 300);
  EXPECT_EQ(game->board->occupied_count(), 9);
}

TEST_F(LineClearTest, ProgressBeyondAThresholdIsForfeited) {
  game->clear_bottom_progress = 9;
  game->clear_all_progress = 28;
  // Four rows add 10: 9 becomes 19 and 28 becomes 38, both past their thresholds.
  fill_full_rows(4);
  game->line_clear_step();
  EXPECT_EQ(game->clear_bottom_powers, 1);
  EXPECT_EQ(game->clear_bottom_progress, 0) << "not 9";
  EXPECT_EQ(game->clear_all_powers, 1);
  EXPECT_EQ(game->clear_all_progress, 0);

  // A smaller overshoot, 28 + 3 = 31, is dropped as well.
  game->clear_all_progress = 28;
  fill_full_rows(2);
  game->line_clear_step();
  EXPECT_EQ(game->clear_all_powers, 2);
  EXPECT_EQ(game->clear_all_progress, 0);
}

TEST_F(LineClearTest, SingleRowsEarnAPowerAtEachThreshold) {
  // A clear-bottom-line power with every 10 rows' progress (1000 points), a clear-all
  // power with every 30 (3000 points): none before the row that reaches the threshold.
  struct Case {
    int rows, bottom_powers, all_powers, delay;
  };
  const Case cases[] = {{9, 0, 0, 50}, {10, 1, 0, 49}, {29, 2, 0, 33}, {30, 3, 1, 32}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " single rows");
    game->start_new_game();
    place(1, 1, 220, 100);
    for (int i = 0; i < c.rows; ++i) {
      fill_full_rows(1);
      game->line_clear_step();
    }
    EXPECT_EQ(game->score, 100 * c.rows);
    EXPECT_EQ(base_fall_delay, c.delay);
    EXPECT_EQ(game->clear_bottom_powers, c.bottom_powers);
    EXPECT_EQ(game->clear_all_powers, c.all_powers);
  }
}

TEST_F(LineClearTest, TheFallDelayShrinksByTwoPercentPerHundredPoints) {
  struct Case {
    int n, delay;
  };
  // The values match 60 times 0.98 to the power n, cut to a whole number: n = 1 gives 58.8, so 58.
  // Neighbours such as 168 and 169 pin the exact step where the delay drops.
  const Case cases[] = {{0, 60},  {1, 58},  {2, 57},   {3, 56},   {4, 55},   {5, 54},   {10, 49}, {20, 40},
                        {21, 39}, {30, 32}, {40, 26},  {50, 21},  {60, 17},  {80, 11},  {84, 10}, {89, 9},
                        {94, 8},  {100, 7}, {107, 6},  {113, 6},  {114, 5},  {122, 5},  {123, 4}, {135, 3},
                        {149, 2}, {169, 1}, {203, 0},  {500, 0},  {52, 20},  {55, 19},  {57, 18}, {63, 16},
                        {66, 15}, {69, 14}, {73, 13},  {76, 12},  {168, 2},  {202, 1}};
  for (const Case &c : cases) EXPECT_EQ(fall_delay_for(c.n), c.delay) << "n = " << c.n;
  // Every whole value from 58 down to 0 is taken, never 59.
  bool seen[61] = {};
  // Starts at 1 because n = 0 gives 60; 300 is far enough, as the delay is already 0 at 203.
  for (int n = 1; n <= 300; ++n) seen[fall_delay_for(n)] = true;
  for (int d = 0; d <= 58; ++d) EXPECT_TRUE(seen[d]) << d;
  EXPECT_FALSE(seen[59]);
}

TEST_F(LineClearTest, ANewSpeedWaitsForDownToBeReleased) {
  hold(KEY_DOWN);
  // Puts the fast fall in force before the row clears.
  update();
  fill_full_rows(1);
  update();
  EXPECT_EQ(base_fall_delay, 58);
  // The base delay has changed, but the held key keeps the delay in use at 2.
  EXPECT_EQ(fall_delay, 2);
  release(KEY_DOWN);
  update();
  EXPECT_EQ(fall_delay, 58);
}

}  // namespace
