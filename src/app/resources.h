// The objects of gamegfx.dat, addressed by index, with typed access.
#pragma once

#include <string>

#include "app/allegro_includes.h"

enum ResourceIndex {
  RES_BACKGROUND = 1,
  RES_WELL_PICTURE = 2,
  RES_BLOCK_COLOUR_1 = 3,
  RES_MUSIC = 4,
  RES_LAND_SOUND = 5,
  RES_LINE_SOUND = 6,
  RES_BLOCK_COLOUR_2 = 7,
  RES_BLOCK_COLOUR_3 = 8,
  RES_BLOCK_COLOUR_0 = 9,
  RES_TITLE_FONT = 10,
  RES_SETTLED_BLOCK = 11,
  RES_BLOCK_COLOUR_4 = 12,
  RES_OBJECT_COUNT = 13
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
