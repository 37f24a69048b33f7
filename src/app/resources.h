// The objects of gamegfx.dat, addressed by index, with typed access.
#pragma once

#include <string>

#include "app/allegro_includes.h"
#include "gamegfx.h"

// The indices come from gamegfx.h, which the build writes from its table of the
// datafile's objects (assets/CMakeLists.txt) with `dat -h`.
enum ResourceIndex {
  RES_BACKGROUND = GAMEGFX_BACKGROUND_BMP,
  RES_WELL_PICTURE = GAMEGFX_WELL_BMP,
  RES_BLOCK_COLOUR_0 = GAMEGFX_BLOCK0_BMP,
  RES_BLOCK_COLOUR_1 = GAMEGFX_BLOCK1_BMP,
  RES_BLOCK_COLOUR_2 = GAMEGFX_BLOCK2_BMP,
  RES_BLOCK_COLOUR_3 = GAMEGFX_BLOCK3_BMP,
  RES_BLOCK_COLOUR_4 = GAMEGFX_BLOCK4_BMP,
  RES_SETTLED_BLOCK = GAMEGFX_SETTLED_BMP,
  RES_MUSIC = GAMEGFX_MUSIC_WAV,
  RES_LAND_SOUND = GAMEGFX_LAND_WAV,
  RES_LINE_SOUND = GAMEGFX_LINE_WAV,
  RES_TITLE_FONT = GAMEGFX_TITLE_FONT_BMP,
  RES_OBJECT_COUNT = GAMEGFX_COUNT
};

BITMAP *resource_bitmap(int index);
SAMPLE *resource_sample(int index);
FONT *resource_font(int index);

// The block sprite of a piece colour 0 to 4.
BITMAP *block_sprite(int colour);

// Checks that a loaded datafile holds every object the program reads, of the right
// kind (and the block pictures 20x20). Returns an empty text when it does, otherwise
// a sentence that says what is wrong.
std::string check_datafile(const DATAFILE *data);
