// The built Windows icon, tessora.ico, and the resource script that names it: the
// five images a desktop picks from (16, 24, 32 and 48 pixels as 32-bit bitmaps with
// an alpha channel and a mask, 256 pixels as a PNG file), each the whole picture of
// the four tiles with its corners rounded off, the smallest the same picture as
// the X11 window's icon; and the PNG icons of a Linux desktop.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "generator/png.h"
#include "window_icon.h"

#ifndef _WIN32
extern "C" void *allegro_icon;  // Allegro's X11 port: the window icon, an XPM picture
#endif

namespace {

using Bytes = std::vector<unsigned char>;

Bytes read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le16(const Bytes &b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t le32(const Bytes &b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
uint32_t be32(const Bytes &b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

struct Entry {
  int width, height, colours, reserved, planes, bits;
  uint32_t bytes, offset;
};

// A decoded image: straight (not premultiplied) R, G, B, A per pixel, top row first.
struct Image {
  int size = 0;    // the width, which is also the height of an icon's image
  int height = 0;
  std::vector<unsigned char> rgba;
  std::map<int, int> filters;  // PNG: rows by filter type
  const unsigned char *at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * size + x) * 4]; }
  int alpha(int x, int y) const { return at(x, y)[3]; }
};

class BuiltIcon : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { file = read_file(TESSORA_ICON_ICO); }

  void SetUp() override {
    ASSERT_GE(file.size(), 6u) << TESSORA_ICON_ICO << " is missing or cut short";
    ASSERT_EQ(le16(file, 0), 0u) << "reserved";
    ASSERT_EQ(le16(file, 2), 1u) << "type: 1 is an icon";
    const size_t count = le16(file, 4);
    ASSERT_GE(file.size(), 6 + 16 * count);
    entries.clear();
    for (size_t i = 0; i < count; ++i) {
      const size_t at = 6 + 16 * i;
      entries.push_back({file[at] ? file[at] : 256, file[at + 1] ? file[at + 1] : 256, file[at + 2], file[at + 3],
                         static_cast<int>(le16(file, at + 4)), static_cast<int>(le16(file, at + 6)),
                         le32(file, at + 8), le32(file, at + 12)});
    }
  }

  Bytes image_bytes(const Entry &e) const {
    return Bytes(file.begin() + e.offset, file.begin() + e.offset + e.bytes);
  }

  static Bytes file;
  std::vector<Entry> entries;
};

Bytes BuiltIcon::file;

bool is_png(const Bytes &b) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return b.size() >= 8 && std::equal(signature, signature + 8, b.begin());
}

