// The shape table, the well's collision tests and row removal, and the piece's moves.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "game_fixture.h"
#include "playfield/shape_table.h"

namespace {

// Checks the tetromino shape table, the falling piece and the well against hand-written
// coordinates. A test puts the piece somewhere, which fills its xs and ys, and then either moves
// the piece itself or hands those arrays to the board. Index 0 of the arrays is the pivot and 1 to
// 3 are the other blocks, all in pixels with cells 20 wide. The board works in rows and columns
// instead: column (x - 220) / 20, row (y - 40) / 20, so (300, 420) is row 19, column 4.
struct ShapeCase {
  int shape, rotation;
  int offsets[3][2];  // (columns, rows) of blocks 1 to 3 from the pivot
};

// The three offsets of a case stand in reading order, top row first and left to right, because the
// test compares them with blocks 1 to 3 by index. Reordering a triple breaks the test even when
// the shape is the same. Shapes that look alike after a turn still list all four rotations.
const ShapeCase shape_cases[] = {
    {0, 0, {{1, 0}, {0, 1}, {1, 1}}},   {0, 1, {{1, 0}, {0, 1}, {1, 1}}},   {0, 2, {{1, 0}, {0, 1}, {1, 1}}},
    {0, 3, {{1, 0}, {0, 1}, {1, 1}}},   {1, 0, {{-1, 0}, {1, 0}, {2, 0}}},  {1, 1, {{0, -1}, {0, 1}, {0, 2}}},
    {1, 2, {{-1, 0}, {1, 0}, {2, 0}}},  {1, 3, {{0, -1}, {0, 1}, {0, 2}}},  {2, 0, {{0, -1}, {0, 1}, {1, 1}}},
    {2, 1, {{-1, 0}, {1, 0}, {-1, 1}}}, {2, 2, {{-1, -1}, {0, -1}, {0, 1}}}, {2, 3, {{1, -1}, {-1, 0}, {1, 0}}},
    {3, 0, {{0, -1}, {-1, 1}, {0, 1}}}, {3, 1, {{-1, -1}, {-1, 0}, {1, 0}}}, {3, 2, {{0, -1}, {1, -1}, {0, 1}}},
    {3, 3, {{-1, 0}, {1, 0}, {1, 1}}},  {4, 0, {{1, -1}, {1, 0}, {0, 1}}},  {4, 1, {{-1, -1}, {0, -1}, {1, 0}}},
    {4, 2, {{1, -1}, {1, 0}, {0, 1}}},  {4, 3, {{-1, -1}, {0, -1}, {1, 0}}}, {5, 0, {{0, -1}, {1, 0}, {1, 1}}},
    {5, 1, {{0, -1}, {1, -1}, {-1, 0}}}, {5, 2, {{0, -1}, {1, 0}, {1, 1}}},  {5, 3, {{0, -1}, {1, -1}, {-1, 0}}},
    {6, 0, {{0, -1}, {1, 0}, {0, 1}}},  {6, 1, {{-1, 0}, {1, 0}, {0, 1}}},  {6, 2, {{0, -1}, {-1, 0}, {0, 1}}},
    {6, 3, {{0, -1}, {-1, 0}, {1, 0}}},
};

using PlayfieldTest = GameFixture;

TEST_F(PlayfieldTest, EveryGridBuildsTheBlocksOfItsShapeAroundThePivot) {
  // Seven shapes times four rotations; a case dropped from the table would otherwise go unnoticed.
  ASSERT_EQ(std::size(shape_cases), 28u);
  for (const ShapeCase &c : shape_cases) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << " rotation " << c.rotation);
    int pivots = 0, blocks = 0;
    for (int r = 0; r < grid_size; ++r) {
      for (int col = 0; col < grid_size; ++col) {
        // A grid marks the pivot with 2 and the other blocks with 1, so a valid grid holds one 2,
        // in the centre cell, and three 1s.
        const int mark = ShapeTable::grids[c.shape][c.rotation][r][col];
        if (mark == 2) {
          ++pivots;
          EXPECT_EQ(r, 2);
          EXPECT_EQ(col, 2);
        }
        blocks += mark == 1;
      }
    }
    EXPECT_EQ(pivots, 1);
    EXPECT_EQ(blocks, 3);
    place(c.shape, c.rotation, 300, 200);
    // Shape 2 rotation 1, for instance, must give blocks at (280, 200), (320, 200) and (280, 220).
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(game->piece->xs[b + 1], 300 + 20 * c.offsets[b][0]) << "block " << b + 1;
      EXPECT_EQ(game->piece->ys[b + 1], 200 + 20 * c.offsets[b][1]) << "block " << b + 1;
    }
    EXPECT_EQ(game->piece->xs[0], 300);
    EXPECT_EQ(game->piece->ys[0], 200);
  }
}

