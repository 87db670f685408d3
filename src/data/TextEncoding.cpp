/*
 * Checks whether a byte string is well-formed UTF-8 and turns Windows-1252 bytes into UTF-8. The
 * check hops from lead byte to lead byte, while the conversion maps each byte to one code point
 * and encodes that. The conversion does not ask whether its input is UTF-8 already: such text
 * would be encoded a second time, so a caller has to decide first.
 */
#include "data/TextEncoding.h"

#include <array>

namespace TextEncoding {

const std::string kUtf8Bom = "\xEF\xBB\xBF";

namespace {

// Length of the sequence a lead byte opens, 0 when it cannot open one.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only open overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
bool secondByteAllowed(unsigned char lead, unsigned char second) {
  // Smallest and largest cases: E0 9F BF would spell 0x7FF, which fits two bytes, and ED A0 80
  // would spell the surrogate 0xD800.
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

// Code points of bytes 0x80..0x9F in Windows-1252; 0 where it has none (then
// the Latin-1 control character is kept).
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Three bytes are enough for every caller value, as the table stays below 0x10000: 0x20AC
    // becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool isValidUtf8(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = sequenceLength(lead);
    // A sequence cut off by the end of the text fails here, before the loop below reads its bytes.
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if (!isContinuation(static_cast<unsigned char>(bytes[i + k]))) return false;
    if (length > 1 && !secondByteAllowed(lead, static_cast<unsigned char>(bytes[i + 1]))) return false;
    i += length;
  }
  return true;
}

std::string windows1252ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Taken from the unsigned byte, since a plain char may be negative.
    char32_t cp = byte;
    if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0) cp = kHighControls[byte - 0x80];
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace TextEncoding
