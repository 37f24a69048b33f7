// The copy of back_buffer to the screen, made only when the player would see a change:
// in a real window the copy (with the library's conversion to the screen's depth) costs
// some twenty times the comparison with the last frame copied.
#pragma once

#include "app/allegro_includes.h"
#include "play/timing.h"

// When a composed frame goes to the screen. Times are in milliseconds of a steady clock.
class ScreenCopyRule {
 public:
  // Even an unchanged picture is copied again this long after the last copy.
  static constexpr long long refresh_ms = 1000;

  // Whether the next frame goes to the screen whatever it shows: it is the first of a
  // screen, the display has been switched back in, or a second has passed.
  bool copy_due(long long now_ms) const { return whole_next || now_ms - last_copy_ms >= refresh_ms; }
  void copied(long long now_ms) {
    whole_next = false;
    last_copy_ms = now_ms;
  }
  void copy_next() { whole_next = true; }

 private:
  bool whole_next = true;
  long long last_copy_ms = 0;
};

// Copies back_buffer whole to the screen when it differs from the frame copied last, or
// when the rule asks for a copy anyway; keeps its own copy of what it copied.
void show_back_buffer(long long now_ms = steady_ms());
// For a screen that stands still: back_buffer still holds the frame shown last, so it is
// copied again only when the rule asks for a copy anyway.
void refresh_screen(long long now_ms = steady_ms());
// Whether the next frame goes to the screen whatever it shows (see ScreenCopyRule).
bool screen_copy_due(long long now_ms = steady_ms());
// The next frame goes to the screen whatever it shows: a screen begins, or something
// else (the fade) has drawn on the screen.
void show_next_frame_whole();
// For set_display_switch_callback(SWITCH_IN, ...): the library may call it on another
// thread, so it only sets a flag that the next show_back_buffer takes.
void display_switched_in();
// Frees the copy of the last frame (at shutdown).
void release_screen_copy();

// Where the 640x480 picture stands on the screen, and the whole-number factor it is
// shown at: 1 at 0, 0 on a 640x480 screen; a larger screen (full screen, or a window on
// a HiDPI desktop) shows it enlarged and centred.
struct ScreenLayout {
  int scale = 1;
  int x = 0;
  int y = 0;
};
// Set once the graphics mode is set; the next frame goes to the screen whole.
void set_screen_layout(const ScreenLayout &layout);
ScreenLayout screen_layout();
// A 640x480 picture to its place on the screen, and back: what draws on the screen
// itself (the fade) goes through these.
void put_picture(BITMAP *picture);
void take_picture(BITMAP *picture);
