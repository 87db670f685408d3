// The values of one column as the Classify window offers them for the event
// of two outcomes: read from files as researchers export them, and the same
// as the comparison script's R reads (readDataFile, then twoOutcomes' trim)
// with the same event by default (eventOf) in any locale.
#include "data/ColumnValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "data/RName.h"
#include "rrun/ComparisonScript.h"
#include "rrun/RRunTest.h"
#include "support/TestFiles.h"

namespace {

using Values = std::vector<std::string>;

// One file and what is expected of one of its columns. The event is empty when the column does not
// have exactly two values.
struct FileCase {
  const char* name;
  std::string content;
  unsigned column;  // among the titled columns
  Values values;
  std::string event;
};

// Latin-1 bytes of "é" and "ü".
const std::string kEAcute = "\xE9";
const std::string kUUmlaut = "\xFC";

// Values are expected in order of first appearance, trimmed, in UTF-8, and without empty or NA
// cells. Columns count from 0 and leave out row names, so column 1 of the row names file is y, the
// third in the file. In the last case c is the third value, so d never appears.
std::vector<FileCase> fileCases() {
  return {
      {"semicolons, decimal commas and a BOM",
       "\xEF\xBB\xBFsubject;rt;acc\ns1;512,3;1\ns1;498,0;0\ns2;530,1;1\n",
       2,
       {"1", "0"},
       "1"},
      {"decimal-comma numbers compare as numbers", "p;y\na;0,5\nb;1,5\nc;0,5\n", 1, {"0,5", "1,5"}, "1,5"},
      {"quoted headers and values holding the separator",
       "\"Subject\",\"Answer\"\n\"s1\",\"right, late\"\n"
       "\"s2\",\"wrong\"\n\"s3\",\"right, late\"\n",
       1,
       {"right, late", "wrong"},
       "wrong"},
      {"a quote within quotes",
       "p,y\n1,\"say \"\"yes\"\"\"\n2,\"say no\"\n3,\"say \"\"yes\"\"\"\n",
       1,
       {"say \"yes\"", "say no"},
       "say no"},
      {"Windows line ends, padding, empty and NA cells",
       "p,y\r\n1, Y \r\n2,\r\n3,NA\r\n4,N\r\n",
       1,
       {"Y", "N"},
       "Y"},
      {"a first column of row names",
       "\"\",\"p\",\"y\"\n\"1\",\"a\",\"miss\"\n\"2\",\"a\",\"hit\"\n",
       1,
       {"miss", "hit"},
       "hit"},
      {"Latin-1 values",
       "p;r\xE9ponse\n1;d" + kEAcute + "j" + kEAcute + "\n2;s" + kUUmlaut + "\xDF\n",
       1,
       {"d\xC3\xA9j\xC3\xA9", "s\xC3\xBC\xC3\x9F"},
       "s\xC3\xBC\xC3\x9F"},
      {"code-point order, whatever the locale", "p\ty\n1\ta\n2\tB\n", 1, {"a", "B"}, "a"},
      {"a third value stops the read", "p,y\n1,a\n2,b\n3,c\n4,d\n", 1, {"a", "b", "c"}, ""},
  };
}

class ColumnValuesTest : public testing::Test {
 protected:
  void SetUp() override {
    TestFiles::resetDataStore();
    m_Dir = TestFiles::makeTempDir();
  }
  void TearDown() override { TestFiles::removeAll(m_Dir); }

