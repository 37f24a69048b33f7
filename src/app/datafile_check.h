// Checks of gamegfx.dat that keep a damaged file from crashing the library's loader.
// Each returns an empty text when all is well, otherwise what is wrong.
#pragma once

#include <string>

#include "app/allegro_includes.h"

// The file's own seal, when it has one; `sealed` tells whether it had one.
std::string check_seal(const char *path, bool &sealed);

// Loads the file once in a child process, where a crash or a hang of the loader harms
// nothing. Where there are no child processes (Windows) it checks nothing.
std::string probe_load(const char *path);

// Whether a loaded datafile is one that was made with a seal.
bool marked_as_sealed(const DATAFILE *data);
