#pragma once
// PNG files as Pelvox meets them, made by the real programs in a test's
// folder: R's png() (the Results window's plots), opaque and with
// transparency, and ImageMagick's convert, a palette PNG and one with 16-bit
// samples; with the size and some pixels each must decode to.

#include <array>
#include <string>
#include <vector>

#include "data/RName.h"
#include "platform/Platform.h"
#include "rrun/RRunTest.h"

namespace PngSamples {

// A pixel's place and its red, green, blue and alpha. The colour of a pixel
// whose alpha is 0 does not count.
struct Pixel {
  unsigned x, y;
  std::array<unsigned char, 4> rgba;
};

struct Sample {
  const char* name;  // also the file's name without ".png"
  unsigned width, height;
  std::vector<Pixel> pixels;
};

// R draws the top left quarter in one colour on the background and a strip
// of 400 colours (more than a palette holds) along the bottom half, which R
// therefore writes with every pixel's colour; convert writes the palette
// (two colours and a transparent one) and 16-bit samples (values that 8 bits
// hold exactly), colours with alpha as convert writes them, with gamma
// information, and grey without it, as some programs write them.
inline const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = {
      {"r-opaque",
       400,
       30,
       {{50, 5, {0x20, 0x40, 0xC0, 255}},
        {350, 5, {255, 255, 255, 255}},
        {0, 25, {0, 128, 64, 255}},
        {200, 25, {128, 128, 64, 255}},
        {399, 25, {255, 128, 64, 255}}}},
      {"r-transparent",
       400,
       30,
       {{50, 5, {255, 0, 0, 128}},
        {350, 5, {0, 0, 0, 0}},
        {0, 25, {0, 128, 64, 255}},
        {399, 25, {255, 128, 64, 255}}}},
      {"magick-palette",
       6,
       2,
       {{0, 0, {0x10, 0x20, 0x30, 255}}, {3, 1, {0xC0, 0x80, 0x40, 255}}, {5, 0, {0, 0, 0, 0}}}},
      {"magick-16-bit", 4, 2, {{1, 1, {0x12, 0x56, 0x9A, 255}}, {2, 0, {0xDC, 0x00, 0xB4, 0x80}}}},
      {"magick-16-bit-grey", 4, 2, {{0, 1, {0x40, 0x40, 0x40, 255}}, {3, 0, {0xC0, 0xC0, 0xC0, 255}}}},
  };
  return all;
}

// A pixel as the tests compare it: red, green, blue and alpha as numbers,
// the colour left out (as 0) where alpha is 0.
inline std::array<int, 4> comparable(const unsigned char* rgba) {
  if (rgba[3] == 0) return {0, 0, 0, 0};
  return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

inline std::string path(const std::string& folder, const Sample& sample) {
  return Platform::joinPath(folder, std::string(sample.name) + ".png");
}

// Makes every sample's file in the folder with the real R and convert.
// The Linux R of the Windows tests gets the folder as a Windows path that
// it reaches through links, which convert would not follow: R gives it the
// folder's real path.
inline void make(const std::string& folder) {
  const std::string code = R"r(
folder <- normalizePath(")r" +
                           RName::escapeString(Platform::pathForR(folder)) +
                           R"r(")
plotQuarter <- function(name, bg, fill) {
  png(file.path(folder, paste0(name, ".png")), width = 400, height = 30, type = "cairo", bg = bg)
  par(mar = c(0, 0, 0, 0))
  plot.new()
  plot.window(c(0, 1), c(0, 1), xaxs = "i", yaxs = "i")
  rect(0, 0.5, 0.5, 1, col = fill, border = NA)
  strip <- matrix(rgb(seq(0, 1, length.out = 400), 0.5, 0.25), nrow = 1)
  rasterImage(strip, 0, 0, 1, 0.5, interpolate = FALSE)
  invisible(dev.off())
}
plotQuarter("r-opaque", "white", "#2040C0")
plotQuarter("r-transparent", "transparent", "#FF000080")
convert <- function(..., to) {
  status <- system2("convert", c(..., to))
  if (status != 0) stop("convert ended with status ", status)
}
convert("-size", "2x2", "xc:#102030", "xc:#C08040", "xc:none", "+append",
        to = paste0("PNG8:", file.path(folder, "magick-palette.png")))
convert("-size", "2x2", "xc:#121256569A9AFFFF", "xc:#DCDC0000B4B48080", "+append",
        to = paste0("PNG64:", file.path(folder, "magick-16-bit.png")))
convert("-size", "2x2", "xc:#404040404040", "xc:#C0C0C0C0C0C0", "+append", "-colorspace", "Gray",
        "-depth", "16", "-define", "png:color-type=0", "-define", "png:bit-depth=16",
        "-define", "png:exclude-chunk=gAMA,cHRM,sRGB,bKGD,date,tIME,tEXt,zTXt,iTXt,vpAg,caNv",
        to = file.path(folder, "magick-16-bit-grey.png"))
cat("made\n")
)r";
  EXPECT_EQ(RRunTest::rPrints(code, folder, "samples"), "made\n");
}

}  // namespace PngSamples
