/*
 * Turns column titles into names and code for R, and text into the body of an R string literal. A
 * raw title goes through columnName, which trims and unquotes it; nameCode then writes the name
 * bare or in backquotes, as isSyntactic decides, and nameOfCode undoes that. titleProblem checks a
 * header through the same columnName, so it judges the names that code() writes. The bidirectional
 * controls are found by refusedAt, which looks at raw bytes, so its callers first make sure that
 * the text is valid UTF-8.
 */
#include "data/RName.h"

#include <array>
#include <cstdio>
#include <map>
#include <sstream>

#include "data/TextEncoding.h"
#include "data/Txt.h"

namespace {

// Blanks around a title are not part of its name, as spreadsheets and R's
// own readers treat them; a carriage return too (a line end of another
// system).
const char* const kBlanks = " \t\r";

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
    for (std::size_t i = 2; i < name.size(); ++i)
      if (!isAsciiDigit(name[i])) return false;
    return true;
  }
  return false;
}

// ".", "...", "..1" and the like: R's formulas read them as shorthands
// (all other columns, arguments), whether backquoted or not.
bool isDotName(const std::string& name) {
  if (name.empty() || name[0] != '.') return false;
  if (name.find_first_not_of('.') == std::string::npos) return true;
  return name.size() > 2 && name[1] == '.' && name.find_first_not_of("0123456789", 2) == std::string::npos;
}

const char* const kWhatToChange =
    "Please change it in the first line of the data file and choose the file again.";

std::string column(std::size_t i, const std::string& name) {
  return "Column " + std::to_string(i + 1) + " (\"" + name + "\")";
}

// The bidirectional control at `at` of UTF-8 text (its code point), or 0.
unsigned refusedAt(const std::string& text, std::size_t at) {
  // Each control sought takes three bytes in UTF-8, the first 0xe2, so a position with fewer than
  // two bytes after it cannot hold one.
  if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xe2) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  const auto third = static_cast<unsigned char>(text[at + 2]);
  // The lead byte contributes 0x2000 and each later byte its low six bits: 0x80 0xaa gives 0x2000
  // + 0 + 0x2a = U+202A, and 0x81 0xa6 gives 0x2000 + 0x40 + 0x26 = U+2066.
  const unsigned codePoint = 0x2000u + ((second & 0x3fu) << 6) + (third & 0x3fu);
  const bool embedding = codePoint >= 0x202a && codePoint <= 0x202e;
  const bool isolate = codePoint >= 0x2066 && codePoint <= 0x2069;
  return embedding || isolate ? codePoint : 0;
}

}  // namespace

bool RName::hasRefusedCharacter(const std::string& name) {
  // In valid UTF-8, 0xe2 occurs only as a lead byte, so testing at each byte gives no false hit
  // inside another character; other text is answered with false.
  if (!TextEncoding::isValidUtf8(name)) return false;
  for (std::size_t at = 0; at < name.size(); ++at)
    if (refusedAt(name, at)) return true;
  return false;
}

std::string RName::withoutRefusedCharacters(const std::string& name) {
  if (!hasRefusedCharacter(name)) return name;
  std::string kept;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (refusedAt(name, at))
      at += 2;
    else
      kept += name[at];
  }
  return kept;
}

// Names are compared after columnName, so the titles x and "x" clash. `seen` holds only accepted
// names with their place in the file, which lets the message point to the earlier column.
std::string RName::titleProblem(const std::vector<std::string>& titles, std::size_t columnsBefore) {
  std::map<std::string, std::size_t> seen;
  std::ostringstream why;
  for (std::size_t t = 0; t < titles.size(); ++t) {
    const std::size_t i = columnsBefore + t;  // the column's place in the file, from 0
    const std::string name = columnName(titles[t]);
    if (name.empty()) {
      why << "Column " << i + 1 << " has no title." << Txt::endl;
    } else if (seen.count(name)) {
      why << column(i, name) << " has the same title as column " << seen[name] + 1
          << "; R needs a different name for every column." << Txt::endl;
    } else if (isDotName(name)) {
      why << column(i, name) << " has a title that R's model formulas read as a shorthand, not as a column."
          << Txt::endl;
    } else if (name.size() > kMaxNameBytes) {
      why << "Column " << i + 1 << " has a title of " << name.size() << " bytes; R allows at most "
          << kMaxNameBytes << "." << Txt::endl;
    } else {
      seen.emplace(name, i);
      continue;
    }
    why << kWhatToChange;
    return why.str();
  }
  return {};
}

std::string RName::columnName(const std::string& rawTitle) {
  const std::size_t first = rawTitle.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  const std::string title = rawTitle.substr(first, rawTitle.find_last_not_of(kBlanks) - first + 1);
  // The length test keeps a lone quote character from counting as both the opening and the closing
  // one.
  if (title.size() < 2 || title.front() != '"' || title.back() != '"') return title;
  std::string inner = title.substr(1, title.size() - 2);
  std::string name;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    name += inner[i];
    // The first quote of a pair has been added; skipping the second turns a""b into a"b.
    if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
  }
  return name;
}

bool RName::isSyntactic(const std::string& name) {
  if (name.empty()) return false;
  const char first = name[0];
  if (!isAsciiLetter(first) && first != '.') return false;
  // R would read a dot followed by a digit as the start of a number, as in .5.
  if (first == '.' && name.size() > 1 && isAsciiDigit(name[1])) return false;
  for (char c : name)
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '.' && c != '_') return false;
  return !isReserved(name);
}

bool RName::needsQuoting(const std::string& title) { return !isSyntactic(columnName(title)); }

// For a raw title only: a name from columnName belongs in nameCode, since unquoting twice could
// lose quotes that are part of the name.
std::string RName::code(const std::string& title) { return nameCode(columnName(title)); }

std::string RName::nameCode(const std::string& name) {
  if (isSyntactic(name)) return name;
  std::string quoted = "`";
  for (char c : name) {
    if (c == '`' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "`";
}

std::string RName::nameOfCode(const std::string& code) {
  if (code.size() < 2 || code.front() != '`' || code.back() != '`') return code;
  std::string name;
  for (std::size_t i = 1; i + 1 < code.size(); ++i) {
    // The bound keeps the closing backquote from being taken as an escaped character. From `a\`b`
    // the backslash is dropped and the name is a`b.
    if (code[i] == '\\' && i + 2 < code.size()) ++i;
    name += code[i];
  }
  return name;
}

std::string RName::escapeString(const std::string& text) {
  // Bytes that are not UTF-8 (a file name in a legacy encoding) are written
  // as \x escapes, which R keeps as the same bytes in any locale.
  const bool utf8 = TextEncoding::isValidUtf8(text);
  std::string escaped;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (const unsigned codePoint = utf8 ? refusedAt(text, at) : 0) {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u{%04X}", codePoint);
      escaped += escape;
      at += 2;
      continue;
    }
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
        // Where plain char is signed, a byte such as 0xe9 is negative and would count as below
        // 0x20 without the cast.
        const auto byte = static_cast<unsigned char>(c);
        // In valid UTF-8, bytes from 0x80 up stay as they are. The escape has exactly two hex
        // digits, the most R reads after \x, so a digit that follows in the text is not drawn into
        // it.
        if (byte < 0x20 || byte == 0x7f || (byte >= 0x80 && !utf8)) {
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
