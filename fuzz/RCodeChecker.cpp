/*
 * Parses single lines of generated R code and formula text by hand and compares the names and
 * strings in them with the expected column titles. The readers take a position by reference and
 * move it only on success; the line checks chain them between fixed pieces of text, so each step
 * starts where the last one stopped. A check returns an empty string when the text holds,
 * otherwise a message, which carries the reader's own reason where a reader failed. No state is
 * kept between calls.
 */
#include "RCodeChecker.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace RCodeChecker {
namespace {

// Plain ASCII ranges, unlike std::isalpha, do not depend on the locale: a byte of an accented
// UTF-8 letter is never a letter here, so such a title passes only in backquotes.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '.' || c == '_'; }

// R's parser keywords and constants (see ?Reserved), plus "in", which the
// parser also refuses as a name.
bool isReservedWord(const std::string& name) {
  static const std::array<const char*, 20> words = {
      "if",          "else",     "repeat",        "while",       "function", "for", "next",
      "break",       "TRUE",     "FALSE",         "NULL",        "Inf",      "NaN", "NA",
      "NA_integer_", "NA_real_", "NA_character_", "NA_complex_", "in",       "..."};
  // The match is exact and case-sensitive: "TRUE" is reserved, "True" is not.
  if (std::find_if(words.begin(), words.end(), [&](const char* w) { return name == w; }) != words.end())
    return true;
  // ..1, ..2, ...
  return name.size() > 2 && name.compare(0, 2, "..") == 0 &&
         std::all_of(name.begin() + 2, name.end(), isDigit);
}

bool readPlainName(const std::string& text, std::size_t& pos, std::string& name, std::string& why) {
  // Takes the longest run of name characters first and judges it as a whole, so "1x" is refused
  // rather than read in part. A character such as "-" gives an empty run, which isPlainName
  // refuses too.
  std::size_t end = pos;
  while (end < text.size() && isNameChar(text[end])) ++end;
  name = text.substr(pos, end - pos);
  if (!isPlainName(name)) {
    why = "not a plain R name: '" + name + "'";
    return false;
  }
  pos = end;
  return true;
}

// Expects text[pos] to be the opening backquote, which readName has checked, and starts reading
// one character after it.
bool readBackquotedName(const std::string& text, std::size_t& pos, std::string& name, std::string& why,
                        Options options) {
  name.clear();
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '`') {
      if (name.empty() && !options.zeroLengthNames) {
        why = "zero-length backquoted name";
        return false;
      }
      pos = i + 1;
      return true;
    }
    if (c == '\n') break;
    if (c == '\\') {
      if (i + 1 >= text.size() || (text[i + 1] != '`' && text[i + 1] != '\\')) {
        why = "unexpected escape in backquoted name";
        return false;
      }
      // Stepping onto the escaped character here keeps it from being taken for the closing
      // backquote: `a\`b` is read as the name a`b.
      name += text[++i];
      continue;
    }
    name += c;
  }
  why = "unterminated backquoted name";
  return false;
}

bool startsWith(const std::string& text, std::size_t pos, const std::string& prefix) {
  // std::string::compare throws when pos lies beyond the end, so callers must keep pos at most
  // text.size(). A remainder shorter than the prefix just compares unequal.
  return text.compare(pos, prefix.size(), prefix) == 0;
}

}  // namespace

std::string titleName(const std::string& rawField) {
  const auto first = rawField.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::string field = rawField.substr(first, rawField.find_last_not_of(" \t\r") - first + 1);
  if (field.size() < 2 || field.front() != '"' || field.back() != '"') return field;
  std::string name;
  for (std::size_t i = 1; i + 1 < field.size(); ++i) {
    name += field[i];
    // Skips the second quote of a pair, so "a""b" becomes a"b. The test on i + 2 keeps the
    // enclosing quote at the end from being taken as half of a pair.
    if (field[i] == '"' && i + 2 < field.size() && field[i + 1] == '"') ++i;
  }
  return name;
}

bool isPlainName(const std::string& name) {
  if (name.empty() || !(isLetter(name[0]) || name[0] == '.')) return false;
  // R would read ".5" as a number. "..1" gets past this test and is refused by isReservedWord.
  if (name[0] == '.' && name.size() > 1 && isDigit(name[1])) return false;
  return std::all_of(name.begin(), name.end(), isNameChar) && !isReservedWord(name);
}

bool readName(const std::string& text, std::size_t& pos, std::string& name, std::string& why,
              Options options) {
  if (pos >= text.size()) {
    why = "name expected at end of text";
    return false;
  }
  if (text[pos] == '`') return readBackquotedName(text, pos, name, why, options);
  return readPlainName(text, pos, name, why);
}

