#pragma once

#include <string>
#include <vector>

// How column titles and text reach R code safely.
class RName {
 public:
  // The name read.csv gives a column with this title: blanks and tabs around
  // it are dropped, and a title enclosed in one pair of double quotes loses
  // them (a doubled quote inside becomes one).
  static std::string columnName(const std::string& title);
  // True for a syntactic R name of ASCII letters, digits, "." and "_" that is
  // not a reserved word.
  static bool isSyntactic(const std::string& name);
  // The column's name as R code: as it stands when syntactic, else backquoted
  // with backquote and backslash escaped.
  static std::string code(const std::string& title);
  // The same for a column's name (columnName's result).
  static std::string nameCode(const std::string& name);
  // The name that R code of a name stands for: nameCode read back.
  static std::string nameOfCode(const std::string& code);
  // True when the name holds a character R refuses in source text, even
  // within quotes: the bidirectional controls U+202A to U+202E and U+2066 to
  // U+2069. In a string they are written as \u escapes; a name holding one
  // cannot be written in code at all.
  static bool hasRefusedCharacter(const std::string& name);
  // The name without those characters.
  static std::string withoutRefusedCharacters(const std::string& name);
  // True when code(title) needs backquotes.
  static bool needsQuoting(const std::string& title);
  // R's limit for the length of a name, in bytes.
  static constexpr std::size_t kMaxNameBytes = 10000;
  // Why R cannot name the columns by these titles, for the user: the first
  // column (counted from 1) whose name is empty, repeats an earlier one, is a
  // formula shorthand such as "." or "..1", or is longer than R allows, and
  // what to change in the data file. Empty when every title can be used.
  // `columnsBefore` columns of the file stand before the first title (row
  // names), so that the column named is the one the user sees in the file.
  static std::string titleProblem(const std::vector<std::string>& titles, std::size_t columnsBefore = 0);
  // The body of an R string literal (without the enclosing quotes) that reads
  // back as `text`, for either quote character.
  static std::string escapeString(const std::string& text);
};
