// The whole-number factor at which the 640x480 picture is shown, and where it stands.
// Every screen is still composed at 640x480; only the copy to the screen scales, so
// pixels stay sharp and the picture keeps its 4:3 shape.
#pragma once

#include "platform/desktop.h"

constexpr int picture_width = 640;
constexpr int picture_height = 480;

// Full screen: the largest factor at which the picture fits the output, at least 1.
int full_screen_scale(int output_w, int output_h);

// A window: the largest factor, at least 1, at which the picture takes at most 80% of
// the work area's width and height (1 at 1920x1080 and below, 2 at 2560x1440, 3 at
// 3840x2160). An unknown area (0 by 0) gives 1.
int window_scale(int area_w, int area_h);

// Where a window of w by h stands centred in the work area, its top-left corner kept
// inside it when the window is the larger.
Area centred_in(const Area &work_area, int w, int h);

// Where the picture at the factor stands centred on a screen of screen_w by screen_h.
Area picture_on_screen(int scale, int screen_w, int screen_h);
