#include "app/screen_copy.h"

#include <atomic>
#include <cstring>

#include "app/graphics.h"
#include "app/x11_sync.h"

namespace {

ScreenCopyRule rule;
std::atomic<bool> switched_in{false};
// What the screen was last given.
BITMAP *shown = nullptr;

// Two bitmaps of the same size and depth.
bool same_pixels(BITMAP *a, BITMAP *b) {
  const size_t row_bytes = static_cast<size_t>(a->w) * static_cast<size_t>((bitmap_color_depth(a) + 7) / 8);
  for (int y = 0; y < a->h; ++y) {
    if (std::memcmp(a->line[y], b->line[y], row_bytes) != 0) return false;
  }
  return true;
}

// A switch back to the display, which the library reported on another thread, makes
// the next frame go to the screen whole.
void take_switch_in() {
  if (switched_in.exchange(false)) rule.copy_next();
}

void copy_to_screen(long long now_ms) {
  blit(back_buffer, screen, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
  flush_screen_copy();
  if (shown) blit(back_buffer, shown, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
  rule.copied(now_ms);
}

}  // namespace

void show_back_buffer(long long now_ms) {
  take_switch_in();
  if (shown && (shown->w != back_buffer->w || shown->h != back_buffer->h ||
                bitmap_color_depth(shown) != bitmap_color_depth(back_buffer))) {
    release_screen_copy();
  }
  if (!shown) {
    shown = create_bitmap_ex(bitmap_color_depth(back_buffer), back_buffer->w, back_buffer->h);
    rule.copy_next();
  }
  if (!rule.copy_due(now_ms) && shown && same_pixels(back_buffer, shown)) return;
  copy_to_screen(now_ms);
}

void refresh_screen(long long now_ms) {
  take_switch_in();
  if (rule.copy_due(now_ms)) copy_to_screen(now_ms);
}

bool screen_copy_due(long long now_ms) {
  take_switch_in();
  return rule.copy_due(now_ms);
}

void show_next_frame_whole() { rule.copy_next(); }

void display_switched_in() { switched_in.store(true); }

void release_screen_copy() {
  destroy_bitmap(shown);
  shown = nullptr;
}
