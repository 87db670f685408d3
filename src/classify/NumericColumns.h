#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Which columns of a data file hold only numbers, read from its first rows,
// so that the Classify window can point out a numeric column left as a
// discrete factor. Fields are split as R's reader splits them (double quotes
// enclose a separator); in a ";" file a decimal comma is a decimal point;
// empty fields and NA are missing values.
namespace NumericColumns {

// At most this many rows below the titles are read.
inline constexpr std::size_t kRowsRead = 5000;

// For each of `columns` columns (after `skipped` leading ones, such as row
// names): the number of different values when every value read is a
// number, else nothing. Nothing for every column when the file cannot be read.
std::vector<std::optional<std::size_t>> distinctNumbers(const std::string& path, const std::string& separator,
                                                        std::size_t columns, std::size_t skipped);

}  // namespace NumericColumns
