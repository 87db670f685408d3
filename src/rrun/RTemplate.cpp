/*
 * Copies an R text once from start to end, putting a value wherever a placeholder starts and
 * taking the other characters over unchanged.
 */
#include "rrun/RTemplate.h"

#include <stdexcept>

namespace {

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The length of the placeholder that starts at `at`, or 0.
std::size_t placeholderAt(std::string_view text, std::size_t at) {
  // The name has to start with a letter, so R's own ... and ..1 are left alone.
  if (text.compare(at, 2, "..") != 0 || at + 2 >= text.size() || !isNameStart(text[at + 2])) return 0;
  std::size_t end = at + 3;
  while (end < text.size() && isNameChar(text[end])) ++end;
  // For ..ab.. at 0, end stops at 4 and the length is 6; fill takes off the four dots to get the
  // name.
  return text.compare(end, 2, "..") == 0 ? end + 2 - at : 0;
}

bool startsLine(std::string_view text, std::size_t at) { return at == 0 || text[at - 1] == '\n'; }

}  // namespace

std::string RTemplate::fill(std::string_view text, const Values& values) {
  std::string filled;
  filled.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = placeholderAt(text, at);
    if (length == 0) {
      filled += text[at++];
      continue;
    }
    const std::string_view name = text.substr(at + 2, length - 4);
    const auto value = values.find(name);
    if (value == values.end()) throw std::out_of_range("no value for the R placeholder " + std::string(name));
    // At the end of the text no newline follows, so this is false there and an empty value simply
    // adds nothing.
    const bool wholeLine = startsLine(text, at) && text.compare(at + length, 1, "\n") == 0;
    at += length;
    if (wholeLine && value->second.empty()) {
      ++at;
      continue;
    }
    filled += value->second;
  }
  return filled;
}
