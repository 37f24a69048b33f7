// The one place the library is included from, so that every file sees the same
// configuration of Allegro's headers.
#pragma once

#include <allegro.h>
