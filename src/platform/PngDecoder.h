#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// A picture as 8-bit samples, four per pixel (red, green, blue, alpha; alpha
// not multiplied into the colours), row after row from the top left.
struct RgbaImage {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgba;
};

// Decodes PNG files with the operating system's own decoder: on Windows the
// Windows Imaging Component (windowscodecs), elsewhere libpng. Every kind of
// PNG comes out the same: grey, palette (with its transparent entries),
// 16-bit samples (scaled to 8 bits as they are, without gamma conversion)
// and transparency.
class PngDecoder {
 public:
  // Pictures larger than this many pixels are refused, so that a damaged
  // size in a file's header cannot ask for gigabytes.
  static constexpr std::size_t kMostPixels = std::size_t{1} << 26;

  // The picture the bytes hold, or none when they are not a whole, valid
  // PNG file (a cut-off file, another format, a damaged header or data).
  static std::optional<RgbaImage> decode(const std::vector<unsigned char>& bytes);

  // Whether the bytes begin with the eight bytes every PNG file begins with.
  static bool hasPngSignature(const unsigned char* bytes, std::size_t size);
};
