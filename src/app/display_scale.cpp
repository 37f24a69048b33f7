/*
 * Whole-number arithmetic that picks an enlargement factor from the space available and then
 * centres the resulting rectangle; it only computes and keeps no state.
 */
#include "app/display_scale.h"

#include <algorithm>

int full_screen_scale(int output_w, int output_h) {
  return std::max(1, std::min(output_w / picture_width, output_h / picture_height));
}

int window_scale(int area_w, int area_h) {
  // 640k <= 0.8 w  is  3200k <= 4w, in whole numbers.
  const int by_width = (4 * area_w) / (5 * picture_width);
  const int by_height = (4 * area_h) / (5 * picture_height);
  // At 1920x1080 the width allows 7680 / 3200 = 2 but the height only 4320 / 2400 = 1, so the
  // result is 1.
  return std::max(1, std::min(by_width, by_height));
}

Area centred_in(const Area &work_area, int w, int h) {
  Area placed;
  placed.w = w;
  placed.h = h;
  placed.x = work_area.x + std::max(0, (work_area.w - w) / 2);
  placed.y = work_area.y + std::max(0, (work_area.h - h) / 2);
  return placed;
}

Area picture_on_screen(int scale, int screen_w, int screen_h) {
  Area picture;
  picture.w = picture_width * scale;
  picture.h = picture_height * scale;
  // Factor 2 on 1920x1080 leaves margins of (1920 - 1280) / 2 = 320 and (1080 - 960) / 2 = 60.
  picture.x = std::max(0, (screen_w - picture.w) / 2);
  picture.y = std::max(0, (screen_h - picture.h) / 2);
  return picture;
}
