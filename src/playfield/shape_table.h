// The seven shapes in their four rotations: where the blocks of a piece stand around
// its pivot.
#pragma once

#include <cstdint>

constexpr int shape_count = 7;
constexpr int rotation_count = 4;
constexpr int grid_size = 5;

// Marks of a grid: 0 empty, 1 a block, 2 the pivot (always at row 2, column 2).
struct ShapeTable {
  static const uint8_t grids[shape_count][rotation_count][grid_size][grid_size];
};
