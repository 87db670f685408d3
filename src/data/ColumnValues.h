#pragma once

#include <string>
#include <vector>

// The values one column of the data file holds, read as the comparison
// script's R reads them (read.table with quote = '"', every value text):
// fields separated by the file's separator, a field in double quotes may
// hold the separator, a line end and "" for a quote; a line ends at a line
// feed, a carriage return or both. Each value is trimmed as the script trims
// the two outcomes' values; "" and NA are missing values.
namespace ColumnValues {

// How the file is written, as the header reader found it.
struct Format {
  std::string separator = ",";
  bool latin1 = false;        // the values become UTF-8, as the windows show them
  bool decimalComma = false;  // "0,5" is the number 0.5
  bool rowNames = false;      // a first column of row names without a title
};

// The distinct values of column `column` (counted among the titled columns,
// so without the row names) below the header line, in the order they first
// appear; reading stops at `most` values. Empty when the file cannot be read.
std::vector<std::string> distinct(const std::string& path, const Format& format, unsigned column,
                                  std::size_t most = 3);

// The value of two outcomes counted as 1 unless the user chooses the other:
// the larger number when both are numbers; else the one that is yes, y,
// true, t, correct, hit or success (in any case) when only one is; else the
// second in the order of the characters' code points, which is the same in
// every locale. Empty unless `values` holds exactly two.
std::string defaultEvent(const std::vector<std::string>& values, bool decimalComma);

}  // namespace ColumnValues