TEST_F(PlayfieldTest, BuildGivesEveryBlockTheSpriteOfTheColour) {
  const int index_of_colour[5] = {GAMEGFX_BLOCK0_BMP, GAMEGFX_BLOCK1_BMP, GAMEGFX_BLOCK2_BMP, GAMEGFX_BLOCK3_BMP,
                                  GAMEGFX_BLOCK4_BMP};
  for (int colour = 0; colour < 5; ++colour) {
    game->piece->place_at_spawn();
    game->piece->build(2, 0, colour);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(game->piece->sprites[i], resources[index_of_colour[colour]].dat);
  }
  // The pivot still stands at the spawn, (300, 60), from the last pass of the loop, so the lying
  // bar reaches from x 280 to 340.
  game->piece->build(1, 0, 0);
  EXPECT_EQ(std::vector<int>(game->piece->xs, game->piece->xs + 4), (std::vector<int>{300, 280, 320, 340}));
  EXPECT_EQ(std::vector<int>(game->piece->ys, game->piece->ys + 4), (std::vector<int>{60, 60, 60, 60}));
}

TEST_F(PlayfieldTest, NoBlockLiesAboveTheTopRowOrOutsideTheWellAtTheSpawn) {
  // The well's cells run from x 220 (column 0) to x 400 (column 9); row 0 starts at y 40.
  for (int shape = 0; shape < shape_count; ++shape) {
    game->piece->place_at_spawn();
    // The spawn pivot is in row 1, so shapes 2 to 6, which have a block one row above it, just
    // touch the limit of y 40.
    game->piece->build(shape, 0, 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_GE(game->piece->ys[i], 40) << "shape " << shape;
      EXPECT_GE(game->piece->xs[i], 220);
      EXPECT_LE(game->piece->xs[i], 400);
    }
  }
}

TEST_F(PlayfieldTest, ShiftStopsAtTheWallsAndMovesOnlyThePivot) {
  place(1, 0, 240, 100);  // bar lying, block 1 at x 220
  game->piece->shift(true);
  EXPECT_EQ(game->piece->xs[0], 240);
  game->piece->shift(false);
  EXPECT_EQ(game->piece->xs[0], 260);
  EXPECT_EQ(game->piece->xs[1], 220) << "blocks 1 to 3 wait for the next build";
  // Placing again also rebuilds blocks 1 to 3, which the shift above left behind the pivot.
  place(1, 0, 360, 100);  // block 3 at x 400
  game->piece->shift(false);
  EXPECT_EQ(game->piece->xs[0], 360);
}

TEST_F(PlayfieldTest, RotateAdvancesUnlessAWallForbidsTheNewRotation) {
  int rotation = 3;
  place(6, 3, 300, 200);
  // The rotation is updated in the caller's variable, and 3 wraps round to 0.
  game->piece->rotate(6, rotation, 0);
  EXPECT_EQ(rotation, 0);

  // The standing bar at the right wall: lying down would reach x 440.
  rotation = 1;
  place(1, 1, 400, 200);
  game->piece->rotate(1, rotation, 0);
  EXPECT_EQ(rotation, 1);
  // A refused turn leaves the blocks standing as well: block 3 is still two cells below the pivot,
  // at y 200 + 40.
  EXPECT_EQ(game->piece->xs[3], 400);
  EXPECT_EQ(game->piece->ys[3], 240);

  // The square always advances and never moves.
  rotation = 2;
  // The square's right-hand blocks already touch the wall at x 400, yet its four rotations cover
  // the same cells, so no turn can push it out.
  place(0, 2, 400 - 20, 200);
  game->piece->rotate(0, rotation, 0);
  EXPECT_EQ(rotation, 3);
  EXPECT_EQ(game->piece->xs[1], 400);
}

