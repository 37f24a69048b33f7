// The floor of the key-to-screen delay for a program whose input step runs at 60 Hz:
// the least a 60 Hz Allegro program on X11 can do. A 60 Hz timer counts ticks; for each
// tick the program takes the pending X input into key[] and reads it once, and a frame
// that changed goes to the screen at once, the connection flushed after the copy (the
// game's own two steps). A block in the well's place moves one cell on each press of
// Left or Right, and another steps down every 61 ticks, as a piece falls in a game, so
// that tessora_player_cost measures it exactly as it measures the game.
//   tessora_key_floor [SECONDS]   (default: until Escape, or 600 s)
#include <atomic>
#include <cstdlib>

#include "app/allegro_includes.h"
#include "platform/display_sync.h"

namespace {

// The timer callback runs on a thread of its own.
std::atomic<int> ticks{0};
void tick() { ticks.fetch_add(1); }

// The well: x 220 to 419, y 40 to 439, cells of 20 pixels.
constexpr int well_x = 220, well_y = 40, cell = 20, columns = 10, rows = 20;
constexpr int fall_ticks = 61;

void draw(BITMAP *buffer, int column, int row) {
  clear_to_color(buffer, makecol(32, 32, 64));
  rectfill(buffer, well_x, well_y, well_x + columns * cell - 1, well_y + rows * cell - 1, makecol(0, 0, 0));
  rectfill(buffer, well_x + column * cell, well_y, well_x + column * cell + cell - 1, well_y + cell - 1,
           makecol(255, 200, 0));
  rectfill(buffer, well_x, well_y + row * cell, well_x + cell - 1, well_y + row * cell + cell - 1,
           makecol(0, 200, 255));
}

}  // namespace

int main(int argc, char **argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
  if (allegro_init() != 0) return 1;
  install_keyboard();
  install_timer();
  set_color_depth(16);
  if (set_gfx_mode(GFX_AUTODETECT, 640, 480, 0, 0) != 0) {
    allegro_message("tessora_key_floor: no 640x480 graphics mode: %s\n", allegro_error);
    return 1;
  }
  BITMAP *buffer = create_bitmap(SCREEN_W, SCREEN_H);
  install_int_ex(tick, BPS_TO_TIMER(60));

  int column = 4, row = 0, since_fall = 0, done = 0;
  bool left_held = false, right_held = false, changed = true;
  while (!key[KEY_ESC] && done < seconds * 60) {
    while (ticks.load() == 0) rest(1);
    while (ticks.load() > 0) {
      take_pending_input();
      // key[] read once per tick: a press moves the block once.
      const bool left = key[KEY_LEFT], right = key[KEY_RIGHT];
      if (left && !left_held && column > 0) --column, changed = true;
      if (right && !right_held && column < columns - 1) ++column, changed = true;
      left_held = left;
      right_held = right;
      if (++since_fall >= fall_ticks) {
        since_fall = 0;
        row = (row + 1) % rows;
        changed = true;
      }
      ticks.fetch_sub(1);
      ++done;
    }
    if (changed) {
      draw(buffer, column, row);
      blit(buffer, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
      flush_screen_copy();
      changed = false;
    }
  }
  destroy_bitmap(buffer);
  return 0;
}
END_OF_MAIN()
