/*
 * Turns a column title from a data file's header into the plain column name, and writes names and
 * texts so that R code can hold them. columnName undoes the header's blanks and quotes;
 * isSyntactic decides whether the result can stand bare, and code puts it in backticks when it
 * can't. escapeString is separate from these and serves text inside an R string literal.
 */
#include "rrun/RName.h"

#include <array>
#include <cstdio>

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isReserved(const std::string& name) {
  static const std::array<const char*, 20> reserved = {
      "if",          "else",     "repeat",        "while",       "function", "for", "next",
      "break",       "TRUE",     "FALSE",         "NULL",        "Inf",      "NaN", "NA",
      "NA_integer_", "NA_real_", "NA_character_", "NA_complex_", "in",       "..."};
  for (const char* word : reserved)
    if (name == word) return true;
  // ..1, ..2 and so on are reserved too.
  if (name.size() > 2 && name[0] == '.' && name[1] == '.') {
    // So ..12 is reserved and ..1a is not.
    for (std::size_t i = 2; i < name.size(); ++i)
      if (!isAsciiDigit(name[i])) return false;
    return true;
  }
  return false;
}

}  // namespace

std::string RName::columnName(const std::string& rawTitle) {
  // read.csv strips blanks and tabs around each header field.
  const std::size_t first = rawTitle.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::string title = rawTitle.substr(first, rawTitle.find_last_not_of(" \t") - first + 1);
  if (title.size() < 2 || title.front() != '"' || title.back() != '"') return title;
  std::string inner = title.substr(1, title.size() - 2);
  std::string name;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    name += inner[i];
    // A doubled quote inside a quoted field stands for one, so the second is skipped: "a ""b"""
    // gives a "b".
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return name;
}

bool RName::isSyntactic(const std::string& name) {
  if (name.empty()) return false;
  const char first = name[0];
  if (!isAsciiLetter(first) && first != '.') return false;
  // R reads a dot followed by a digit as the start of a number, as in .5x.
  if (first == '.' && name.size() > 1 && isAsciiDigit(name[1])) return false;
  for (char c : name)
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '.' && c != '_') return false;
  return !isReserved(name);
}

bool RName::needsQuoting(const std::string& title) { return !isSyntactic(columnName(title)); }

std::string RName::code(const std::string& title) {
  const std::string name = columnName(title);
  if (isSyntactic(name)) return name;
  std::string quoted = "`";
  for (char c : name) {
    // Inside backticks a backslash starts an escape, so it needs one itself, as the backtick does:
    // a`b becomes `a\`b`.
    if (c == '`' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "`";
}

std::string RName::escapeString(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '"':
        escaped += "\\\"";
        break;
      case '\'':
        escaped += "\\'";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        // Where char is signed, the bytes of UTF-8 letters are negative; without the cast they
        // would count as below 0x20 and be escaped one by one. Byte 1 becomes \x01, and the two
        // digits are the most R takes after \x, so a digit that follows in the text stays apart.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
          escaped += hex;
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}