TEST_F(PlayfieldTest, SettleStampsAPieceAtTheFloorOrOnTheStackOnly) {
  Board &board = *game->board;
  place(0, 0, 300, 400);  // lowest blocks at y 420: the bottom row
  EXPECT_TRUE(board.settle(game->piece->xs, game->piece->ys));
  EXPECT_EQ(board.occupied_count(), 4);
  EXPECT_TRUE(board.occupied[19][4] && board.occupied[19][5] && board.occupied[18][4] && board.occupied[18][5]);

  board.reset();
  place(0, 0, 300, 380);  // lowest blocks at y 400 over empty cells
  EXPECT_FALSE(board.settle(game->piece->xs, game->piece->ys));
  EXPECT_EQ(board.occupied_count(), 0);

  // One block over a settled block, the others over empty cells.
  board.set_cell(19, 0);
  place(2, 1, 240, 380);  // blocks at (240,380) (220,380) (260,380) (220,400)
  EXPECT_TRUE(board.settle(game->piece->xs, game->piece->ys));
  EXPECT_EQ(board.occupied_count(), 5);
  EXPECT_EQ(board.cell_sprite[18][0], resources[GAMEGFX_SETTLED_BMP].dat);
}

TEST_F(PlayfieldTest, CanMoveLooksAtSettledBlocksAndBelowTheFloorButNotTheWalls) {
  Board &board = *game->board;
  place(1, 1, 220, 380);  // standing bar in column 0, lowest block at y 420
  EXPECT_TRUE(board.can_move(game->piece->xs, game->piece->ys, -20, 0)) << "walls are shift's business";
  // The lowest block would go to y 440, one row below the well, and that still passes; the next
  // case shows that y 460 does not.
  EXPECT_TRUE(board.can_move(game->piece->xs, game->piece->ys, 0, 20)) << "a block in the bottom row passes";
  place(1, 1, 220, 400);  // lowest block at y 440, below the well
  EXPECT_FALSE(board.can_move(game->piece->xs, game->piece->ys, 0, 20));
  EXPECT_TRUE(board.can_move(game->piece->xs, game->piece->ys, 0, 0));

  place(1, 1, 260, 200);
  board.set_cell(8, 3);  // x 280, y 200: right of the pivot
  EXPECT_FALSE(board.can_move(game->piece->xs, game->piece->ys, 20, 0));
  EXPECT_TRUE(board.can_move(game->piece->xs, game->piece->ys, -20, 0));
  // Asking about a move marks no cell: only the one set by hand is there.
  EXPECT_EQ(board.occupied_count(), 1);
}

TEST_F(PlayfieldTest, RemoveRowMovesEveryRowAboveDownByOne) {
  Board &board = *game->board;
  board.set_cell(0, 3);
  // Row 19 is empty here; remove_row does not check that the row is full.
  board.remove_row(19);
  EXPECT_FALSE(board.occupied[0][3]);
  EXPECT_TRUE(board.occupied[1][3]);
  EXPECT_EQ(board.occupied_count(), 1);

  board.reset();
  board.set_cell(0, 3);
  board.set_cell(5, 5);
  // Nothing lies above row 0, so its block simply vanishes and the rows below stay put.
  board.remove_row(0);
  EXPECT_EQ(board.occupied_count(), 1);
  EXPECT_TRUE(board.occupied[5][5]);

  board.reset();
  fill_row(17, "#.#.#.#.#.");
  fill_row(18, "##########");
  fill_row(19, "#.........");
  board.remove_row(18);
  // Five blocks from row 17, now in row 18, and the one in row 19, which lies below the removed
  // row and does not move.
  EXPECT_EQ(board.occupied_count(), 6);
  for (int c = 0; c < 10; ++c) EXPECT_EQ(board.occupied[18][c] != 0, c % 2 == 0) << c;
  EXPECT_TRUE(board.occupied[19][0]);
}

TEST_F(PlayfieldTest, ClearFullRowRemovesTheTopmostFullRowPerCall) {
  Board &board = *game->board;
  fill_row(17, "#.........");
  fill_row(18, "##########");
  fill_row(19, "##########");
  EXPECT_TRUE(board.clear_full_row());
  EXPECT_TRUE(board.occupied[18][0]) << "row 17 came down into row 18";
  // Of 21 blocks one full row of 10 is gone; the second needs a call of its own, and a call that
  // finds no full row returns false and changes nothing.
  EXPECT_EQ(board.occupied_count(), 11);
  EXPECT_TRUE(board.clear_full_row());
  EXPECT_TRUE(board.occupied[19][0]);
  EXPECT_EQ(board.occupied_count(), 1);
  EXPECT_FALSE(board.clear_full_row());
  EXPECT_EQ(board.occupied_count(), 1);

  board.reset();
  EXPECT_FALSE(board.clear_full_row());
}

}  // namespace
