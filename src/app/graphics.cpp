#include "app/graphics.h"

#include <string>

#include "app/datafile_check.h"
#include "app/resources.h"

BITMAP *back_buffer = nullptr;
BITMAP *preview_bitmap = nullptr;
DATAFILE *resources = nullptr;
int text_color = 0;

namespace {

const char datafile_name[] = "gamegfx.dat";
const char datafile_message[] = "Could not find the file gamegfx.dat!\n%s\n";

int fail(const char *message, const std::string &detail) {
  set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  allegro_message(message, detail.c_str());
  return 1;
}

// Loads and checks gamegfx.dat; on failure returns a sentence about what went wrong
// (allegro_error would still hold whatever an earlier call left there). The loader
// trusts the file, so before the first load a damaged one is caught by its seal or by
// a probe load; loading the same file again after the mode needs the kinds checked only.
std::string load_checked_datafile(bool first_load) {
  bool sealed = false;
  if (first_load) {
    if (!exists(datafile_name)) return "There is no gamegfx.dat in the working directory.";
    std::string problem = check_seal(datafile_name, sealed);
    if (problem.empty()) problem = probe_load(datafile_name);
    if (!problem.empty()) return problem;
  }
  resources = load_datafile(datafile_name);
  if (!resources) return "gamegfx.dat is not a datafile this program can read.";
  const std::string problem = check_datafile(resources);
  if (!problem.empty()) return "gamegfx.dat is damaged. " + problem;
  if (first_load && !sealed && marked_as_sealed(resources)) return "gamegfx.dat is damaged: it has been cut short.";
  return std::string();
}

}  // namespace

int load_graphics() {
  std::string problem = load_checked_datafile(true);
  if (!problem.empty()) return fail(datafile_message, problem);

  if (set_gfx_mode(GFX_SAFE, 320, 200, 0, 0) != 0) {
    return fail("Unable to set any graphic mode\n%s\n", allegro_error);
  }
  int card = 0, w = 0, h = 0;
  if (gfx_mode_select(&card, &w, &h) == 0) return 1;
  set_palette(default_palette);
  if (set_gfx_mode(card, 640, 480, 0, 0) != 0) return fail("Could not set the graphics", "");

  // The pixel layout of 16-bit colour is known only now that the mode is set: the
  // bitmaps loaded before it would show with red and blue exchanged. Load them again in
  // the screen's layout, and make colours from here on.
  unload_datafile(resources);
  problem = load_checked_datafile(false);
  if (!problem.empty()) return fail(datafile_message, problem);
  text_color = makecol(12, 31, 117);

  clear_to_color(screen, makecol(128, 128, 128));
  return 0;
}
