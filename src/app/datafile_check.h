// Checks of gamegfx.dat that keep a damaged file from crashing the library's loader.
// Each returns an empty text when all is well, otherwise what is wrong.
#pragma once

#include <string>

#include "app/allegro_includes.h"

// The file's own seal, when it has one; `sealed` tells whether it had one.
std::string check_seal(const char *path, bool &sealed);

// Loads the file once in a process of its own (the program started again as a probe),
// where a crash or a hang of the loader harms nothing. Where no such process can be
// started (Windows) it checks nothing.
std::string probe_load(const char *path);

// What the game checks before its first load: the seal, and where the file has none, a
// probe load. A file whose seal holds is the one that was built, and is not probed.
std::string check_before_loading(const char *path, bool &sealed);

// In a process that probe_load started: loads the file it names and ends the process with
// a status that tells how the load went. In any other process it returns at once. Call
// it first thing in main.
void run_as_probe_if_asked();

// Whether a loaded datafile is one that was made with a seal.
bool marked_as_sealed(const DATAFILE *data);