  // What the script's R reads of the column: its distinct trimmed values,
  // then eventOf's event when there are two, each on a line of its own as
  // hexadecimal UTF-8 bytes.
  std::string rReads(const std::string& path, unsigned column, const std::string& locale) {
    // The text starts as "c(", two characters long, so a comma is added only once a title has
    // followed it.
    std::string titles = "c(";
    for (const std::string& title : LMMdata::m_ColumnTitleVec)
      titles += std::string(titles.size() > 2 ? ", " : "") + "\"" +
                RName::escapeString(RName::columnName(title)) + "\"";
    // Position 2 is just after "c(", which puts the extra name first, as in c("row.names", "p",
    // "y").
    if (LMMdata::m_FirstColumnRowNames) titles.insert(2, "\"row.names\", ");
    const std::string functions = m_Dir + "/functions.R";
    TestFiles::writeFile(functions, ComparisonScript::functions());
    // R counts columns from 1 and sees the row names as a column of their own: column 1 becomes
    // [[2]], or [[3]] with row names. The first two lines load the script's functions and set the
    // sort order under test.
    const std::string code =
        "source(\"" + functions + "\")\n" + "invisible(Sys.setlocale(\"LC_COLLATE\", \"" + locale + "\"))\n" +
        "d <- readDataFile(\"" + path + "\", \"" + LMMdata::m_Separator + "\", 1, " + titles + "), \"" +
        LMMdata::m_FileEncoding + "\")\n" + "v <- trimws(d[[" +
        std::to_string(column + 1 + (LMMdata::m_FirstColumnRowNames ? 1 : 0)) +
        "]])\nv <- unique(v[!is.na(v) & v != \"\"])\n" +
        "if (length(v) == 2) v <- c(v, eventOf(v))\n"
        "hex <- function(s) paste(as.character(charToRaw(enc2utf8(s))), collapse = \"\")\n"
        "cat(vapply(v, hex, \"\"), sep = \"\\n\")\n";
    return RRunTest::rPrints(code, m_Dir, "reads");
  }

  // Gives two lower-case digits per byte, the form the R code prints, so é in UTF-8 becomes c3a9.
  // The loop variable is unsigned because a byte above 127 could otherwise be a negative index.
  static std::string hex(const std::string& text) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) out += std::string{digits[c >> 4], digits[c & 15]};
    return out;
  }

  std::string m_Dir;
};

TEST_F(ColumnValuesTest, ReadsAColumnsValuesAsTheScriptsRDoesWithTheSameEventInEveryLocale) {
  for (const FileCase& c : fileCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = m_Dir + "/data.csv";
    TestFiles::writeFile(path, c.content);
    // This has to come first: columnValues, hasDecimalComma and rReads all use the titles,
    // separator, encoding and row names flag that the data store holds for the file.
    LMMdata::read(path);
    const Values values = LMMdata::columnValues(c.column);
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(ColumnValues::defaultEvent(values, LMMdata::hasDecimalComma()), c.event);
    // R is compared only for two values. With more, the lists would differ anyway: the read here
    // stops at a, b, c, while unique() in R would also give d.
    if (values.size() != 2) continue;
    std::string expected;
    // For the values 1 and 0 with event 1 the expected lines are 31, 30 and 31.
    for (const std::string& value : values) expected += hex(value) + "\n";
    expected += hex(c.event) + "\n";
    for (const char* locale : {"C", "C.UTF-8"}) EXPECT_EQ(rReads(path, c.column, locale), expected) << locale;
  }
}

TEST(ColumnValues, TheDefaultEventFollowsTheRule) {
  struct Case {
    Values values;
    bool decimalComma;
    std::string event;
  };
  // Numbers compare by size, so 10 beats 2 although it sorts before it as text, and 0,5 beats 0,25
  // when the comma is decimal. Some words win whatever their order or case: correct beats error,
  // and YES beats no. Otherwise the later in code-point order wins, as right does over left and b
  // over A. A single value has no event.
  const Case cases[] = {
      {{"1", "0"}, false, "1"},
      {{"2", "10"}, false, "10"},
      {{"0,5", "0,25"}, true, "0,5"},
      {{"correct", "error"}, false, "correct"},
      {{"no", "YES"}, false, "YES"},
      {{"hit", "success"}, false, "success"},
      {{"left", "right"}, false, "right"},
      {{"b", "A"}, false, "b"},
      {{"only"}, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColumnValues::defaultEvent(c.values, c.decimalComma), c.event) << c.values[0];
}

// A missing file gives an empty list, not an exception.
TEST(ColumnValues, AFileThatCannotBeReadHasNoValues) {
  EXPECT_TRUE(ColumnValues::distinct("/no/such/file.csv", ColumnValues::Format{}, 0).empty());
}

}  // namespace