bool readStringLiteral(const std::string& text, std::size_t& pos, std::string& value, std::string& why) {
  if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) {
    why = "string literal expected";
    return false;
  }
  const char quote = text[pos];
  value.clear();
  for (std::size_t i = pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == quote) {
      pos = i + 1;
      return true;
    }
    if (c == '\n') break;
    if (c != '\\') {
      value += c;
      continue;
    }
    // A backslash as the last character leaves nothing to escape, so the literal counts as
    // unterminated.
    if (++i >= text.size()) break;
    const std::string simple = "\\\"'nrt";
    const std::string meaning = "\\\"'\n\r\t";
    const auto k = simple.find(text[i]);
    if (k != std::string::npos) {
      // The two strings run in parallel: "n" is at index 3 of `simple`, and index 3 of `meaning`
      // is the newline. An escape added to one needs its value at the same place in the other.
      value += meaning[k];
    } else if (text[i] == 'x' && i + 2 < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      // Exactly two hex digits are read, so \x41 gives "A", and a value above 7F becomes one raw
      // byte.
      value += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      why = "unexpected escape in string literal";
      return false;
    }
  }
  why = "unterminated string literal";
  return false;
}

std::string checkTitlesLine(const std::string& line, const std::vector<std::string>& expected) {
  const std::string head = "dataTitles <- c(";
  if (!startsWith(line, 0, head)) return "titles line does not start with dataTitles <- c(";
  std::size_t pos = head.size();
  std::vector<std::string> values;
  while (pos < line.size() && line[pos] != ')') {
    // A separator is due before every string but the first. After a trailing ", " the reader meets
    // ")" instead of a quote and fails, so c("a", ) is refused.
    if (!values.empty()) {
      if (!startsWith(line, pos, ", ")) return "titles line: strings not separated by ', '";
      pos += 2;
    }
    std::string value, why;
    if (!readStringLiteral(line, pos, value, why)) return "titles line: " + why;
    values.push_back(value);
  }
  // Comparing the whole remainder catches both a missing ")" and further code after it.
  if (line.substr(pos) != ")") return "titles line: text after the strings is not ')'";
  if (values != expected) return "titles line names other columns";
  return {};
}

std::string checkNumberLine(const std::string& line, const std::string& expected, Options options) {
  const std::string head = "dataObj$";
  const std::string middle = " <- asNumbers(";
  std::size_t pos = 0;
  std::string name, value, why;
  if (!startsWith(line, pos, head)) return "number line does not start with dataObj$";
  pos += head.size();
  if (!readName(line, pos, name, why, options)) return "number line, left name: " + why;
  if (!startsWith(line, pos, middle)) return "number line: text after the left name is not ' <- asNumbers('";
  pos += middle.size();
  if (!readStringLiteral(line, pos, value, why)) return "number line, column: " + why;
  if (line.substr(pos) != ")") return "number line: text after the column is not ')'";
  // Both sides are compared after their quoting is undone, so the name `a b` and the string "a b"
  // both match the title a b.
  if (name != expected || value != expected) return "number line names another column";
  return {};
}

std::string checkFactorLine(const std::string& line, const std::string& expected, Options options) {
  const std::string head = "dataObj$";
  const std::string middle = " <- as.factor(type.convert(dataObj$";
  std::size_t pos = 0;
  std::string first, second, why;
  if (!startsWith(line, pos, head)) return "factor line does not start with dataObj$";
  pos += head.size();
  if (!readName(line, pos, first, why, options)) return "factor line, left name: " + why;
  if (!startsWith(line, pos, middle))
    return "factor line: text after the left name is not ' <- as.factor(type.convert(dataObj$'";
  pos += middle.size();
  if (!readName(line, pos, second, why, options)) return "factor line, right name: " + why;
  if (line.substr(pos) != ", as.is = TRUE))")
    return "factor line: text after the right name is not ', as.is = TRUE))'";
  // Comes after the syntax checks, so a well-formed line for the wrong column gets a different
  // message from a malformed one.
  if (first != expected || second != expected) return "factor line names another column";
  return {};
}

std::string checkFormula(const std::string& text, const std::vector<std::string>& allowed,
                         std::vector<std::string>* found, Options options) {
  int depth = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ' || c == '+' || c == ':' || c == '|' || c == '~') {
      ++pos;
    } else if (c == '(') {
      ++depth;
      ++pos;
    } else if (c == ')') {
      // Tested at each ")" so that ")(" fails although its counts are equal.
      if (--depth < 0) return "unbalanced ')' in formula";
      // Only a "1" standing alone is the number; "1x" or "12" goes on to readName, which refuses
      // it.
      ++pos;
    } else if (c == '1' && (pos + 1 == text.size() || !isNameChar(text[pos + 1]))) {
      ++pos;
    } else {
      std::string name, why;
      // Each pass either moves pos forward or returns, so the loop ends. Characters such as "-" or
      // "*" land here and are refused as names.
      if (!readName(text, pos, name, why, options)) return "formula: " + why;
      if (std::find(allowed.begin(), allowed.end(), name) == allowed.end())
        return "formula names no column: '" + name + "'";
      // `found` is not cleared first, keeps repeated names, and may already hold some when a later
      // part of the text fails.
      if (found) found->push_back(name);
    }
  }
  return depth == 0 ? std::string() : "unbalanced '(' in formula";
}

}  // namespace RCodeChecker
