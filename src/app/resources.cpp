/*
 * Gives typed access to the objects of the loaded datafile, and checks a datafile against a table
 * of the kinds and sizes the program expects. The accessors cast without looking at an object's
 * type, so they rely on check_datafile having accepted the file. That check reads only its
 * argument, so it can run before resources is set.
 */
#include "app/resources.h"

#include "app/graphics.h"

namespace {

// Null while no datafile is loaded, which the typed accessors pass on; otherwise the index must
// lie within the file.
void *object_data(int index) { return resources ? resources[index].dat : nullptr; }

struct Expected {
  int index;
  int type;
  const char *role;
  int w, h;  // 0 where any size will do
};

const Expected expected_objects[] = {
    {RES_BACKGROUND, DAT_BITMAP, "background", 0, 0},
    {RES_WELL_PICTURE, DAT_BITMAP, "well picture", 0, 0},
    {RES_BLOCK_COLOUR_1, DAT_BITMAP, "block sprite", 20, 20},
    {RES_MUSIC, DAT_SAMPLE, "music", 0, 0},
    {RES_LAND_SOUND, DAT_SAMPLE, "landing sound", 0, 0},
    {RES_LINE_SOUND, DAT_SAMPLE, "line sound", 0, 0},
    {RES_BLOCK_COLOUR_2, DAT_BITMAP, "block sprite", 20, 20},
    {RES_BLOCK_COLOUR_3, DAT_BITMAP, "block sprite", 20, 20},
    {RES_BLOCK_COLOUR_0, DAT_BITMAP, "block sprite", 20, 20},
    {RES_TITLE_FONT, DAT_FONT, "title font", 0, 0},
    {RES_SETTLED_BLOCK, DAT_BITMAP, "settled block", 20, 20},
    {RES_BLOCK_COLOUR_4, DAT_BITMAP, "block sprite", 20, 20},
};

std::string kind_name(int type) {
  if (type == DAT_BITMAP) return "a bitmap";
  if (type == DAT_SAMPLE) return "a sample";
  if (type == DAT_FONT) return "a font";
  return "another kind of object";
}

}  // namespace

BITMAP *resource_bitmap(int index) { return static_cast<BITMAP *>(object_data(index)); }
SAMPLE *resource_sample(int index) { return static_cast<SAMPLE *>(object_data(index)); }
FONT *resource_font(int index) { return static_cast<FONT *>(object_data(index)); }

// The colour indexes the table directly, so it must be 0 to 4. The table is needed because the
// file does not keep the sprites in colour order: colour 0 is object 9, colour 1 is object 3.
BITMAP *block_sprite(int colour) {
  static const int index_of_colour[5] = {RES_BLOCK_COLOUR_0, RES_BLOCK_COLOUR_1, RES_BLOCK_COLOUR_2,
                                         RES_BLOCK_COLOUR_3, RES_BLOCK_COLOUR_4};
  return resource_bitmap(index_of_colour[colour]);
}

std::string check_datafile(const DATAFILE *data) {
  // The DAT_END entry closes the array and is not counted. The count is settled before any object
  // is looked up, because the table reaches index 12 and a shorter file would be read past its
  // end.
  int count = 0;
  while (data[count].type != DAT_END) ++count;
  if (count < RES_OBJECT_COUNT) {
    return "It holds " + std::to_string(count) + " objects; the game needs " +
           std::to_string(RES_OBJECT_COUNT) + ".";
  }
  for (const Expected &e : expected_objects) {
    const DATAFILE &object = data[e.index];
    if (object.type != e.type || object.dat == nullptr) {
      return "Object " + std::to_string(e.index) + " (the " + e.role + ") should be " +
             kind_name(e.type) + " but is " + kind_name(object.type) + ".";
    }
    // The type check above has passed by now, so the cast to a bitmap holds.
    if (e.w > 0) {
      const BITMAP *bitmap = static_cast<const BITMAP *>(object.dat);
      if (bitmap->w != e.w || bitmap->h != e.h) {
        return "Object " + std::to_string(e.index) + " (the " + e.role + ") is " + std::to_string(bitmap->w) +
               "x" + std::to_string(bitmap->h) + " pixels; it should be " + std::to_string(e.w) + "x" +
               std::to_string(e.h) + ".";
      }
    }
  }
  return std::string();
}
