/*
 * Chooses Alt letters by inserting "&" into labels, with the caller's `taken` string as the only
 * memory. Passing the same string for each label of a window makes new choices avoid earlier ones,
 * so labels marked first get the better letters.
 */
#include "app/Mnemonic.h"

#include <cctype>
#include <optional>
#include <vector>

namespace {

// Letters and digits: a digit picks one of several labels that differ in a number.
bool isMarkable(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Where the label's words start and end ([start, end)).
std::vector<std::pair<std::size_t, std::size_t>> words(const std::string& label) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  std::size_t at = 0;
  while (at < label.size()) {
    if (label[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = label.find(' ', at);
    found.emplace_back(at, end == std::string::npos ? label.size() : end);
    at = found.back().second;
  }
  return found;
}

std::optional<std::size_t> freeLetter(const std::string& label, const std::string& taken) {
  const auto isFree = [&](std::size_t at) {
    return isMarkable(label[at]) && taken.find(lower(label[at])) == std::string::npos;
  };
  const auto spans = words(label);
  for (const auto& [start, end] : spans)
    if (isFree(start)) return start;
  // Word starts were tried above, so this begins one character in: "Save" with "s" taken becomes
  // "S&ave".
  for (auto span = spans.rbegin(); span != spans.rend(); ++span)
    for (std::size_t at = span->first + 1; at < span->second; ++at)
      if (isFree(at)) return at;
  return std::nullopt;
}

}  // namespace

namespace Mnemonic {

std::string mark(const std::string& label, std::string& taken) {
  const std::size_t marker = label.find('&');
  if (marker != std::string::npos && marker + 1 < label.size()) {
    // A preset letter is kept even if it is already in `taken`; the test only avoids storing it
    // twice.
    if (taken.find(lower(label[marker + 1])) == std::string::npos) taken += lower(label[marker + 1]);
    return label;
  }
  const std::optional<std::size_t> letter = freeLetter(label, taken);
  if (!letter) return label;
  // For "Model A" with "m" taken, the "A" is chosen: the result is "Model &A" and `taken` becomes
  // "ma".
  taken += lower(label[*letter]);
  return label.substr(0, *letter) + '&' + label.substr(*letter);
}

}  // namespace Mnemonic
