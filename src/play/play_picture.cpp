/*
 * Keeps a copy of the drawn state of a game and reports whether any of it differs from the call
 * before. Each comparison also refreshes the copy, so a change is reported once and a caller that
 * ignores the result loses it.
 */
#include "play/play_picture.h"

#include <cstring>

#include "app/game.h"
#include "playfield/piece.h"

namespace {

template <typename T, size_t N>
bool copy_if_different(T (&kept)[N], const T (&now)[N]) {
  if (std::memcmp(kept, now, sizeof kept) == 0) return false;
  std::memcpy(kept, now, sizeof kept);
  return true;
}

template <typename T>
bool copy_if_different(T &kept, const T &now) {
  if (kept == now) return false;
  kept = now;
  return true;
}

}  // namespace

bool PlayPicture::take(const Game &game) {
  bool changed = !taken;
  taken = true;
  // The |= runs its right side even when changed is already true; a short-circuiting || would
  // leave later fields stale and report them again on the next call.
  changed |= copy_if_different(board.occupied, game.board->occupied);
  changed |= copy_if_different(board.cell_sprite, game.board->cell_sprite);
  changed |= copy_if_different(board.cell_x, game.board->cell_x);
  changed |= copy_if_different(board.cell_y, game.board->cell_y);
  changed |= copy_if_different(sprites, game.piece->sprites);
  changed |= copy_if_different(xs, game.piece->xs);
  changed |= copy_if_different(ys, game.piece->ys);
  changed |= copy_if_different(next_shape, game.next_shape);
  changed |= copy_if_different(next_rotation, game.next_rotation);
  changed |= copy_if_different(next_colour, game.next_colour);
  changed |= copy_if_different(score, game.score);
  changed |= copy_if_different(clear_all_powers, game.clear_all_powers);
  changed |= copy_if_different(clear_bottom_powers, game.clear_bottom_powers);
  changed |= copy_if_different(paused, game.paused);
  return changed;
}
