/*
 * Checks what LMMdata::read takes from the first line of a data file: titles, separator, longest
 * title, encoding and whether the first column holds row names. The fixture's readContent writes
 * the given bytes to a temporary file, has the store read it and returns the path, after which the
 * tests look at the static members of LMMdata. Tables cover headers that can be read and content
 * that gives none. Other tests read a second file over a first one to show what is replaced and
 * what stays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/LMMdata.h"
#include "support/TestFiles.h"

namespace {

using Titles = std::vector<std::string>;

class HeaderFile : public testing::Test {
 protected:
  void SetUp() override {
    TestFiles::resetDataStore();
    m_Dir = TestFiles::makeTempDir();
  }
  void TearDown() override { TestFiles::removeAll(m_Dir); }

  // Writes `content` to a data file and has the store read it.
  std::string readContent(const std::string& content, const std::string& name = "data.csv") {
    const std::string path = m_Dir + "/" + name;
    TestFiles::writeFile(path, content);
    LMMdata::read(path);
    return path;
  }

  // This is the state after a read that found no header: the separator is empty too, whereas a
  // header with a single title and no separator gives ";".
  static void expectNoHeader() {
    EXPECT_TRUE(LMMdata::m_ColumnTitleVec.empty());
    EXPECT_EQ(LMMdata::m_NVariables, 0u);
    EXPECT_EQ(LMMdata::m_MaxLengthFactorName, 0u);
    EXPECT_EQ(LMMdata::m_Separator, "");
  }

  std::string m_Dir;
};

// One file and what must be read from it. The last two members have defaults, so rows for plain
// UTF-8 files without row names end after the longest length.
struct HeaderCase {
  const char* name;
  std::string content;
  Titles titles;
  // A separator at the end of the line decides, otherwise the first one found: "a,b;" gives ";"
  // and so does "a;b,c". Commas and semicolons both split, whichever is recorded. A trailing
  // separator closes the last title instead of opening another, so ",," has two empty titles, not
  // three.
  std::string separator;
  // Counted in bytes of the stored UTF-8 title, quotes included: the title with two accented
  // letters around a "t" has 2 + 1 + 2 = 5.
  unsigned longest;
  // Tells how the file is encoded, not the titles, which are stored as UTF-8 in either case. The
  // one-byte accent in the "latin1" row becomes two bytes, so that seven-letter title has length
  // 8.
  std::string encoding = "UTF-8";
  // This needs a first title that is empty, blank or a pair of quotes, with a title that has text
  // after it: ",Batch,Yield" drops the first column, while "," and ",," keep their empty titles.
  bool rowNames = false;  // the first column left out as row names
};

// Tabs split only in a line without commas and semicolons: "r t\tx,subj" keeps its tab, which
// makes a title of 5 bytes. The carriage return goes before the end of the line is judged, so a
// tab in front of it still counts as trailing.
const HeaderCase kHeaderCases[] = {
    {"commas", "a,b,c\n1,2,3\n", {"a", "b", "c"}, ",", 1},
    {"semicolons with trailing separator", "a;b;c;\n1;2;3;\n", {"a", "b", "c"}, ";", 1},
    {"mixed, first separator wins", "a;b,c\n", {"a", "b", "c"}, ";", 1},
    {"mixed, last character wins", "a,b;\n", {"a", "b"}, ";", 1},
    {"blank kept inside a title", "x y,z\n", {"x y", "z"}, ",", 3},
    {"no separator", "rt\n1\n", {"rt"}, ";", 2},
    {"tab-separated line", "rt\tsubj\titem\n", {"rt", "subj", "item"}, "\t", 4},
    {"tab-separated with trailing tab", "rt\tsubj\t\r\n", {"rt", "subj"}, "\t", 4},
    {"tabs beside a comma are part of titles", "r t\tx,subj\n", {"r t\tx", "subj"}, ",", 5},
    {"empty title between separators", "a,,b\n", {"a", "", "b"}, ",", 1},
    {"quotes kept", "\"rt\",\"subj\"\n", {"\"rt\"", "\"subj\""}, ",", 6},
    {"nothing trimmed", " rt , subj\n", {" rt ", " subj"}, ",", 5},
    {"CR LF line end", "rt,subj,item\r\n1,2,3\r\n", {"rt", "subj", "item"}, ",", 4},
    {"no line feed at all", "rt;subj", {"rt", "subj"}, ";", 4},
    {"only the first line counts", "a,b\nthis;is,much;longer,data\n", {"a", "b"}, ",", 1},
    {"all titles empty", ",,\n", {"", ""}, ",", 0},
    {"a lone separator", ";\n", {""}, ";", 0},
    {"longest title counted in bytes", "a,\xC3\xA9t\xC3\xA9,bb\n", {"a", "\xC3\xA9t\xC3\xA9", "bb"}, ",", 5},
    {"Latin-1 title becomes UTF-8", "r\xE9ponse;sujet\n", {"r\xC3\xA9ponse", "sujet"}, ";", 8, "latin1"},
    {"Windows-1252 quotes and euro sign",
     "\x80;\x93q\x94\n",
     {"\xE2\x82\xAC", "\xE2\x80\x9Cq\xE2\x80\x9D"},
     ";",
     7,
     "latin1"},
    {"UTF-8 byte-order mark dropped", "\xEF\xBB\xBFrt;subj\n", {"rt", "subj"}, ";", 4},
    {"byte-order mark before a quoted title", "\xEF\xBB\xBF\"rt\",s\n", {"\"rt\"", "s"}, ",", 4},
    {"write.csv row names",
     "\"\",\"Batch\",\"Yield\"\n\"1\",\"A\",1545\n",
     {"\"Batch\"", "\"Yield\""},
     ",",
     7,
     "UTF-8",
     true},
    {"to_csv index", ",Batch,Yield\n0,A,1545\n", {"Batch", "Yield"}, ",", 5, "UTF-8", true},
    {"write.csv2 row names with BOM",
     "\xEF\xBB\xBF\"\";\"y\";\"s\"\r\n",
     {"\"y\"", "\"s\""},
     ";",
     3,
     "UTF-8",
     true},
    {"blank first title", "  ,x,y\n", {"x", "y"}, ",", 1, "UTF-8", true},
    {"empty first title alone", ",\n", {""}, ",", 0},
};

class HeaderCases : public HeaderFile, public testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderCases, GivesTitlesSeparatorAndLongestLength) {
  const HeaderCase& c = GetParam();
  const std::string path = readContent(c.content);
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, c.titles);
  EXPECT_EQ(LMMdata::m_Separator, c.separator);
  EXPECT_EQ(LMMdata::m_MaxLengthFactorName, c.longest);
  EXPECT_EQ(LMMdata::m_FileEncoding, c.encoding);
  EXPECT_EQ(LMMdata::m_FirstColumnRowNames, c.rowNames);
  // The number of variables is counted after a row-name column has been left out.
  EXPECT_EQ(LMMdata::m_NVariables, c.titles.size());
  EXPECT_EQ(LMMdata::m_InputFilePath, path);
  EXPECT_EQ(LMMdata::m_VirgulePath, path);
}

INSTANTIATE_TEST_SUITE_P(Read, HeaderCases, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                           // Every replaced character gives its own underscore: "mixed, first
                           // separator wins" becomes mixed__first_separator_wins.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// The two files differ in each value checked below, so anything left over from the first one makes
// the test fail.
TEST_F(HeaderFile, SecondFileGivesItsOwnSeparatorAndTitles) {
  readContent("a,b,c,d\n", "first.csv");
  readContent("rt;subj\n", "second.csv");
  EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"rt", "subj"}));
  EXPECT_EQ(LMMdata::m_Separator, ";");
  EXPECT_EQ(LMMdata::m_NVariables, 2u);
  EXPECT_EQ(LMMdata::m_MaxLengthFactorName, 4u);
  EXPECT_EQ(LMMdata::m_InputFilePath, m_Dir + "/second.csv");
}

TEST_F(HeaderFile, LongFirstLineIsReadWhole) {
  std::string header;
  for (int i = 0; i < 200000; ++i) header += "column" + std::to_string(i) + ",";
  header.back() = '\n';  // about 2 MB, no trailing separator
  readContent(header + "1,2\n");
  // This has to be an ASSERT, because front() and back() below are undefined on an empty list.
  ASSERT_EQ(LMMdata::m_ColumnTitleVec.size(), 200000u);
  EXPECT_EQ(LMMdata::m_ColumnTitleVec.front(), "column0");
  EXPECT_EQ(LMMdata::m_ColumnTitleVec.back(), "column199999");
  // The longest title is "column199999": 6 letters and 6 digits.
  EXPECT_EQ(LMMdata::m_MaxLengthFactorName, 12u);
  EXPECT_EQ(LMMdata::m_Separator, ",");
}

TEST_F(HeaderFile, HeaderEndingAtTheSniffBoundaryIsComplete) {
  // The line feed right after the first 8 KB, and one inside them.
  for (const std::size_t length : {std::size_t{8191}, std::size_t{8192}, std::size_t{8193}}) {
    // With "a," in front, the line is exactly `length` bytes long and the line feed sits at that
    // offset. At 8191 it is the last byte of the first 8192, at 8192 the first byte after them.
    const std::string title(length - 2, 'x');
    readContent("a," + title + "\nrest\n");
    EXPECT_EQ(LMMdata::m_ColumnTitleVec, (Titles{"a", title})) << length;
  }
}

struct NoHeaderCase {
  const char* name;
  std::string content;
};

// Strings with NUL bytes are built with an explicit length, since a plain literal would end at the
// first one. In the last row the NUL stands at offset 10000, beyond the first 8 KB, so checking
// only the beginning of the line would miss it.
const NoHeaderCase kNoHeaderCases[] = {
    {"empty file", ""},
    {"empty first line", "\na,b,c\n"},
    {"empty first line with CR", "\r\na,b\r\n"},
    {"zip-like binary", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "rest,of;it\n"},
    {"UTF-16 text", std::string("\xFF\xFEr\0t\0,\0s\0\n\0", 12)},
    {"NUL late in a long first line", std::string(10000, 'a') + std::string(1, '\0') + "b,c\n"},
};

class NoHeaderCases : public HeaderFile, public testing::WithParamInterface<NoHeaderCase> {};

TEST_P(NoHeaderCases, LeaveAnEmptyTitleList) {
  // A good header is read first, so that the empty state must come from the second read and not
  // from the reset in SetUp. The path of the rejected file is recorded all the same.
  readContent("old,titles\n", "old.csv");
  const std::string path = readContent(GetParam().content);
  expectNoHeader();
  EXPECT_EQ(LMMdata::m_InputFilePath, path);
}

INSTANTIATE_TEST_SUITE_P(Read, NoHeaderCases, testing::ValuesIn(kNoHeaderCases),
                         [](const testing::TestParamInfo<NoHeaderCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST_F(HeaderFile, FileThatCannotBeOpenedLeavesAnEmptyTitleList) {
  readContent("old,titles\n", "old.csv");
  // A missing file, a folder and an empty path are treated alike: the old header goes and the path
  // is kept as given.
  for (const std::string& path : {m_Dir + "/missing.csv", m_Dir, std::string()}) {
    LMMdata::read(path);
    expectNoHeader();
    EXPECT_EQ(LMMdata::m_InputFilePath, path);
  }
}

TEST_F(HeaderFile, ReadLeavesClassificationAndRunStateAlone) {
  readContent("A,B,C\n", "first.csv");
  ASSERT_TRUE(LMMdata::Classified(1, 0, {false, false, true}, {false, false, false}));
  LMMdata::m_IComparison = 3;
  LMMdata::m_WorkOffline = true;
  // The new file has two columns, yet the random flags keep three entries and the names B and C:
  // they still describe the first file until Classified is called again.
  readContent("x;y\n", "second.csv");
  EXPECT_EQ(LMMdata::m_iRandom, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(LMMdata::m_RandomNames, (Titles{"B", "C"}));
  EXPECT_EQ(LMMdata::m_IComparison, 3u);
  EXPECT_TRUE(LMMdata::m_WorkOffline);
}

}  // namespace
