#include "data/ColumnValues.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "data/TextEncoding.h"

namespace ColumnValues {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string trimmed(const std::string& text) {
  const char* const space = " \t\r\n";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Reads the fields of one column, line by line, keeping each distinct value.
class ColumnReader {
 public:
  ColumnReader(const Format& format, unsigned column, std::size_t most)
      : m_Format(format), m_Column(format.rowNames ? column + 1 : column), m_Most(most) {}

  // Takes the next byte of the file below the header; false once enough values are read.
  bool take(char c) {
    if (m_State == Quoted) {
      if (c == '"')
        m_State = QuoteInQuotes;
      else
        m_Field += c;
      return true;
    }
    if (m_State == QuoteInQuotes) {
      m_State = Unquoted;
      if (c == '"') {  // "" within quotes stands for one quote
        m_Field += c;
        m_State = Quoted;
        return true;
      }
    }
    if (c == '"') {
      m_State = Quoted;
      return true;
    }
    if (c == '\n' || c == '\r') {
      if (!(c == '\n' && m_LastWasReturn)) endLine();
      m_LastWasReturn = c == '\r';
      return m_Values.size() < m_Most;
    }
    m_LastWasReturn = false;
    if (m_Format.separator.size() == 1 && c == m_Format.separator[0])
      endField();
    else
      m_Field += c;
    return true;
  }

  // The end of the file ends its last line.
  std::vector<std::string> finish() {
    if (m_FieldIndex > 0 || !m_Field.empty()) endLine();
    return m_Values;
  }

 private:
  void endField() {
    if (m_FieldIndex == m_Column) keep(m_Field);
    m_Field.clear();
    ++m_FieldIndex;
  }

  void endLine() {
    endField();
    m_FieldIndex = 0;
  }

  void keep(const std::string& field) {
    if (field.empty() || field == "NA") return;
    std::string value = trimmed(m_Format.latin1 ? TextEncoding::windows1252ToUtf8(field) : field);
    if (value.empty() || m_Values.size() >= m_Most) return;
    if (std::find(m_Values.begin(), m_Values.end(), value) == m_Values.end()) m_Values.push_back(value);
  }

  const Format& m_Format;
  unsigned m_Column;
  std::size_t m_Most;
  std::vector<std::string> m_Values;
  std::string m_Field;
  unsigned m_FieldIndex = 0;
  enum State { Unquoted, Quoted, QuoteInQuotes } m_State = Unquoted;
  bool m_LastWasReturn = false;
};

// Moves past the header: the first line, up to its line feed, as the header reader reads it.
bool skipHeader(std::FILE* file) {
  for (int c = std::getc(file); c != EOF; c = std::getc(file))
    if (c == '\n') return true;
  return false;
}

// The number a value stands for, as the script's R reads it; false when it is none.
bool numberOf(const std::string& value, bool decimalComma, double& number) {
  std::string text = value;
  if (decimalComma) {
    const std::size_t comma = text.find(',');
    if (comma != std::string::npos) text[comma] = '.';
  }
  if (text.empty()) return false;
  char* end = nullptr;
  number = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && number == number;  // NaN is no number for R either
}

bool isUsualEvent(const std::string& value) {
  std::string lower;
  for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"yes", "y", "true", "t", "correct", "hit", "success"})
    if (lower == word) return true;
  return false;
}

}  // namespace

std::vector<std::string> distinct(const std::string& path, const Format& format, unsigned column,
                                  std::size_t most) {
  File file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file || !skipHeader(file.get())) return {};
  ColumnReader reader(format, column, most);
  std::vector<char> buffer(65536);
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0;)
    for (std::size_t i = 0; i < n; ++i)
      if (!reader.take(buffer[i])) return reader.finish();
  if (std::ferror(file.get())) return {};
  return reader.finish();
}

std::string defaultEvent(const std::vector<std::string>& values, bool decimalComma) {
  if (values.size() != 2) return {};
  double first = 0.0;
  double second = 0.0;
  if (numberOf(values[0], decimalComma, first) && numberOf(values[1], decimalComma, second))
    return second > first ? values[1] : values[0];
  const bool firstUsual = isUsualEvent(values[0]);
  if (firstUsual != isUsualEvent(values[1])) return firstUsual ? values[0] : values[1];
  // std::string compares its bytes as unsigned char: UTF-8 in code-point order.
  return std::max(values[0], values[1]);
}

}  // namespace ColumnValues
