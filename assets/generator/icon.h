// The program's icon: four bevelled tiles of the piece colours. The X11 window
// gets it as a 16x16 XPM picture and as the images of its _NET_WM_ICON property,
// drawn afresh at 16, 32, 48 and 64 pixels (both inside a generated C++ source), a desktop
// install as XPM files of 16 to 48 pixels enlarged from that one and as PNG files drawn
// afresh at 64, 128 and 256 pixels, and the Windows program as an .ico with its
// .rc, drawn afresh at each of its sizes.
#pragma once

#include <string>

constexpr int window_icon_size = 16;

// Writes <dir>/window_icon.cpp, <dir>/tessora.ico (images of 16, 24, 32, 48 and
// 256 pixels in 32 bits with alpha, the largest as PNG) and <dir>/tessora.rc,
// <icon_dir>/tessora-<N>.xpm for N = 16, 32 and 48, and
// <icon_dir>/tessora-<N>.png for N = 64, 128 and 256. Returns false when a file
// cannot be written.
bool write_icon_files(const std::string &dir, const std::string &icon_dir);