// A 32-bit icon bitmap: its header, its colour rows and its mask, checked as it is
// read. The mask bit of a pixel must be set exactly where the alpha channel leaves
// it more transparent than not.
Image decode_bitmap(const Bytes &b, int size) {
  Image image;
  const uint32_t mask_row = (size + 31) / 32 * 4;
  EXPECT_EQ(b.size(), 40 + 4u * size * size + mask_row * size) << "header, colour rows and mask, nothing else";
  if (b.size() != 40 + 4u * size * size + mask_row * size) return image;
  EXPECT_EQ(le32(b, 0), 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(le32(b, 4), static_cast<uint32_t>(size)) << "width";
  EXPECT_EQ(le32(b, 8), static_cast<uint32_t>(2 * size)) << "height: the colour rows and the mask";
  EXPECT_EQ(le16(b, 12), 1u) << "planes";
  EXPECT_EQ(le16(b, 14), 32u) << "bits per pixel";
  EXPECT_EQ(le32(b, 16), 0u) << "uncompressed";
  image.size = image.height = size;
  image.rgba.resize(4u * size * size);
  int mask_mismatches = 0;
  for (int row = 0; row < size; ++row) {
    const int y = size - 1 - row;  // bottom row first
    for (int x = 0; x < size; ++x) {
      const size_t at = 40 + (static_cast<size_t>(row) * size + x) * 4;
      unsigned char *p = &image.rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = b[at + 2];
      p[1] = b[at + 1];
      p[2] = b[at];
      p[3] = b[at + 3];
      const size_t mask_at = 40 + 4u * size * size + row * mask_row + x / 8;
      const bool masked = b[mask_at] & (0x80 >> (x % 8));
      if (masked != (p[3] < 128)) ++mask_mismatches;
    }
  }
  EXPECT_EQ(mask_mismatches, 0) << "pixels whose mask bit disagrees with their alpha";
  return image;
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// A PNG file of 8-bit RGBA, read as a decoder would: every chunk's CRC, IHDR first,
// the IDAT data inflated and unfiltered, IEND last.
Image decode_png(const Bytes &b, int expected_width, int expected_height) {
  Image image;
  if (!is_png(b)) {
    ADD_FAILURE() << "no PNG signature";
    return image;
  }
  std::map<std::string, int> seen;
  Bytes header, packed;
  std::string first, last;
  for (size_t at = 8; at < b.size();) {
    if (at + 12 > b.size()) {
      ADD_FAILURE() << "a chunk cut short at byte " << at;
      return image;
    }
    const uint32_t length = be32(b, at);
    if (at + 12 + length > b.size()) {
      ADD_FAILURE() << "a chunk runs past the end of the image at byte " << at;
      return image;
    }
    const std::string type(b.begin() + at + 4, b.begin() + at + 8);
    const uLong crc = crc32(0L, b.data() + at + 4, length + 4);
    EXPECT_EQ(be32(b, at + 8 + length), crc) << "CRC of chunk " << type;
    const Bytes data(b.begin() + at + 8, b.begin() + at + 8 + length);
    if (type == "IHDR") header = data;
    if (type == "IDAT") packed.insert(packed.end(), data.begin(), data.end());
    if (first.empty()) first = type;
    last = type;
    ++seen[type];
    at += 12 + length;
  }
  EXPECT_EQ(first, "IHDR");
  EXPECT_EQ(last, "IEND");
  EXPECT_EQ(seen["IHDR"], 1);
  EXPECT_GE(seen["IDAT"], 1);
  if (header.size() != 13) {
    ADD_FAILURE() << "IHDR holds " << header.size() << " bytes, not 13";
    return image;
  }
  EXPECT_EQ(be32(header, 0), static_cast<uint32_t>(expected_width)) << "width";
  EXPECT_EQ(be32(header, 4), static_cast<uint32_t>(expected_height)) << "height";
  EXPECT_EQ(header[8], 8) << "bits per channel";
  EXPECT_EQ(header[9], 6) << "colour type: RGBA";
  EXPECT_EQ(header[10], 0) << "compression";
  EXPECT_EQ(header[11], 0) << "filter method";
  EXPECT_EQ(header[12], 0) << "no interlace";
  const int width = static_cast<int>(be32(header, 0)), height = static_cast<int>(be32(header, 4));
  if (width != expected_width || height != expected_height || header[9] != 6 || header[12] != 0) return image;

  const size_t row_bytes = 4u * width;
  uLongf raw_size = (row_bytes + 1) * height;
  Bytes raw(raw_size + 1);  // room for one byte too many, to catch surplus data
  uLongf got = raw.size();
  const int status = uncompress(raw.data(), &got, packed.data(), static_cast<uLong>(packed.size()));
  EXPECT_TRUE(status == Z_OK && got == raw_size) << "zlib status " << status << ", " << got << " bytes inflated, "
                                                 << raw_size << " expected";
  if (status != Z_OK || got != raw_size) return image;

  image.size = width;
  image.height = height;
  image.rgba.resize(row_bytes * height);
  for (int y = 0; y < height; ++y) {
    const unsigned char filter = raw[y * (row_bytes + 1)];
    EXPECT_LE(filter, 4) << "filter of row " << y;
    ++image.filters[filter];
    const unsigned char *in = &raw[y * (row_bytes + 1) + 1];
    unsigned char *out = &image.rgba[y * row_bytes];
    const unsigned char *above = y > 0 ? out - row_bytes : nullptr;
    for (size_t i = 0; i < row_bytes; ++i) {
      const int a = i >= 4 ? out[i - 4] : 0;
      const int up = above ? above[i] : 0;
      const int c = above && i >= 4 ? above[i - 4] : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = up; break;
        case 3: predicted = (a + up) / 2; break;
        case 4: predicted = paeth(a, up, c); break;
      }
      out[i] = static_cast<unsigned char>(in[i] + predicted);
    }
  }
  return image;
}

struct Rgb {
  int r, g, b;
};

int distance(Rgb a, const unsigned char *p) {
  return std::abs(a.r - p[0]) + std::abs(a.g - p[1]) + std::abs(a.b - p[2]);
}

// The face colours of the tiles, in reading order: blue, red / amber, green.
const Rgb tile_colours[4] = {{52, 116, 218}, {214, 56, 60}, {238, 184, 36}, {64, 170, 82}};

// Checks an image for the design: transparent corners, opaque tiles whose faces
// have their colours, the square filling the whole size.
void expect_the_design(const Image &image) {
  const int s = image.size;
  ASSERT_GT(s, 0);
  for (int corner = 0; corner < 4; ++corner) {
    const int x = corner % 2 ? s - 1 : 0, y = corner / 2 ? s - 1 : 0;
    EXPECT_EQ(image.alpha(x, y), 0) << "corner pixel (" << x << ", " << y << ")";
  }
  for (int i = 0; i < 4; ++i) {
    // Each edge's middle, just beside the middle of the icon: the square reaches it.
    const int edge[4][2] = {{s / 2 - 1, 0}, {0, s / 2 - 1}, {s / 2, s - 1}, {s - 1, s / 2}};
    EXPECT_EQ(image.alpha(edge[i][0], edge[i][1]), 255) << "edge pixel (" << edge[i][0] << ", " << edge[i][1] << ")";
  }
  for (int tile = 0; tile < 4; ++tile) {
    const int x = (tile % 2) * s / 2 + s / 4, y = (tile / 2) * s / 2 + s / 4;
    const unsigned char *p = image.at(x, y);
    EXPECT_EQ(p[3], 255) << "middle of tile " << tile;
    int nearest = 0;
    for (int k = 1; k < 4; ++k) {
      if (distance(tile_colours[k], p) < distance(tile_colours[nearest], p)) nearest = k;
    }
    EXPECT_EQ(nearest, tile) << "tile " << tile << " at (" << x << ", " << y << ") is " << int(p[0]) << ", "
                             << int(p[1]) << ", " << int(p[2]);
    EXPECT_LT(distance(tile_colours[tile], p), 90) << "tile " << tile << " strays from its colour";
  }
  int transparent = 0, opaque = 0, between = 0;
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      const int a = image.alpha(x, y);
      (a == 0 ? transparent : a == 255 ? opaque : between)++;
    }
  }
  EXPECT_GT(opaque, s * s * 9 / 10) << "the square covers most of the image";
  EXPECT_GE(transparent, 4);
  // Beyond the pixel art of 16 pixels the rounded corners are smoothed.
  if (s > 16) {
    EXPECT_GE(between, 8) << "pixels partly transparent along the rounded corners";
  }
}

