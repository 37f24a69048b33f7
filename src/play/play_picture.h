// What a frame of play shows that a game can change. While it stays the same, a new
// frame would be the same picture as the last one composed, so composing it can wait.
#pragma once

#include <cstdint>

#include "playfield/board.h"

class Game;

class PlayPicture {
 public:
  // Takes what the game would show now; true when that differs from what was taken last,
  // or when nothing was.
  bool take(const Game &game);

 private:
  bool taken = false;
  // The settled blocks.
  Board board;
  // The falling piece.
  BITMAP *sprites[4] = {};
  int32_t xs[4] = {};
  int32_t ys[4] = {};
  // The preview is painted from the next piece.
  int next_shape = 0;
  int next_rotation = 0;
  int next_colour = 0;
  // The texts.
  int score = 0;
  int clear_all_powers = 0;
  int clear_bottom_powers = 0;
  bool paused = false;
};
