#include "app/enlarged_gui.h"

#include <cstring>

#include "platform/display_sync.h"

int enlarged_origin(int scale, int picture_size) { return (scale - 1) * picture_size / 2; }

int enlarged_gui_coordinate(int pos, int scale, int picture_size) {
  return enlarged_origin(scale, picture_size) + pos / scale;
}

bool EnlargedPicture::create(int factor, int depth) {
  destroy();
  scale = factor < 1 ? 1 : factor;
  const int w = dialog_width * scale, h = dialog_height * scale;
  gui = create_bitmap_ex(depth, w, h);
  if (gui) {
    picture = create_sub_bitmap(gui, enlarged_origin(scale, dialog_width), enlarged_origin(scale, dialog_height),
                                dialog_width, dialog_height);
  }
  shown = create_bitmap_ex(depth, dialog_width, dialog_height);
  enlarged = create_bitmap_ex(depth, w, h);
  if (!gui || !picture || !shown || !enlarged) {
    destroy();
    return false;
  }
  clear_to_color(gui, 0);
  copied_once = false;
  return true;
}

void EnlargedPicture::destroy() {
  // The sub-bitmap before its parent.
  destroy_bitmap(picture);
  destroy_bitmap(gui);
  destroy_bitmap(shown);
  destroy_bitmap(enlarged);
  picture = gui = shown = enlarged = nullptr;
}

int EnlargedPicture::copy_changes(BITMAP *to) {
  if (!picture) return 0;
  const size_t row_bytes = static_cast<size_t>(dialog_width) * static_cast<size_t>((bitmap_color_depth(picture) + 7) / 8);
  int first = 0, last = dialog_height - 1;
  if (copied_once) {
    while (first < dialog_height && std::memcmp(picture->line[first], shown->line[first], row_bytes) == 0) ++first;
    if (first == dialog_height) return 0;
    while (last > first && std::memcmp(picture->line[last], shown->line[last], row_bytes) == 0) --last;
  }
  const int rows = last - first + 1;
  const int k = scale;
  // Each row widened once, its other k - 1 copies plain row blits (a fraction of the cost
  // of widening it k times).
  for (int y = first; y <= last; ++y) {
    stretch_blit(picture, enlarged, 0, y, dialog_width, 1, 0, y * k, dialog_width * k, 1);
    for (int copy = 1; copy < k; ++copy) blit(enlarged, enlarged, 0, y * k, 0, y * k + copy, dialog_width * k, 1);
  }
  blit(enlarged, to, 0, first * k, 0, first * k, dialog_width * k, rows * k);
  blit(picture, shown, 0, first, 0, first, dialog_width, rows);
  copied_once = true;
  return rows;
}

namespace {

EnlargedPicture enlarged_picture;
int gui_scale = 1;
bool running = false;
EnlargedLookRule look_rule;

int (*library_mouse_x)() = nullptr;
int (*library_mouse_y)() = nullptr;

int enlarged_mouse_x() { return enlarged_gui_coordinate(library_mouse_x(), gui_scale, dialog_width); }
int enlarged_mouse_y() { return enlarged_gui_coordinate(library_mouse_y(), gui_scale, dialog_height); }

// The library's arrow, enlarged: the X server draws it where the pointer is, so the
// GUI's picture never holds it. The library draws a pointer of its own (into the GUI's
// screen, where the pointer's place is in the screen's coordinates) only when there is
// no such hardware pointer.
BITMAP *enlarged_arrow = nullptr;

bool show_enlarged_pointer(int scale) {
  BITMAP *arrow = mouse_sprite;
  if (!arrow) return false;
  const int focus_x = mouse_x_focus, focus_y = mouse_y_focus;
  enlarged_arrow = create_bitmap_ex(bitmap_color_depth(arrow), arrow->w * scale, arrow->h * scale);
  if (!enlarged_arrow) return false;
  stretch_blit(arrow, enlarged_arrow, 0, 0, arrow->w, arrow->h, 0, 0, enlarged_arrow->w, enlarged_arrow->h);
  enable_hardware_cursor();
  set_mouse_sprite(enlarged_arrow);
  // The hot spot in the middle of the square that the arrow's own hot spot became.
  set_mouse_sprite_focus(focus_x * scale + scale / 2, focus_y * scale + scale / 2);
  show_mouse(screen);
  if (gfx_capabilities & GFX_HW_CURSOR) return true;
  show_mouse(nullptr);
  set_mouse_sprite(nullptr);
  disable_hardware_cursor();
  destroy_bitmap(enlarged_arrow);
  enlarged_arrow = nullptr;
  return false;
}

void hide_enlarged_pointer() {
  show_mouse(nullptr);
  // The library's own arrow again, with its own hot spot.
  set_mouse_sprite(nullptr);
  disable_hardware_cursor();
  destroy_bitmap(enlarged_arrow);
  enlarged_arrow = nullptr;
}

}  // namespace

bool start_enlarged_gui(int scale) {
  if (running || scale <= 1 || !screen) return false;
  if (SCREEN_W != dialog_width * scale || SCREEN_H != dialog_height * scale) return false;
  if (!enlarged_picture.create(scale, bitmap_color_depth(screen))) return false;
  if (!show_enlarged_pointer(scale)) {
    enlarged_picture.destroy();
    return false;
  }
  gui_scale = scale;
  gui_set_screen(enlarged_picture.gui_screen());
  library_mouse_x = gui_mouse_x;
  library_mouse_y = gui_mouse_y;
  gui_mouse_x = enlarged_mouse_x;
  gui_mouse_y = enlarged_mouse_y;
  look_rule.start_again();
  running = true;
  return true;
}

void stop_enlarged_gui() {
  if (!running) return;
  gui_mouse_x = library_mouse_x;
  gui_mouse_y = library_mouse_y;
  gui_set_screen(nullptr);
  hide_enlarged_pointer();
  enlarged_picture.destroy();
  gui_scale = 1;
  running = false;
}

bool enlarged_gui_running() { return running; }

void show_enlarged_gui(long long now_ms) {
  if (!running || !look_rule.look_now(now_ms)) return;
  if (enlarged_picture.copy_changes(screen) > 0) flush_screen_copy();
}
