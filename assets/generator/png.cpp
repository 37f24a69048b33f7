/*
 * Turns RGBA bytes into a complete PNG in memory. Each row is filtered against the raw row above,
 * all filtered rows are compressed as one zlib stream, and the result is wrapped in checksummed
 * chunks after the signature. An empty result means that compression failed.
 */
#include "png.h"

#include <zlib.h>

#include <cstdlib>

namespace {

void put_u32_be(std::vector<unsigned char> &out, uint32_t v) {
  // Most significant byte first, as PNG requires: 256 becomes 0, 0, 1, 0.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// Appends a chunk: length, type, data and the CRC of type and data.
void put_chunk(std::vector<unsigned char> &out, const char type[5], const std::vector<unsigned char> &data) {
  put_u32_be(out, static_cast<uint32_t>(data.size()));
  // The length is already written and stays out of the checksum, which starts at the type.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  put_u32_be(out, static_cast<uint32_t>(crc));
}

// Returns whichever of left, above and upper left is nearest to a + b - c; ties go in that order,
// which decoders rely on. For 10, 20 and 12 the estimate is 18 and the distances are 8, 2 and 6,
// so 20 wins.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The row filtered with each of the five filters; the one whose bytes, read as
// signed, add up to the least is kept (the usual choice: it compresses well).
void put_filtered_row(std::vector<unsigned char> &out, const unsigned char *row, const unsigned char *above,
                      int bytes) {
  constexpr int bpp = 4;
  std::vector<unsigned char> best;
  long best_cost = -1;
  for (int filter = 0; filter <= 4; ++filter) {
    std::vector<unsigned char> line(1 + bytes);
    line[0] = static_cast<unsigned char>(filter);
    long cost = 0;
    for (int i = 0; i < bytes; ++i) {
      // Neighbours are raw bytes, four back for the same channel of the previous pixel; those
      // outside the picture count as 0.
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = above ? above[i] : 0;
      const int c = above && i >= bpp ? above[i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = paeth(a, b, c); break;
      }
      // The difference wraps modulo 256: 3 - 5 is stored as 254 and costs 2.
      const auto v = static_cast<unsigned char>(row[i] - predicted);
      line[1 + i] = v;
      cost += v < 128 ? v : 256 - v;
    }
    // On a tie the lower filter number stays.
    if (best_cost < 0 || cost < best_cost) {
      best_cost = cost;
      best = std::move(line);
    }
  }
  out.insert(out.end(), best.begin(), best.end());
}

}  // namespace

std::vector<unsigned char> encode_png(int width, int height, const std::vector<unsigned char> &rgba) {
  const int row_bytes = width * 4;
  std::vector<unsigned char> filtered;
  filtered.reserve(static_cast<size_t>(height) * (1 + row_bytes));
  for (int y = 0; y < height; ++y) {
    const unsigned char *row = rgba.data() + static_cast<size_t>(y) * row_bytes;
    put_filtered_row(filtered, row, y > 0 ? row - row_bytes : nullptr, row_bytes);
  }
  uLongf packed_size = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, filtered.data(), static_cast<uLong>(filtered.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  // compress2 has replaced the upper bound with the length really used.
  packed.resize(packed_size);

  std::vector<unsigned char> header;
  put_u32_be(header, static_cast<uint32_t>(width));
  put_u32_be(header, static_cast<uint32_t>(height));
  header.push_back(8);  // bits per channel
  header.push_back(6);  // RGBA
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filters
  header.push_back(0);  // not interlaced

  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  put_chunk(out, "IHDR", header);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}