TEST_F(BuiltIcon, DirectoryListsTheFiveSizesIn32Bits) {
  const int sizes[] = {16, 24, 32, 48, 256};
  ASSERT_EQ(entries.size(), std::size(sizes));
  uint32_t next = 6 + 16 * static_cast<uint32_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry &e = entries[i];
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(e.width, sizes[i]);
    EXPECT_EQ(e.height, sizes[i]);
    EXPECT_EQ(e.colours, 0) << "no palette";
    EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.bits, 32);
    EXPECT_EQ(e.offset, next) << "images follow the directory and each other";
    next = e.offset + e.bytes;
  }
  EXPECT_EQ(next, file.size()) << "the last image ends the file";
}

TEST_F(BuiltIcon, EachImageIsTheWholeDesignInItsFormat) {
  ASSERT_EQ(entries.size(), 5u);
  for (const Entry &e : entries) {
    SCOPED_TRACE(std::to_string(e.width) + " pixels");
    ASSERT_LE(static_cast<size_t>(e.offset) + e.bytes, file.size());
    const Bytes bytes = image_bytes(e);
    // Windows reads a PNG file for the 256-pixel image and a bitmap for the others.
    EXPECT_EQ(is_png(bytes), e.width == 256);
    const Image image = e.width == 256 ? decode_png(bytes, e.width, e.height) : decode_bitmap(bytes, e.width);
    ASSERT_EQ(image.size, e.width);
    expect_the_design(image);
  }
}

