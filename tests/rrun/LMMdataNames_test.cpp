/*
 * Checks the names that the store gives to output files, and the slashes of the path they start
 * from. The cases set m_InputFilePath, let BackslashToVirgule() derive m_VirgulePath from it, and
 * ask printPath() for the finished name. The current comparison number goes into that name unless
 * a third argument replaces it. All this state is static in LMMdata, so tests begin with a reset
 * store or reset it at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/LMMdata.h"
#include "support/TestFiles.h"

namespace {

// The path has no backslash, so the expected names are the same on every system.
class OutputNames : public testing::Test {
 protected:
  void SetUp() override {
    TestFiles::resetDataStore();
    LMMdata::m_InputFilePath = "C:/data/study/rt.csv";
    LMMdata::BackslashToVirgule();
  }
};

// For summaries and figures n is the model number, 1 or 2; kinds with a single file per comparison
// are asked for with -1.
struct NameCase {
  LMMdata::Suffix kind;
  int n;
  const char* name;
};

const NameCase kFirstComparison[] = {
    {LMMdata::Input, -1, "C:/data/study/rt.csv.1.R"},
    {LMMdata::Output, -1, "C:/data/study/rt.csv.1.Rout"},
    {LMMdata::Result, -1, "C:/data/study/rt.csv.1.Result"},
    {LMMdata::Warning, -1, "C:/data/study/rt.csv.1.Warning.txt"},
    {LMMdata::Summary, 1, "C:/data/study/rt.csv.1.lmm.model_1.summary.txt"},
    {LMMdata::Summary, 2, "C:/data/study/rt.csv.1.lmm.model_2.summary.txt"},
    {LMMdata::Linearity, 1, "C:/data/study/rt.csv.1.lmm.model_1.linearity.pdf"},
    {LMMdata::Linearity, 2, "C:/data/study/rt.csv.1.lmm.model_2.linearity.pdf"},
    {LMMdata::Normality, 1, "C:/data/study/rt.csv.1.lmm.model_1.normality.pdf"},
    {LMMdata::Normality, 2, "C:/data/study/rt.csv.1.lmm.model_2.normality.pdf"},
};

TEST_F(OutputNames, FirstComparisonOnTheExampleFile) {
  LMMdata::m_IComparison = 1;
  for (const NameCase& c : kFirstComparison) {
    EXPECT_EQ(LMMdata::printPath(c.kind, c.n), c.name) << "kind " << c.kind << ", n " << c.n;
    // Naming the current comparison explicitly must give the same name as leaving the argument
    // out.
    EXPECT_EQ(LMMdata::printPath(c.kind, c.n, 1), c.name) << "kind " << c.kind << ", n " << c.n;
  }
}

TEST_F(OutputNames, BeforeTheFirstScriptTheNumberIsZero) {
  EXPECT_EQ(LMMdata::getIComparison(), 0u);
  EXPECT_EQ(LMMdata::printPath(LMMdata::Input, -1), "C:/data/study/rt.csv.0.R");
  EXPECT_EQ(LMMdata::printPath(LMMdata::Summary, 2), "C:/data/study/rt.csv.0.lmm.model_2.summary.txt");
}

TEST_F(OutputNames, GivenComparisonNumberReplacesTheCurrentOne) {
  LMMdata::m_IComparison = 5;
  EXPECT_EQ(LMMdata::getIComparison(), 5u);
  EXPECT_EQ(LMMdata::printPath(LMMdata::Result, -1, 2), "C:/data/study/rt.csv.2.Result");
  // The number 12 counts for this call alone: the next call without it is back at 5, and the
  // counter itself stays untouched.
  EXPECT_EQ(LMMdata::printPath(LMMdata::Normality, 1, 12),
            "C:/data/study/rt.csv.12.lmm.model_1.normality.pdf");
  EXPECT_EQ(LMMdata::printPath(LMMdata::Result, -1), "C:/data/study/rt.csv.5.Result");
  EXPECT_EQ(LMMdata::m_IComparison, 5u);
}

TEST_F(OutputNames, NumbersContinueAcrossDataFiles) {
  LMMdata::m_IComparison = 2;
  LMMdata::m_InputFilePath = "D:/other/acc.txt";
  LMMdata::BackslashToVirgule();
  // Changing the data file does not restart the count: 2 goes up to 3, which is the number in the
  // new file's name.
  LMMdata::m_IComparison += 1;
  EXPECT_EQ(LMMdata::printPath(LMMdata::Input, -1), "D:/other/acc.txt.3.R");
}

// On Windows every backslash becomes a forward slash; elsewhere a backslash
// is an ordinary character of a file name and the path stays as it is.
struct PathCase {
  const char* path;
  const char* onWindows;
};

// The bytes C3 B6 are one UTF-8 letter and must pass through unchanged. A hex escape takes in
// every hex digit that follows it, so a letter from a to f right after B6 would need a split
// literal.
const PathCase kPaths[] = {
    {"/home/ana/study/rt.csv", "/home/ana/study/rt.csv"},
    {"rt.csv", "rt.csv"},
    {"C:\\data\\study\\rt.csv", "C:/data/study/rt.csv"},
    {"\\\\server\\share\\a b\\rt.csv", "//server/share/a b/rt.csv"},
    {"C:\\Users\\J\xC3\xB6rg\\\"q\"\\rt.csv", "C:/Users/J\xC3\xB6rg/\"q\"/rt.csv"},
    {"/home/ana/Study\\Session 1/rt.csv", "/home/ana/Study/Session 1/rt.csv"},
    {"", ""},
};

TEST(BackslashToVirgule, TurnsBackslashesIntoSlashesOnWindowsOnly) {
  for (const PathCase& c : kPaths) {
    LMMdata::m_InputFilePath = c.path;
    LMMdata::BackslashToVirgule();
#ifdef _WIN32
    EXPECT_EQ(LMMdata::m_VirgulePath, c.onWindows);
#else
    EXPECT_EQ(LMMdata::m_VirgulePath, c.path);
#endif
    // Only m_VirgulePath is converted; the path as it was entered stays the same on all systems.
    EXPECT_EQ(LMMdata::m_InputFilePath, c.path);
  }
  TestFiles::resetDataStore();
}

TEST(BackslashToVirgule, ReadingAFileSetsBothPaths) {
  TestFiles::resetDataStore();
  const std::string dir = TestFiles::makeTempDir();
  const std::string path = dir + "/rt.csv";
  TestFiles::writeFile(path, "rt,subj\n");
  // No call of BackslashToVirgule() follows here, so read() itself has to fill m_VirgulePath.
  LMMdata::read(path);
  EXPECT_EQ(LMMdata::m_InputFilePath, path);
  EXPECT_EQ(LMMdata::m_VirgulePath, path);
  EXPECT_EQ(LMMdata::printPath(LMMdata::Warning, -1), path + ".0.Warning.txt");
  TestFiles::removeAll(dir);
  // The store would otherwise keep the path of a deleted folder for the tests that follow.
  TestFiles::resetDataStore();
}

}  // namespace
