/*
 * Checks, on small files written to a temporary folder, how many different numbers each column
 * holds. A column with text, or with no values, is expected as nullopt rather than zero.
 */
#include "classify/NumericColumns.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace {

using Counts = std::vector<std::optional<std::size_t>>;

// Which columns of researchers' exports hold only numbers, and how many
// different ones.
TEST(NumericColumns, CountsTheValuesOfColumnsThatHoldOnlyNumbers) {
  struct Case {
    const char* what;
    std::string text;
    std::string separator;
    std::size_t columns;
    // Leading columns that the column count leaves out: the row names case has three columns in
    // the file, one skipped and two counted.
    std::size_t skipped;
    Counts expected;
  };
  // Numbers are counted once and missing cells ignored: 512,3 / 498,1 / 512,3 gives 2, and 0,5 /
  // 1,5 / empty also gives 2.
  const Case cases[] = {
      {"sleepstudy as R writes it",
       "\"Reaction\",\"Days\",\"Subject\"\n249.56,0,\"308\"\n258.70,1,\"308\"\n"
       "250.80,2,\"309\"\n249.56,2,\"x1\"\n",
       ",",
       3,
       0,
       {3, 3, std::nullopt}},
      {"decimal commas in a ; file",
       "rt;dose;cond\r\n512,3;0,5;a\r\n498,1;1,5;b\r\n512,3;;a\r\n",
       ";",
       3,
       0,
       {2, 2, std::nullopt}},
      {"missing values and quoted separators",
       "y,label\n1,\"a, b\"\nNA,\"c\"\n2,\n",
       ",",
       2,
       0,
       {2, std::nullopt}},
      {"row names first", "\"\",\"y\",\"g\"\n\"1\",3,\"a\"\n\"2\",4,\"b\"\n", ",", 2, 1, {2, std::nullopt}},
      {"tabs", "y\tdays\n1\t10\n2\t20\n", "\t", 2, 0, {2, 2}},
      {"titles only", "y,days\n", ",", 2, 0, {std::nullopt, std::nullopt}},
  };
  const std::string dir = TestFiles::makeTempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFiles::writeFile(dir + "/data.csv", c.text);
    EXPECT_EQ(NumericColumns::distinctNumbers(dir + "/data.csv", c.separator, c.columns, c.skipped),
              c.expected);
  }
  // An unreadable file still gives one entry per column: Counts(2) is two nullopt values, not an
  // empty list.
  EXPECT_EQ(NumericColumns::distinctNumbers(dir + "/none.csv", ",", 2, 0), Counts(2));
  TestFiles::removeAll(dir);
}

}  // namespace