// The PNG icons a desktop and a software centre show: each of its size in
// 8-bit RGBA, the whole design drawn at that size (the 256-pixel one is the
// Windows icon's largest image).
TEST(DesktopIcons, EachPngIsTheWholeDesignAtItsSize) {
  for (int size : {64, 128, 256}) {
    const std::string path = std::string(TESSORA_ICON_DIR) + "/tessora-" + std::to_string(size) + ".png";
    SCOPED_TRACE(path);
    const Bytes bytes = read_file(path);
    ASSERT_FALSE(bytes.empty()) << "missing or empty";
    const Image image = decode_png(bytes, size, size);
    ASSERT_EQ(image.size, size);
    expect_the_design(image);
  }
}

#ifndef _WIN32
// The 16-pixel image is the picture the X11 window gets: the same colours where
// the XPM has one, transparent where it has None.
TEST_F(BuiltIcon, SmallestImageIsTheWindowIcon) {
  ASSERT_FALSE(entries.empty());
  const Image image = decode_bitmap(image_bytes(entries[0]), entries[0].width);
  ASSERT_EQ(image.size, 16);
  set_window_icon();
  const char *const *xpm = static_cast<const char *const *>(allegro_icon);
  ASSERT_NE(xpm, nullptr);
  int w = 0, h = 0, colours = 0, chars = 0;
  std::istringstream(xpm[0]) >> w >> h >> colours >> chars;
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 16);
  std::map<std::string, std::string> colour_of;
  for (int i = 0; i < colours; ++i) {
    const std::string line = xpm[1 + i];
    colour_of[line.substr(0, chars)] = line.substr(line.rfind(' ') + 1);
  }
  for (int y = 0; y < 16; ++y) {
    const std::string row = xpm[1 + colours + y];
    for (int x = 0; x < 16; ++x) {
      const std::string colour = colour_of[row.substr(x * chars, chars)];
      const unsigned char *p = image.at(x, y);
      char expected[8];
      std::snprintf(expected, sizeof expected, "#%02X%02X%02X", p[0], p[1], p[2]);
      if (colour == "None") {
        EXPECT_EQ(p[3], 0) << "(" << x << ", " << y << ")";
      } else {
        EXPECT_EQ(p[3], 255) << "(" << x << ", " << y << ")";
        EXPECT_EQ(colour, expected) << "(" << x << ", " << y << ")";
      }
    }
  }
}

