#include "app/screen_copy.h"

#include <atomic>
#include <cstring>

#include "app/graphics.h"
#include "platform/display_sync.h"

namespace {

ScreenCopyRule rule;
std::atomic<bool> switched_in{false};
// What the screen was last given.
BITMAP *shown = nullptr;
// Where the picture stands on the screen, and at what factor; with a factor above 1 the
// changed rows are first enlarged here, then copied to the screen in one blit.
ScreenLayout layout;
BITMAP *enlarged = nullptr;

// Two bitmaps of the same size and depth.
bool same_pixels(BITMAP *a, BITMAP *b) {
  const size_t row_bytes = static_cast<size_t>(a->w) * static_cast<size_t>((bitmap_color_depth(a) + 7) / 8);
  for (int y = 0; y < a->h; ++y) {
    if (std::memcmp(a->line[y], b->line[y], row_bytes) != 0) return false;
  }
  return true;
}

// A switch back to the display, which the library reported on another thread, makes
// the next frame go to the screen whole. The X events that came since the library's
// background thread last looked are taken first, at this frame: that thread looks only
// every 10 ms and leaves what it draws for an Expose in Xlib's buffer until its next
// round, so a FocusIn, and the library's own answer to an Expose (its copy of the
// screen), would reach the screen up to two of its rounds late, after the frame.
void take_switch_in() {
  take_pending_input();
  flush_screen_copy();
  if (switched_in.exchange(false)) rule.copy_next();
}

// The rows first .. last of picture to the screen, enlarged by the layout's factor. At
// the factor 1 a plain blit; above it each pixel becomes a square of factor by factor.
void put_rows(BITMAP *picture, int first, int last) {
  const int rows = last - first + 1;
  if (layout.scale == 1) {
    blit(picture, screen, 0, first, layout.x, layout.y + first, picture->w, rows);
    return;
  }
  const int k = layout.scale;
  if (!enlarged || enlarged->w != picture->w * k || enlarged->h != picture->h * k) {
    destroy_bitmap(enlarged);
    enlarged = create_bitmap_ex(bitmap_color_depth(picture), picture->w * k, picture->h * k);
    if (!enlarged) return;
  }
  // Each row is widened once and its copies below it are plain row blits, which cost
  // a fraction of widening the same row k times over.
  for (int y = first; y <= last; ++y) {
    stretch_blit(picture, enlarged, 0, y, picture->w, 1, 0, y * k, picture->w * k, 1);
    for (int copy = 1; copy < k; ++copy) blit(enlarged, enlarged, 0, y * k, 0, y * k + copy, picture->w * k, 1);
  }
  blit(enlarged, screen, 0, first * k, layout.x, layout.y + first * k, picture->w * k, rows * k);
}

// The first and last row in which two bitmaps of the same size and depth differ.
void changed_rows(BITMAP *a, BITMAP *b, int &first, int &last) {
  const size_t row_bytes = static_cast<size_t>(a->w) * static_cast<size_t>((bitmap_color_depth(a) + 7) / 8);
  first = 0;
  while (first < a->h && std::memcmp(a->line[first], b->line[first], row_bytes) == 0) ++first;
  last = a->h - 1;
  while (last > first && std::memcmp(a->line[last], b->line[last], row_bytes) == 0) --last;
}

void copy_to_screen(long long now_ms, bool whole) {
  int first = 0, last = back_buffer->h - 1;
  // Enlarged, the copy costs the square of the factor: only the rows that changed go.
  if (!whole && layout.scale > 1 && shown) changed_rows(back_buffer, shown, first, last);
  if (first <= last) {
    if (layout.scale == 1 && layout.x == 0 && layout.y == 0) {
      blit(back_buffer, screen, 0, 0, 0, 0, back_buffer->w, back_buffer->h);
    } else {
      put_rows(back_buffer, first, last);
    }
    flush_screen_copy();
  }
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
  const bool due = rule.copy_due(now_ms);
  if (!due && shown && same_pixels(back_buffer, shown)) return;
  copy_to_screen(now_ms, due);
}

void refresh_screen(long long now_ms) {
  take_switch_in();
  if (rule.copy_due(now_ms)) copy_to_screen(now_ms, true);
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
  destroy_bitmap(enlarged);
  enlarged = nullptr;
}

void set_screen_layout(const ScreenLayout &placed) {
  layout = placed;
  if (layout.scale < 1) layout.scale = 1;
  rule.copy_next();
}

ScreenLayout screen_layout() { return layout; }

void put_picture(BITMAP *picture) {
  if (layout.scale == 1 && layout.x == 0 && layout.y == 0) {
    blit(picture, screen, 0, 0, 0, 0, picture->w, picture->h);
  } else {
    put_rows(picture, 0, picture->h - 1);
  }
}

void take_picture(BITMAP *picture) {
  if (layout.scale == 1) {
    blit(screen, picture, layout.x, layout.y, 0, 0, picture->w, picture->h);
  } else {
    // Every pixel of the picture stands as a square on the screen: one of each is enough.
    stretch_blit(screen, picture, layout.x, layout.y, picture->w * layout.scale, picture->h * layout.scale, 0, 0,
                 picture->w, picture->h);
  }
}
