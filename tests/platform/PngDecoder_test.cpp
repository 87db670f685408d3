// The system's PNG decoder (libpng here, Windows' imaging component in the
// Windows tests) on the PNG files R and ImageMagick write: every kind to its
// size and pixels; damaged files and other files to no picture.
#include "platform/PngDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PngSamples.h"
#include "support/TestFiles.h"

namespace {

// Chars convert modulo 256, so the signature's 0x89 becomes 137 whether char is signed or not.
std::vector<unsigned char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<unsigned char> fileBytes(const std::string& path) { return bytesOf(TestFiles::readFile(path)); }

// PNG's chunk checksum (CRC-32 of ISO 3309), bit by bit.
std::uint32_t chunkCrc(const unsigned char* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    // The low bit picks the mask: 0u - 1u has all bits set and lets the polynomial through, 0u -
    // 0u is zero and leaves just the shift.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void putBigEndian(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  // The highest byte goes first: 60000 is 0x0000EA60 and is stored as 00 00 EA 60.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// The file with its header (IHDR, the first chunk) claiming another size,
// its checksum made to fit, so that only the size is wrong.
std::vector<unsigned char> withClaimedSize(std::vector<unsigned char> png, std::uint32_t width,
                                           std::uint32_t height) {
  // Eight signature bytes and a four-byte length put the type at 12. Type and 13 data bytes make
  // the 17 that the checksum covers, so it stands at 12 + 17 = 29. The input must hold at least 33
  // bytes.
  constexpr std::size_t kType = 12, kWidth = 16, kHeight = 20, kCrc = 29, kTypeAndData = 17;
  putBigEndian(png, kWidth, width);
  putBigEndian(png, kHeight, height);
  // Comes after both sizes are written, since the checksum covers them.
  putBigEndian(png, kCrc, chunkCrc(&png[kType], kTypeAndData));
  return png;
}

class PngDecoderTest : public testing::Test {
 protected:
  // Making the samples runs R and convert, so it is done once and the tests share the folder,
  // which they only read.
  static void SetUpTestSuite() {
    s_Folder = TestFiles::makeTempDir();
    PngSamples::make(s_Folder);
  }
  static void TearDownTestSuite() { TestFiles::removeAll(s_Folder); }

  static std::vector<unsigned char> sampleBytes(const PngSamples::Sample& sample) {
    return fileBytes(PngSamples::path(s_Folder, sample));
  }
  // Relies on the opaque sample standing first in the list.
  static const PngSamples::Sample& opaque() { return PngSamples::samples().front(); }

  static inline std::string s_Folder;
};

TEST_F(PngDecoderTest, EveryKindOfPngDecodesToItsSizeAndPixels) {
  for (const PngSamples::Sample& sample : PngSamples::samples()) {
    SCOPED_TRACE(sample.name);
    const std::optional<RgbaImage> image = PngDecoder::decode(sampleBytes(sample));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, sample.width);
    EXPECT_EQ(image->height, sample.height);
    // Stops the test on a wrong size, as the pixel lookups below index into this buffer.
    ASSERT_EQ(image->rgba.size(), std::size_t{sample.width} * sample.height * 4);
    for (const PngSamples::Pixel& pixel : sample.pixels) {
      // Rows follow each other without padding, four bytes a pixel: pixel 350,5 of a picture 400
      // wide starts at (5 * 400 + 350) * 4 = 9400.
      const unsigned char* got = &image->rgba[(std::size_t{pixel.y} * sample.width + pixel.x) * 4];
      SCOPED_TRACE("pixel " + std::to_string(pixel.x) + "," + std::to_string(pixel.y));
      EXPECT_EQ(PngSamples::comparable(got), PngSamples::comparable(pixel.rgba.data()));
    }
  }
}

TEST_F(PngDecoderTest, DamagedPngGivesNoPicture) {
  const std::vector<unsigned char> whole = sampleBytes(opaque());
  // The undamaged bytes must decode, or the refusals below would prove nothing about the damage.
  ASSERT_TRUE(PngDecoder::decode(whole));
  struct Damage {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  // 33 bytes are the signature (8) and the whole header chunk (4 + 4 + 13 + 4). The claimed 60000
  // x 60000 would need 14,400,000,000 bytes as RGBA, more than 32 bits can count.
  const std::vector<Damage> damages = {
      {"cut off in the middle", {whole.begin(), whole.begin() + whole.size() / 2}},
      {"cut off after the header", {whole.begin(), whole.begin() + 33}},
      {"cut off in the signature", {whole.begin(), whole.begin() + 5}},
      {"a header that claims 60000 x 60000 pixels", withClaimedSize(whole, 60000, 60000)},
      {"a header that claims no pixels", withClaimedSize(whole, 0, 30)},
  };
  for (const Damage& damage : damages) EXPECT_FALSE(PngDecoder::decode(damage.bytes)) << damage.what;
}

TEST(PngDecoderInputTest, FilesThatAreNoPngGiveNoPicture) {
  // The last entry has the right eight signature bytes, so a check of the signature alone would
  // not turn it away.
  const std::vector<std::string> others = {
      "",
      "Participant;Cond;RT\n\"p1\";\"a\";512,3\n",
      "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n",
      std::string("\x89PNG\r\n\x1a\n", 8) + "the signature and then text",
  };
  for (const std::string& other : others) EXPECT_FALSE(PngDecoder::decode(bytesOf(other))) << other;
}

}  // namespace
