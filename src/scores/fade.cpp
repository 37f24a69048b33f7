#include "scores/fade.h"

#include <algorithm>

#include "app/allegro_includes.h"
#include "app/display_scale.h"
#include "platform/quit_request.h"
#include "app/screen_copy.h"
#include "platform/display_sync.h"

std::vector<int> fade_alphas(int speed) {
  if (speed <= 0) speed = 16;
  std::vector<int> alphas;
  for (int a = 255 - speed; a > 0; a -= speed) alphas.push_back(a);
  return alphas;
}

void tessora::fade_out(int speed) {
  // The 640x480 picture as the screen shows it, whatever its factor there (a screen of
  // no size, the library started without a display, has nothing to fade).
  const int w = std::min(SCREEN_W, picture_width);
  const int h = std::min(SCREEN_H, picture_height);
  BITMAP *copy = create_bitmap(w, h);
  if (!copy) return;
  BITMAP *work = create_bitmap(w, h);
  if (!work) {
    destroy_bitmap(copy);
    return;
  }
  take_picture(copy);
  for (int a : fade_alphas(speed)) {
    if (quit_requested()) break;
    clear_bitmap(work);
    set_trans_blender(0, 0, 0, a);
    draw_trans_sprite(work, copy, 0, 0);
    // Without a display (a test drawing into memory) there is no retrace to wait for.
    if (gfx_driver) vsync();
    put_picture(work);
    flush_screen_copy();
  }
  destroy_bitmap(work);
  destroy_bitmap(copy);
  // The screen no longer shows the last frame copied.
  show_next_frame_whole();
}
