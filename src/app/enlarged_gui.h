// The library's GUI (the graphics-mode dialog and the alerts shown in its mode) drawn at
// a whole factor k: on a high-resolution desktop the 320x200 dialog is too small to read.
// The window is 320k by 200k. The GUI draws into a memory bitmap of the screen's size,
// so that it centres its dialogs in the middle 320x200 of it, as it does on a 320x200
// screen; that middle, the dialog's picture, goes to the screen k times larger, each
// pixel a square of k by k. The pointer's place is read back at 1/k into the picture,
// and the pointer itself is the X server's (the library's arrow, enlarged too), drawn
// where the pointer really is.
#pragma once

#include "app/allegro_includes.h"

// The size of the dialog's picture: the library's dialog mode.
constexpr int dialog_width = 320;
constexpr int dialog_height = 200;

// Where the picture's first column (or row) stands in the GUI's coordinates on a screen
// k times the picture's size: the middle, where the library centres a dialog.
int enlarged_origin(int scale, int picture_size);
// The GUI's coordinate of the pointer at pos on the screen (a column or a row).
int enlarged_gui_coordinate(int pos, int scale, int picture_size);

// The bitmaps behind it: the GUI's memory screen, and what of it went to the screen.
class EnlargedPicture {
 public:
  EnlargedPicture() = default;
  EnlargedPicture(const EnlargedPicture &) = delete;
  EnlargedPicture &operator=(const EnlargedPicture &) = delete;
  ~EnlargedPicture() { destroy(); }

  // Bitmaps for a screen of dialog_width * scale by dialog_height * scale in the colour
  // depth given; false (and nothing made) when memory runs out.
  bool create(int scale, int depth);
  void destroy();

  // What the GUI draws on (the library's gui_set_screen), black at first.
  BITMAP *gui_screen() const { return gui; }
  // The rows of the picture that changed since the last copy (all of them the first
  // time) to the bitmap given, which stands for the screen, enlarged; returns how many
  // rows of the picture went (0 when none changed: nothing is copied then).
  int copy_changes(BITMAP *to);

 private:
  int scale = 1;
  bool copied_once = false;
  BITMAP *gui = nullptr;       // the GUI's screen, 320k x 200k
  BITMAP *picture = nullptr;   // its middle 320x200 (a sub-bitmap of gui)
  BITMAP *shown = nullptr;     // the picture as it was copied last
  BITMAP *enlarged = nullptr;  // the picture enlarged, the changed rows only kept fresh
};

// Starts drawing the library's GUI enlarged, in a mode of dialog_width * scale by
// dialog_height * scale just set: the GUI's screen, the gui_mouse_x and gui_mouse_y
// hooks, and the enlarged pointer. False, with nothing changed, where that cannot work
// (no pointer that the X server draws, or no memory): the caller shows the dialog at
// 320x200 instead.
bool start_enlarged_gui(int scale);
// Puts back the library's own GUI screen, hooks and pointer.
void stop_enlarged_gui();
bool enlarged_gui_running();
// Called on every pass of the GUI's loop (the gui_mouse_b hook), some thousand times a
// second: looks whether the picture changed as the rule below allows, and copies the
// rows that did.
void show_enlarged_gui(long long now_ms);

// When to look: at the first pass, then once in look_ms. A change reaches the screen
// within 10 ms, under a frame of a 60 Hz display, for a hundredth of the comparisons.
class EnlargedLookRule {
 public:
  static constexpr long long look_ms = 10;
  bool look_now(long long now_ms) {
    if (looked && now_ms - last_ms < look_ms) return false;
    looked = true;
    last_ms = now_ms;
    return true;
  }
  void start_again() { looked = false; }

 private:
  bool looked = false;
  long long last_ms = 0;
};
