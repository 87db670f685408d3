/*
 * Counts the different values of each column of a delimited text file, as long as the column holds
 * nothing but numbers. One pass over the rows keeps two records per column: a flag that, once
 * cleared by a value that is no number, stays cleared, and the set of texts seen. Both become
 * counts only after the last row, so a late word still takes the count from a column.
 */
#include "classify/NumericColumns.h"

#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/Platform.h"

namespace NumericColumns {

namespace {

std::vector<std::string> fieldsOf(const std::string& line, char separator) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == separator && !quoted)
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

std::string trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// With a decimal comma "1,5" is tested as "1.5", while "1,2,3" becomes "1.2.3", where strtod stops
// at the second point, so it is no number.
bool isNumber(std::string text, bool decimalComma) {
  if (decimalComma)
    for (char& c : text)
      if (c == ',') c = '.';
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end && *end == '\0' && end != text.c_str();
}

}  // namespace

std::vector<std::optional<std::size_t>> distinctNumbers(const std::string& path, const std::string& separator,
                                                        std::size_t columns, std::size_t skipped) {
  std::vector<std::optional<std::size_t>> counts(columns);
  std::ifstream in(Platform::filePath(path), std::ios::binary);
  std::string line;
  if (!in || separator.size() != 1 || !std::getline(in, line)) return counts;
  const bool decimalComma = separator == ";";
  std::vector<std::set<std::string>> values(columns);
  std::vector<bool> numeric(columns, true);
  for (std::size_t row = 0; row < kRowsRead && std::getline(in, line); ++row) {
    const std::vector<std::string> fields = fieldsOf(line, separator[0]);
    for (std::size_t c = 0; c < columns && c + skipped < fields.size(); ++c) {
      const std::string value = trimmed(fields[c + skipped]);
      if (!numeric[c] || value.empty() || value == "NA") continue;
      numeric[c] = isNumber(value, decimalComma);
      // Values are compared as text: "1" and "1.0" count as two.
      values[c].insert(value);
    }
  }
  for (std::size_t c = 0; c < columns; ++c)
    if (numeric[c] && !values[c].empty()) counts[c] = values[c].size();
  return counts;
}

}  // namespace NumericColumns
