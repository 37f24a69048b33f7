// The desktop's areas and the game's full screen on Windows, for the library's window
// (win_get_window). The areas are those of the monitor the window is on, in the
// screen's own pixels: the manifest declares per-monitor DPI awareness, so Windows
// neither scales them nor stretches the window. Full screen is that window without its
// frame over the whole monitor, a window like any other to the desktop: the display
// keeps its mode, and Alt+Tab and the loss of the focus go as in a framed window.
//
// Setting a mode, the library moves its window itself (into the middle of the primary
// work area, or near where it was): a place asked for by move_game_window is taken once
// the mode is set, by finish_window_move, and full screen covers the monitor it was
// asked on, in ask_full_screen. Both keep the monitor the window was on when asked.
#include "platform/desktop.h"

#include <allegro.h>

#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>

namespace {

// The monitor the window is on, or the primary one.
bool monitor_of_window(MONITORINFO &info) {
  HWND window = win_get_window();
  if (!window) return false;
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
  info = MONITORINFO{};
  info.cbSize = sizeof info;
  return monitor && GetMonitorInfoW(monitor, &info);
}

Area area_of(const RECT &rect) {
  Area area;
  area.x = rect.left;
  area.y = rect.top;
  area.w = rect.right - rect.left;
  area.h = rect.bottom - rect.top;
  return area;
}

// The framed style the window had before full screen took its frame away, and the
// monitor full screen covers.
LONG framed_style = 0;
bool frame_taken = false;
RECT full_screen_monitor = {};

// Where move_game_window asked the window's client area to stand, and the work area it
// stays in.
bool move_pending = false;
int pending_x = 0;
int pending_y = 0;
RECT pending_work = {};

}  // namespace

Area desktop_work_area() {
  MONITORINFO info;
  return monitor_of_window(info) ? area_of(info.rcWork) : Area();
}

Area desktop_output() {
  MONITORINFO info;
  return monitor_of_window(info) ? area_of(info.rcMonitor) : Area();
}

// Before the mode: the window loses its frame, so that the library makes a client area
// of the monitor's size (a framed window as large as the monitor is cut down by Windows).
void ask_full_screen_before_map() {
  HWND window = win_get_window();
  MONITORINFO info;
  if (!window || !monitor_of_window(info)) return;
  full_screen_monitor = info.rcMonitor;
  const LONG style = GetWindowLong(window, GWL_STYLE);
  if (!frame_taken) framed_style = style;
  frame_taken = true;
  move_pending = false;
  SetWindowLong(window, GWL_STYLE, WS_POPUP | (style & WS_VISIBLE));
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// Once the mode is set: over the whole monitor, taskbar included, on top.
void ask_full_screen() {
  HWND window = win_get_window();
  if (!window || !frame_taken) return;
  const RECT &whole = full_screen_monitor;
  SetWindowPos(window, HWND_TOP, whole.left, whole.top, whole.right - whole.left, whole.bottom - whole.top,
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

// The library gives the window its frame back when a mode ends; this also covers a mode
// that failed before the library took the window over.
void forget_full_screen_before_map() {
  HWND window = win_get_window();
  if (!window || !frame_taken) return;
  frame_taken = false;
  const LONG visible = GetWindowLong(window, GWL_STYLE) & WS_VISIBLE;
  SetWindowLong(window, GWL_STYLE, (framed_style & ~WS_VISIBLE) | visible);
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void move_game_window(int x, int y) {
  MONITORINFO info;
  if (!monitor_of_window(info)) return;
  pending_work = info.rcWork;
  move_pending = true;
  pending_x = x;
  pending_y = y;
}

// The client area's corner to the place asked for, the whole window, frame and caption
// included, kept inside the work area (its right and bottom edges first, so that a
// window larger than the area keeps its caption on the screen).
void finish_window_move() {
  HWND window = win_get_window();
  if (!move_pending || !window) return;
  move_pending = false;
  RECT client;
  if (!GetClientRect(window, &client)) return;
  RECT frame = {pending_x, pending_y, pending_x + client.right, pending_y + client.bottom};
  AdjustWindowRectEx(&frame, GetWindowLong(window, GWL_STYLE), FALSE, GetWindowLong(window, GWL_EXSTYLE));
  const RECT &work = pending_work;
  LONG dx = 0, dy = 0;
  if (frame.right + dx > work.right) dx = work.right - frame.right;
  if (frame.bottom + dy > work.bottom) dy = work.bottom - frame.bottom;
  if (frame.left + dx < work.left) dx = work.left - frame.left;
  if (frame.top + dy < work.top) dy = work.top - frame.top;
  SetWindowPos(window, nullptr, frame.left + dx, frame.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

#endif
