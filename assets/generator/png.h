// PNG encoding of 8-bit RGBA pictures, for the large image of the Windows icon.
#pragma once

#include <cstdint>
#include <vector>

// The PNG file of a width x height picture given as rows of R, G, B, A bytes, top
// row first: signature, IHDR, one IDAT and IEND, nothing that varies from run to
// run. Empty when zlib fails.
std::vector<unsigned char> encode_png(int width, int height, const std::vector<unsigned char> &rgba);
