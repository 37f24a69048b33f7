// How the graphics-mode dialog's choice of driver is carried out on this desktop. The
// library's own drivers differ by platform: on X11 its full screen is replaced by a
// managed window that the game places and enlarges itself (desktop.h), and on Windows
// by the library's window without its frame over the monitor; the windows of both are
// enlarged as the desktop shows windows.
#pragma once

// What the game makes of a driver chosen in the dialog.
enum class DriverChoice {
  as_chosen,    // the chosen driver itself, at 640x480
  full_screen,  // the managed window over the whole output, the picture enlarged in it
  window,       // the managed window in the work area, enlarged as windows are there
};
DriverChoice driver_choice(int card);

// The driver of the managed window that full_screen and window set.
int managed_window_driver();