// _NET_WM_ICON: the images at 16, 32, 48 and 64 pixels, one after another, each its
// width, its height and its pixels as 0xAARRGGBB. Each is the whole design, and the
// same picture as the .ico's image of its size.
TEST_F(BuiltIcon, NetWmIconHoldsTheDesignAtFourSizes) {
  const int sizes[] = {16, 32, 48, 64};
  std::map<int, Image> ico_images;
  for (const Entry &e : entries) {
    if (e.width != 256) ico_images[e.width] = decode_bitmap(image_bytes(e), e.width);
  }
  int at = 0;
  for (int size : sizes) {
    SCOPED_TRACE(std::to_string(size) + " pixels");
    ASSERT_LE(at + 2, window_icon_argb_count);
    ASSERT_EQ(window_icon_argb[at], static_cast<unsigned>(size)) << "width";
    ASSERT_EQ(window_icon_argb[at + 1], static_cast<unsigned>(size)) << "height";
    at += 2;
    ASSERT_LE(at + size * size, window_icon_argb_count);
    Image image;
    image.size = image.height = size;
    for (int i = 0; i < size * size; ++i) {
      const unsigned argb = window_icon_argb[at + i];
      for (int shift : {16, 8, 0, 24}) image.rgba.push_back(static_cast<unsigned char>(argb >> shift));
    }
    at += size * size;
    expect_the_design(image);
    if (ico_images.count(size)) {
      EXPECT_TRUE(image.rgba == ico_images[size].rgba) << "differs from the .ico's image";
    }
  }
  EXPECT_EQ(at, window_icon_argb_count) << "nothing after the 64-pixel image";
  EXPECT_EQ(ico_images.count(16) + ico_images.count(32) + ico_images.count(48), 3u);
}
#endif

// The generator's PNG encoder: pictures of every kind come back from the file
// exactly, through every one of the five row filters.
TEST(PngEncoder, PicturesComeBackExactly) {
  struct Case {
    const char *name;
    int width, height;
    unsigned char (*value)(int x, int y, int channel);
  };
  const Case cases[] = {
      {"one pixel", 1, 1, [](int, int, int c) { return static_cast<unsigned char>(40 * c + 7); }},
      {"flat", 7, 3, [](int, int, int c) { return static_cast<unsigned char>(c == 3 ? 255 : 90); }},
      {"rows of one colour", 33, 9, [](int, int y, int c) { return static_cast<unsigned char>(y * 29 + c); }},
      {"columns of one colour", 9, 33, [](int x, int, int c) { return static_cast<unsigned char>(x * 29 + c); }},
      {"diagonal gradient", 40, 24, [](int x, int y, int c) { return static_cast<unsigned char>(3 * x + 5 * y + c); }},
      {"smooth curve", 64, 64,
       [](int x, int y, int c) { return static_cast<unsigned char>((x * x + y * y) / 30 + 50 * c); }},
      {"noise", 31, 17, [](int x, int y, int c) {
         uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                      static_cast<uint32_t>(c) * 83492791u;
         h ^= h >> 13;
         h *= 0x5bd1e995u;
         return static_cast<unsigned char>(h >> 24);
       }},
  };
  std::map<int, int> filters;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> rgba;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        for (int channel = 0; channel < 4; ++channel) rgba.push_back(c.value(x, y, channel));
      }
    }
    const Image image = decode_png(encode_png(c.width, c.height, rgba), c.width, c.height);
    EXPECT_TRUE(image.rgba == rgba) << "the decoded picture differs";
    for (const auto &[filter, rows] : image.filters) filters[filter] += rows;
  }
  for (int filter = 0; filter <= 4; ++filter) EXPECT_GT(filters[filter], 0) << "rows with filter " << filter;
}

// Allegro's Windows port gives its window the icon resource "allegro_icon";
// resource names ignore case.
TEST(IconResource, ScriptNamesTheIconAllegroIcon) {
  std::ifstream in(TESSORA_ICON_RC);
  ASSERT_TRUE(in) << "cannot read " << TESSORA_ICON_RC;
  const std::string rc = TESSORA_ICON_RC, ico = TESSORA_ICON_ICO;
  const std::string ico_dir = ico.substr(0, ico.rfind('/')), rc_dir = rc.substr(0, rc.rfind('/'));
  const std::string ico_name = ico.substr(ico.rfind('/') + 1);
  int icons = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, type, file;
    if (!(words >> name >> type >> file)) continue;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    if (type != "ICON") continue;
    ++icons;
    EXPECT_EQ(name, "ALLEGRO_ICON");
    EXPECT_EQ(file, "\"" + ico_name + "\"") << "the icon file, found beside the script";
  }
  EXPECT_EQ(icons, 1) << "icon resources in " << rc;
  EXPECT_EQ(ico_dir, rc_dir);
}

}  // namespace
