// The player's own folder for the game's files, made the working directory before the
// game opens any of them: the game reads gamegfx.dat and reads and writes highs.dat by
// those names in its working directory. On Linux the launcher has done all this before
// the program starts (packaging/linux/tessora.in), and nothing is left to do here.
#pragma once

#include <string>

// On Windows: %APPDATA%\Tessora (the shell's roaming application data folder), made on
// the first start. gamegfx.dat is copied in from beside the program whenever the two
// differ, whole or not at all; a highs.dat beside the program, left by a version that
// kept it there, is copied in when the folder has none yet (the old file is left as it
// is). Then the folder becomes the working directory, whatever it was.
//
// Returns an empty text, or what went wrong for the player to read: a first line that
// says it, then the path and the system's words (UTF-8, the library's own text format;
// show it as an argument, never as the format).
std::string enter_data_folder();
