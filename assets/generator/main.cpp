// make_gamegfx: draws the pictures, synthesises the sounds and draws the title
// font of gamegfx.dat, and makes the window icon, all from code.
//
//   make_gamegfx datafile DIR         the source files of the datafile's objects
//   make_gamegfx icon DIR ICON_DIR    window_icon.cpp, tessora.ico, tessora.rc in
//                                     DIR and the XPM and PNG icons of a desktop
//                                     in ICON_DIR
//   make_gamegfx seal FILE            appends the seal the game checks to the packed
//                                     datafile FILE
//
// The build packs the objects' files with `dat -n0` in the order of its table, and
// writes their indices by name into gamegfx.h with `dat -h`.
#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/seal.h"

#include "icon.h"
#include "pictures.h"
#include "sounds.h"
#include "title_font.h"

namespace {

bool save_picture(const std::string &path, BITMAP *bmp, const RGB *pal = nullptr) {
  const bool ok = save_bmp(path.c_str(), bmp, pal) == 0;
  destroy_bitmap(bmp);
  if (!ok) std::fprintf(stderr, "make_gamegfx: cannot write %s\n", path.c_str());
  return ok;
}

bool save_sound(const std::string &path, const Sound &sound) {
  const bool ok = write_wav(path.c_str(), sound);
  if (!ok) std::fprintf(stderr, "make_gamegfx: cannot write %s\n", path.c_str());
  return ok;
}

bool write_text(const std::string &path, const char *text) {
  FILE *f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fputs(text, f) >= 0;
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "make_gamegfx: cannot write %s\n", path.c_str());
  return ok;
}

// One file for each object, named after what it is. Their order in the datafile, and so
// each object's index, is the build's (the dat runs in assets/CMakeLists.txt).
bool write_datafile_sources(const std::string &dir) {
  const std::string info = std::string(sealed_marker) + " Tessora " TESSORA_VERSION
                                                         ": pictures, sounds and title font, drawn and synthesised by "
                                                         "make_gamegfx.\n";
  bool ok = write_text(dir + "/info.txt", info.c_str());
  ok = save_picture(dir + "/background.bmp", draw_background()) && ok;
  ok = save_picture(dir + "/well.bmp", draw_well_picture()) && ok;
  ok = save_sound(dir + "/music.wav", synth_music()) && ok;
  ok = save_sound(dir + "/land.wav", synth_land_sound()) && ok;
  ok = save_sound(dir + "/line.wav", synth_line_sound()) && ok;
  for (int colour = 0; colour < block_colour_count; ++colour) {
    ok = save_picture(dir + "/block" + std::to_string(colour) + ".bmp", draw_block_sprite(colour)) && ok;
  }
  PALETTE pal;
  BITMAP *font_picture = draw_title_font_picture(pal);
  ok = save_picture(dir + "/title_font.bmp", font_picture, pal) && ok;
  ok = save_picture(dir + "/settled.bmp", draw_settled_block()) && ok;
  return ok;
}

// The seal: a marker and the hash of every byte before it (app/seal.h).
bool seal_datafile(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<unsigned char> bytes;
  unsigned char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return false;
  std::uint64_t hash = seal_hash(bytes.data(), bytes.size());
  unsigned char trailer[seal_size];
  std::memcpy(trailer, seal_magic, seal_magic_size);
  for (size_t i = seal_size; i-- > seal_magic_size;) {
    trailer[i] = static_cast<unsigned char>(hash & 0xff);
    hash >>= 8;
  }
  f = std::fopen(path, "ab");
  if (!f) return false;
  ok = std::fwrite(trailer, 1, seal_size, f) == seal_size;
  return std::fclose(f) == 0 && ok;
}

int usage() {
  std::fprintf(stderr, "usage: make_gamegfx datafile DIR | make_gamegfx icon DIR ICON_DIR | make_gamegfx seal FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) return usage();
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
    std::fprintf(stderr, "make_gamegfx: cannot start Allegro\n");
    return 1;
  }
  bool ok;
  if (std::strcmp(argv[1], "datafile") == 0 && argc == 3) {
    ok = write_datafile_sources(argv[2]);
  } else if (std::strcmp(argv[1], "icon") == 0 && argc == 4) {
    ok = write_icon_files(argv[2], argv[3]);
    if (!ok) std::fprintf(stderr, "make_gamegfx: cannot write the icon files\n");
  } else if (std::strcmp(argv[1], "seal") == 0 && argc == 3) {
    ok = seal_datafile(argv[2]);
    if (!ok) std::fprintf(stderr, "make_gamegfx: cannot seal %s\n", argv[2]);
  } else {
    return usage();
  }
  return ok ? 0 : 1;
}
END_OF_MAIN()
