// A long soak: a scripted player holds random keys through a million logic updates
// with a fixed seed, over many games, and the state is checked after every update.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "game_fixture.h"
#include "sound_recorder.h"

namespace {

using SoakTest = GameFixture;

int row_count(const Board &board, int row) {
  int n = 0;
  for (int c = 0; c < board_columns; ++c) n += board.occupied[row][c];
  return n;
}

// A greedy placement for the scripted player: the rotation and pivot column whose
// drop from the spawn leaves the best well (full rows first, then few holes, a low
// stack).
struct Placement {
  int rotation = 0, x = spawn_x;
};

Placement best_placement(const Board &board, int shape) {
  Placement best;
  int best_score = -1000000;
  for (int rotation = 0; rotation < 4; ++rotation) {
    for (int column = 0; column < board_columns; ++column) {
      Piece piece;
      piece.xs[0] = well_left + cell_size * column;
      piece.ys[0] = spawn_y;
      piece.build(shape, rotation, 0);
      bool inside = true;
      for (int i = 0; i < 4; ++i) inside = inside && piece.xs[i] >= well_left && piece.xs[i] <= well_right_column_x;
      if (!inside || !board.can_move(piece.xs, piece.ys, 0, 0)) continue;
      // Drop it by cells (the player's own quick planning, not the game's rules).
      int rows[4], columns[4];
      for (int i = 0; i < 4; ++i) {
        rows[i] = (piece.ys[i] - well_top) / cell_size;
        columns[i] = (piece.xs[i] - well_left) / cell_size;
      }
      for (;;) {
        bool blocked = false;
        for (int i = 0; i < 4; ++i) {
          blocked = blocked || rows[i] + 1 >= board_rows || board.occupied[rows[i] + 1][columns[i]];
        }
        if (blocked) break;
        for (int &r : rows) ++r;
      }
      Board after = board;
      for (int i = 0; i < 4; ++i) after.occupied[rows[i]][columns[i]] = 1;
      int full = 0, holes = 0, height = 0;
      for (int r = 0; r < board_rows; ++r) {
        int n = 0;
        for (int c = 0; c < board_columns; ++c) n += after.occupied[r][c];
        full += n == board_columns;
      }
      for (int c = 0; c < board_columns; ++c) {
        bool covered = false;
        for (int r = 0; r < board_rows; ++r) {
          if (after.occupied[r][c]) {
            if (!covered) height += board_rows - r;
            covered = true;
          } else if (covered) {
            ++holes;
          }
        }
      }
      const int score = 1000 * full - 40 * holes - 3 * height;
      if (score > best_score) {
        best_score = score;
        best = {rotation, piece.xs[0]};
      }
    }
  }
  return best;
}

// Points of k rows cleared in one step.
int points_of_rows(int k) { return 100 * k * (k + 1) / 2; }

TEST_F(SoakTest, AMillionUpdatesOfRandomPlayKeepTheGameConsistent) {
  constexpr long updates = 1000000;
  std::mt19937 rng(20261221);
  std::srand(20261221);
  const int play_keys[] = {KEY_LEFT, KEY_RIGHT, KEY_Z, KEY_DOWN, KEY_X, KEY_C, KEY_ESC};
  int hold_left[KEY_MAX] = {};
  bool aiming = false;
  Placement aim;

  game->start_new_game();
  long landings = 0, rows = 0, clear_alls = 0, clear_bottoms = 0;
  int games = 1;
  const auto start = std::chrono::steady_clock::now();

  for (long u = 0; u < updates; ++u) {
    // Each new piece gets a place to aim for; the player turns it, walks it there and
    // drops it, with random presses of every key on top.
    if (game->piece->ys[0] == spawn_y && game->piece->xs[0] == spawn_x && !aiming) {
      aiming = true;
      aim = best_placement(*game->board, game->current_shape);
    }
    if (game->piece->ys[0] != spawn_y) aiming = false;
    const int x = game->piece->xs[0];
    const bool turned = game->current_rotation == aim.rotation;
    key[KEY_Z] = (!turned && game->rotate_repeat == 0) || hold_left[KEY_Z] > 0;
    key[KEY_LEFT] = (turned && x > aim.x) || hold_left[KEY_LEFT] > 0;
    key[KEY_RIGHT] = (turned && x < aim.x) || hold_left[KEY_RIGHT] > 0;
    key[KEY_DOWN] = (turned && x == aim.x) || hold_left[KEY_DOWN] > 0;
    for (int k : play_keys) {
      if (hold_left[k] > 0) {
        if (--hold_left[k] == 0) release(k);
      } else if (rng() % (k == KEY_ESC ? 20000 : 1500) == 0) {
        hold(k);
        hold_left[k] = 1 + static_cast<int>(rng() % 30);
      }
    }
    // Random play seldom clears enough rows for a power: hand one out now and then.
    if (rng() % 3000 == 0) ++game->clear_all_powers;
    if (rng() % 1500 == 0) ++game->clear_bottom_powers;

    const Board before = *game->board;
    const int score_before = game->score;
    const int all_before = game->clear_all_powers, bottom_before = game->clear_bottom_powers;
    const int lands_before = times_started(game->land_sound);
    const int base_before = base_fall_delay;

    update();

    const Board &board = *game->board;
    const bool used_all = game->clear_all_powers < all_before;
    const bool used_bottom = game->clear_bottom_powers < bottom_before;
    const int landed = times_started(game->land_sound) - lands_before;
    int k = 0;
    while (points_of_rows(k) < game->score - score_before) ++k;
    ASSERT_EQ(points_of_rows(k), game->score - score_before) << "update " << u;

    // Settled blocks change only by a landing, cleared rows and the powers.
    int expected = before.occupied_count();
    if (used_all) expected = 0;
    if (used_bottom) expected -= used_all ? 0 : row_count(before, board_rows - 1);
    expected += 4 * landed - 10 * k;
    const int actual = board.occupied_count();
    if (game->game_over && landed) {
      // The last piece is stamped where it entered, over cells it may share.
      ASSERT_GE(actual, expected) << "update " << u;
      ASSERT_LE(actual, expected + 4) << "update " << u;
    } else {
      ASSERT_EQ(actual, expected) << "update " << u;
    }
    ASSERT_LE(landed, 1);

    for (int r = 0; r < board_rows; ++r) {
      for (int c = 0; c < board_columns; ++c) {
        ASSERT_TRUE(board.occupied[r][c] == 0 || board.occupied[r][c] == 1);
        ASSERT_EQ(board.cell_x[r][c], well_left + cell_size * c);
        ASSERT_EQ(board.cell_y[r][c], well_top + cell_size * r);
      }
    }
    const Piece &piece = *game->piece;
    for (int i = 0; i < 4; ++i) {
      ASSERT_GE(piece.xs[i], well_left) << "update " << u;
      ASSERT_LE(piece.xs[i], well_right_column_x) << "update " << u;
      ASSERT_GE(piece.ys[i], well_top) << "update " << u;
      ASSERT_LE(piece.ys[i], bottom_row_y) << "update " << u;
      ASSERT_EQ((piece.xs[i] - well_left) % cell_size, 0);
      ASSERT_EQ((piece.ys[i] - well_top) % cell_size, 0);
    }
    if (!game->game_over) {
      ASSERT_TRUE(board.can_move(piece.xs, piece.ys, 0, 0)) << "update " << u;
    }

    ASSERT_EQ(game->score % 100, 0);
    ASSERT_GE(game->score, 0);
    for (float counter : {game->left_repeat, game->right_repeat}) ASSERT_TRUE(counter >= 0 && counter <= 7);
    for (float counter : {game->rotate_repeat, game->down_repeat}) ASSERT_TRUE(counter >= 0 && counter <= 20);
    for (float latch : {game->pause_latch, game->clear_all_latch, game->clear_bottom_latch})
      ASSERT_TRUE(latch == 0 || latch == 1);
    // A new speed from this update's rows takes effect in the next update with Down up.
    ASSERT_TRUE(fall_delay == 2 || fall_delay == base_fall_delay || (k > 0 && fall_delay == base_before));
    ASSERT_TRUE(base_fall_delay >= 0 && base_fall_delay <= 60);
    ASSERT_TRUE(fall_ticks >= 1 && fall_ticks <= 62) << fall_ticks;
    ASSERT_TRUE(game->clear_all_progress >= 0 && game->clear_all_progress < 30);
    ASSERT_TRUE(game->clear_bottom_progress >= 0 && game->clear_bottom_progress < 10);
    ASSERT_GE(game->clear_all_powers, 0);
    ASSERT_GE(game->clear_bottom_powers, 0);
    ASSERT_TRUE(game->current_shape >= 0 && game->current_shape < 7);
    ASSERT_TRUE(game->current_rotation >= 0 && game->current_rotation < 4);
    ASSERT_TRUE(game->current_colour >= 0 && game->current_colour < 5);
    ASSERT_EQ(tick_counter.load(), 0);

    landings += landed;
    rows += k > 0 ? k : 0;
    clear_alls += used_all;
    clear_bottoms += used_bottom;
    if (game->game_over) {
      game->start_new_game();
      ++games;
    }
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("soak: %ld updates in %.2f s (%.0f updates/s), %d games, %ld landings, %ld rows, "
              "%ld clear-all and %ld clear-bottom powers spent\n",
              updates, seconds, updates / seconds, games, landings, rows, clear_alls, clear_bottoms);
  EXPECT_GT(games, 100);
  EXPECT_GT(landings, 10000);
  EXPECT_GT(rows, 100);
  EXPECT_GT(clear_alls, 50);
  EXPECT_GT(clear_bottoms, 50);
}

}  // namespace
