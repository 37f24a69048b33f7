#include "icon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

#include "colour.h"
#include "pictures.h"
#include "png.h"

namespace {

// A pixel of the icon; alpha 0 where the desktop shows through.
struct Pixel {
  unsigned char r = 0, g = 0, b = 0, a = 0;
  bool opaque() const { return a >= 128; }
  uint32_t key() const { return opaque() ? (r << 16 | g << 8 | b) : 0xff000000u; }
};

// A square picture, top row first.
struct Picture {
  int size = 0;
  std::vector<Pixel> pixels;
  const Pixel &at(int x, int y) const { return pixels[y * size + x]; }
};

// The sizes of the Windows icon's images; the largest is stored as PNG.
constexpr int ico_sizes[] = {16, 24, 32, 48, 256};

// Whether (x, y) lies inside a square of the given side whose corners are rounded
// off with the radius.
bool inside_rounded_square(float x, float y, float side, float radius) {
  const float cx = std::clamp(x, radius, side - radius);
  const float cy = std::clamp(y, radius, side - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Four bevelled tiles of the piece colours in a square, its outer corners
// rounded off, at size x size pixels. The bevel, the dark rim that parts the
// tiles and the corners keep their share of the size. At 16 pixels it is pixel
// art (only the four corner pixels are cut off); larger sizes are drawn four
// times as large and averaged, so that the mitres and the corners are smooth
// and the alpha channel follows the rounding.
Picture draw_icon(int size) {
  const int sub = size >= 24 ? 4 : 1;  // samples a side of each pixel
  const int half = size / 2;
  const int bevel = std::max(2, static_cast<int>(std::lround(half * 0.18f))) * sub;
  const int rim = std::max(1, static_cast<int>(std::lround(half / 16.0f))) * sub;
  const float radius = size / 8.0f * sub;
  const int side = size * sub;
  const int tile_side = half * sub;

  BITMAP *bmp = create_bitmap_ex(24, side, side);
  const int colour_of_tile[4] = {3, 0, 1, 2};  // blue, red / amber, green
  for (int tile = 0; tile < 4; ++tile) {
    const Rgb c = block_colour(colour_of_tile[tile]);
    const int x0 = (tile % 2) * tile_side;
    const int y0 = (tile / 2) * tile_side;
    paint_bevelled_square(bmp, x0, y0, tile_side, bevel, c);
    for (int r = 1; r <= rim; ++r) {
      for (int i = 0; i < tile_side; ++i) put(bmp, x0 + i, y0 + tile_side - r, darker(c, 0.65f));
    }
    for (int r = 1; r <= rim; ++r) {
      for (int i = 0; i < tile_side; ++i) put(bmp, x0 + tile_side - r, y0 + i, darker(c, 0.6f));
    }
  }

  Picture picture{size, std::vector<Pixel>(size * size)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = y * sub; sy < (y + 1) * sub; ++sy) {
        for (int sx = x * sub; sx < (x + 1) * sub; ++sx) {
          if (!inside_rounded_square(sx + 0.5f, sy + 0.5f, side, radius)) continue;
          const Rgb c = get(bmp, sx, sy);
          r += c.r;
          g += c.g;
          b += c.b;
          ++covered;
        }
      }
      if (covered == 0) continue;
      Pixel &p = picture.pixels[y * size + x];
      p.r = static_cast<unsigned char>(std::lround(r / covered));
      p.g = static_cast<unsigned char>(std::lround(g / covered));
      p.b = static_cast<unsigned char>(std::lround(b / covered));
      p.a = static_cast<unsigned char>(std::lround(255.0f * covered / (sub * sub)));
    }
  }
  destroy_bitmap(bmp);
  return picture;
}

// The colours of the picture in the order they first appear; transparency is
// one of them.
std::vector<Pixel> palette_of(const Picture &picture, std::map<uint32_t, int> &index) {
  std::vector<Pixel> palette;
  for (const Pixel &p : picture.pixels) {
    if (index.emplace(p.key(), static_cast<int>(palette.size())).second) palette.push_back(p);
  }
  return palette;
}

// The lines of an XPM picture, enlarged `scale` times, without quotes: one
// character a pixel while the colours allow it, two otherwise.
std::vector<std::string> xpm_lines(const Picture &picture, int scale) {
  static const std::string symbols = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::map<uint32_t, int> index;
  const std::vector<Pixel> palette = palette_of(picture, index);
  const int chars = palette.size() <= symbols.size() ? 1 : 2;
  auto symbol = [&](int i) {
    return chars == 1 ? symbols.substr(i, 1) : symbols.substr(i / symbols.size(), 1) + symbols[i % symbols.size()];
  };
  const int size = picture.size * scale;
  std::vector<std::string> lines;
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %zu %d", size, size, palette.size(), chars);
  lines.push_back(text);
  for (size_t i = 0; i < palette.size(); ++i) {
    const Pixel &p = palette[i];
    if (p.opaque()) {
      std::snprintf(text, sizeof text, " c #%02X%02X%02X", p.r, p.g, p.b);
    } else {
      std::snprintf(text, sizeof text, " c None");
    }
    lines.push_back(symbol(static_cast<int>(i)) + text);
  }
  for (int y = 0; y < size; ++y) {
    std::string row;
    for (int x = 0; x < size; ++x) row += symbol(index[picture.at(x / scale, y / scale).key()]);
    lines.push_back(row);
  }
  return lines;
}

bool write_xpm(const std::string &path, const char *name, const std::vector<std::string> &lines) {
  std::ofstream out(path);
  out << "/* XPM */\nstatic const char *" << name << "[] = {\n";
  for (size_t i = 0; i < lines.size(); ++i) out << "\"" << lines[i] << "\"" << (i + 1 < lines.size() ? ",\n" : "\n");
  out << "};\n";
  return static_cast<bool>(out);
}

// The sizes of the X11 window's _NET_WM_ICON images.
constexpr int net_wm_icon_sizes[] = {16, 32, 48, 64};

bool write_icon_source(const std::string &path, const std::vector<std::string> &lines,
                       const std::vector<Picture> &net_pictures) {
  std::ofstream out(path);
  out << "// Generated by make_gamegfx: the window icon, a 16x16 XPM picture, and the\n"
         "// images of the _NET_WM_ICON property.\n"
         "#include \"window_icon.h\"\n\n"
         "#ifdef _WIN32\n\n"
         "// On Windows the icon is the ALLEGRO_ICON resource of the program.\n"
         "void set_window_icon() {}\n\n"
         "#else\n\n"
         "// Allegro's X11 port gives this XPM picture to its window; the library defines\n"
         "// the variable but does not declare it in its public headers.\n"
         "extern \"C\" void *allegro_icon;\n\n"
         "namespace {\n\n"
         "const char *tessora_xpm[] = {\n";
  for (const std::string &line : lines) out << "    \"" << line << "\",\n";
  out << "};\n\n"
         "}  // namespace\n\n"
         "void set_window_icon() { allegro_icon = tessora_xpm; }\n\n"
         "const unsigned int window_icon_argb[] = {\n";
  size_t count = 0;
  for (const Picture &picture : net_pictures) {
    out << "    " << picture.size << ", " << picture.size << ",\n";
    count += 2;
    char text[16];
    for (int y = 0; y < picture.size; ++y) {
      out << "   ";
      for (int x = 0; x < picture.size; ++x) {
        const Pixel &p = picture.at(x, y);
        std::snprintf(text, sizeof text, " 0x%02X%02X%02X%02Xu,", p.a, p.r, p.g, p.b);
        out << text;
      }
      out << "\n";
      count += static_cast<size_t>(picture.size);
    }
  }
  out << "};\n\n"
         "const int window_icon_argb_count = " << count << ";\n\n"
         "#endif\n";
  return static_cast<bool>(out);
}

void put_u16(std::vector<unsigned char> &out, unsigned v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void put_u32(std::vector<unsigned char> &out, uint32_t v) {
  put_u16(out, v & 0xffff);
  put_u16(out, v >> 16);
}

bool write_file(const std::string &path, const std::vector<unsigned char> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// A device-independent bitmap of an icon image in 32 bits with alpha: the
// header gives double the height, for the colour rows (blue, green, red, alpha)
// and then the one-bit mask that older Windows draws with (set where the desktop
// shows through), both from the bottom row up.
std::vector<unsigned char> icon_bitmap(const Picture &picture) {
  const int size = picture.size;
  const int mask_row_bytes = (size + 31) / 32 * 4;
  std::vector<unsigned char> out;
  put_u32(out, 40);  // BITMAPINFOHEADER
  put_u32(out, size);
  put_u32(out, size * 2);
  put_u16(out, 1);   // planes
  put_u16(out, 32);  // bits per pixel
  put_u32(out, 0);   // no compression
  put_u32(out, size * size * 4 + size * mask_row_bytes);
  put_u32(out, 0);
  put_u32(out, 0);
  put_u32(out, 0);
  put_u32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Pixel &p = picture.at(x, y);
      out.insert(out.end(), {p.b, p.g, p.r, p.a});
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<unsigned char> row(mask_row_bytes, 0);
    for (int x = 0; x < size; ++x) {
      if (!picture.at(x, y).opaque()) row[x / 8] |= 0x80 >> (x % 8);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// A picture as a PNG file: the 256-pixel image of the Windows icon, and the
// icons of a desktop.
std::vector<unsigned char> icon_png(const Picture &picture) {
  std::vector<unsigned char> rgba;
  rgba.reserve(picture.pixels.size() * 4);
  for (const Pixel &p : picture.pixels) rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
  return encode_png(picture.size, picture.size, rgba);
}

// A Windows icon file: the directory with one entry per image, then the images.
bool write_ico(const std::string &path, const std::vector<Picture> &pictures) {
  std::vector<std::vector<unsigned char>> images;
  for (const Picture &picture : pictures) {
    images.push_back(picture.size >= 256 ? icon_png(picture) : icon_bitmap(picture));
    if (images.back().empty()) return false;
  }
  std::vector<unsigned char> out;
  put_u16(out, 0);  // reserved
  put_u16(out, 1);  // an icon
  put_u16(out, static_cast<unsigned>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const int size = pictures[i].size;
    out.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size));  // 0 stands for 256
    out.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size));
    out.push_back(0);  // no palette
    out.push_back(0);
    put_u16(out, 1);   // planes
    put_u16(out, 32);  // bits per pixel
    put_u32(out, static_cast<uint32_t>(images[i].size()));
    put_u32(out, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const std::vector<unsigned char> &image : images) out.insert(out.end(), image.begin(), image.end());
  return write_file(path, out);
}

bool write_rc(const std::string &path) {
  std::ofstream out(path);
  // Allegro's Windows port loads the icon resource named "allegro_icon";
  // resource names ignore case.
  out << "ALLEGRO_ICON ICON \"tessora.ico\"\n";
  return static_cast<bool>(out);
}

}  // namespace

bool write_icon_files(const std::string &dir, const std::string &icon_dir) {
  const Picture picture = draw_icon(window_icon_size);
  std::vector<Picture> ico_pictures;
  for (int size : ico_sizes) ico_pictures.push_back(draw_icon(size));
  const std::vector<std::string> lines = xpm_lines(picture, 1);
  std::vector<Picture> net_pictures;
  for (int size : net_wm_icon_sizes) net_pictures.push_back(draw_icon(size));
  bool ok = write_icon_source(dir + "/window_icon.cpp", lines, net_pictures) && write_ico(dir + "/tessora.ico", ico_pictures) &&
            write_rc(dir + "/tessora.rc");
  for (int size : {16, 32, 48}) {
    const std::string name = "tessora_" + std::to_string(size) + "_xpm";
    ok = ok && write_xpm(icon_dir + "/tessora-" + std::to_string(size) + ".xpm", name.c_str(),
                         xpm_lines(picture, size / window_icon_size));
  }
  for (int size : {64, 128, 256}) {
    const std::vector<unsigned char> png = icon_png(draw_icon(size));
    ok = ok && !png.empty() && write_file(icon_dir + "/tessora-" + std::to_string(size) + ".png", png);
  }
  return ok;
}
