// The program's icon: one 16x16 picture, written as the XPM that the X11 window
// gets (inside a generated C++ source), as a Windows .ico with its .rc, and as
// larger XPM files for a desktop install.
#pragma once

#include <string>

constexpr int icon_size = 16;

// Writes <dir>/window_icon.cpp, <dir>/tessora.ico and <dir>/tessora.rc, and
// <icon_dir>/tessora-<N>.xpm for N = 16, 32, 48, 64 and 128. Returns false when
// a file cannot be written.
bool write_icon_files(const std::string &dir, const std::string &icon_dir);
