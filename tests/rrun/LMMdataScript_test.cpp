/*
 * Checks the R script that LMMdata writes for a comparison of two models: its text, the number in
 * its file name, and its treatment of files already in the folder. Each test goes through the same
 * steps in the same order: write a small data file, read it, classify its columns by their place
 * in the header, then write the script. LMMdata keeps its state for the whole process, so a test
 * starts by resetting the store and looks at the result both in that state and on the disk. R
 * itself is not run here; the script is compared as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::lines;

std::string expectedDir() { return std::string(PELVOX_TEST_DATA_DIR) + "/../rrun/expected"; }

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again: turning "\n" into "\r\n" would otherwise find the same newline for ever. `from` must not
// be empty, since an empty string is found at every place.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { m_Dir = TestFiles::makeTempDir(); }
  void TearDown() override { TestFiles::removeAll(m_Dir); }

  // Participant, Item (random), A (factor), RT (response), Freq (covariate),
  // B (factor); classified in another order than the header's.
  void prepareSixColumns(const std::string& dataPath) {
    // The reset also starts the count of comparisons afresh. Reading a new file does not do that,
    // and the tests that expect number 1, or 3 in every round of a loop, depend on it.
    TestFiles::resetDataStore();
    TestFiles::writeFile(dataPath, "Participant;Item;A;RT;Freq;B\np1;i1;a;500;3;x\n");
    LMMdata::read(dataPath);
    // Columns are counted from 0: Participant is 0 and the response RT is 3. The first list marks
    // the random Item (1), the second the covariate Freq (4). A and B are marked in neither and so
    // are left as factors. A failed assertion leaves only this helper, not the test that called
    // it.
    ASSERT_TRUE(LMMdata::Classified(0, 3, {false, true, false, false, false, false},
                                    {false, false, false, false, true, false}));
  }

  std::vector<std::string> sixColumnFormulas() const {
    // Only the right-hand sides are given; the script puts the response from the classification
    // before them. The two models differ in the interaction alone.
    return {"A + B + A:B + (1|Participant) + (1|Item)", "A + B + (1|Participant) + (1|Item)"};
  }

  // The script is a text file with the system's line ends.
  std::string scriptText() const { return TestFiles::readText(LMMdata::printPath(LMMdata::Input, -1)); }

  std::vector<std::string> factorLines() const {
    std::vector<std::string> found;
    // rfind with position 0 is a test of the line's beginning. Asking for as.factor as well leaves
    // out lines that do something else to a column, and the order of the script is kept.
    for (const std::string& line : lines(scriptText()))
      if (line.rfind("dataObj$", 0) == 0 && line.find("as.factor") != std::string::npos)
        found.push_back(line);
    return found;
  }

  // A new folder for each test, so no output of another test takes a number.
  std::string m_Dir;
};

TEST_F(ScriptTest, WholeScriptMatchesTheCheckedFile) {
  const std::string dataPath = m_Dir + "/rt.csv";
  prepareSixColumns(dataPath);
  // Both options become lines of the script, so they must be the ones the expected file was made
  // with.
  LMMdata::m_WorkOffline = false;
  LMMdata::m_CreateUserLibrary = true;

  LMMdata::write(sixColumnFormulas());

  EXPECT_TRUE(LMMdata::m_LastInputWritten);
  EXPECT_EQ(LMMdata::m_IComparison, 1u);
  EXPECT_EQ(LMMdata::GetLastErrorR(), 0);
  // The expected file has @DATA@ wherever the data file's path belongs, because the temporary
  // folder differs from run to run.
  const std::string expected = TestFiles::readFile(expectedDir() + "/six_columns.1.R");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(scriptText(), replaceAll(expected, "@DATA@", dataPath));
#ifdef _WIN32
  // Every line ends as Windows' text files do.
  EXPECT_EQ(TestFiles::readFile(LMMdata::printPath(LMMdata::Input, -1)),
            replaceAll(replaceAll(expected, "@DATA@", dataPath), "\n", "\r\n"));
#endif
}

TEST_F(ScriptTest, RunOptionsSetTheirTwoLines) {
  struct Case {
    bool offline;
    bool userLibrary;
    const char* offlineLine;
    const char* userLibraryLine;
  };
  const Case cases[] = {
      {false, false, "workOffline <- FALSE", "createUserDirectory <- FALSE"},
      {true, false, "workOffline <- TRUE", "createUserDirectory <- FALSE"},
      {false, true, "workOffline <- FALSE", "createUserDirectory <- TRUE"},
      {true, true, "workOffline <- TRUE", "createUserDirectory <- TRUE"},
  };
  // Classifying once is enough: each write takes the next number, and scriptText reads the script
  // written last.
  prepareSixColumns(m_Dir + "/rt.csv");
  for (const Case& c : cases) {
    LMMdata::setOffLine(c.offline);
    LMMdata::setCreateUserLibrary(c.userLibrary);
    LMMdata::write(sixColumnFormulas());
    const std::vector<std::string> all = lines(scriptText());
    // The two option lines are found by their place, directly after the line of needed packages,
    // the offline one first.
    const auto offline = std::find(all.begin(), all.end(), "neededPackages <- \"lme4\"") + 1;
    ASSERT_LT(offline + 1, all.end());
    EXPECT_EQ(*offline, c.offlineLine);
    EXPECT_EQ(*(offline + 1), c.userLibraryLine);
  }
}

TEST_F(ScriptTest, FactorLinesFollowTheHeaderOrder) {
  prepareSixColumns(m_Dir + "/rt.csv");
  LMMdata::write(sixColumnFormulas());
  // A is column 2 and B column 5 of the header. The participant, the item, the response and the
  // covariate get no such line.
  EXPECT_EQ(factorLines(),
            (std::vector<std::string>{"dataObj$A <- as.factor(type.convert(dataObj$A, as.is = TRUE))",
                                      "dataObj$B <- as.factor(type.convert(dataObj$B, as.is = TRUE))"}));
}

TEST_F(ScriptTest, NoFactorLinesWhenNoColumnQualifies) {
  const std::string dataPath = m_Dir + "/rt.csv";
  TestFiles::resetDataStore();
  TestFiles::writeFile(dataPath, "Participant,RT,Freq\n");
  LMMdata::read(dataPath);
  // Each of the three columns has a role: participant, response and covariate. Nothing is left to
  // become a factor.
  ASSERT_TRUE(LMMdata::Classified(0, 1, {false, false, false}, {false, false, true}));
  LMMdata::write({"Freq + (1|Participant)", "(1|Participant)"});

  EXPECT_TRUE(factorLines().empty());
  const std::vector<std::string> all = lines(scriptText());
  const auto set =
      std::find(all.begin(), all.end(),
                "#Set \"fixed\" explanatory variables as categorical, unless defined otherwise by user");
  ASSERT_NE(set, all.end());
  // The heading stays even with nothing under it, followed by the empty line and the next heading.
  EXPECT_EQ(*(set + 1), "");
  EXPECT_EQ(*(set + 2), "#Check that each model can be fitted to these data");
}

// A backslash in a folder name is read as the system reads a path: on POSIX
// systems it is an ordinary character of a file name, so the outputs go into
// the folder of that very name; on Windows it separates folders, and R is
// given the path with forward slashes. Either way the outputs go beside the
// data file.
TEST_F(ScriptTest, BackslashInAFolderNameIsReadAsTheSystemReadsIt) {
  const std::string folder = m_Dir + "/Study\\Session 1";
#ifdef _WIN32
  const std::string written = m_Dir + "/Study/Session 1", inR = written;
#else
  // `written` is the folder on the disk, `inR` the same path as it stands inside an R string.
  // There a backslash has to be doubled, so the one in the name becomes two in the script, which
  // are four in this literal.
  const std::string written = folder, inR = m_Dir + "/Study\\\\Session 1";
#endif
  std::filesystem::create_directories(folder);
  TestFiles::resetDataStore();
  TestFiles::writeFile(folder + "/rt.csv", "Participant;A;RT\n");
  LMMdata::read(folder + "/rt.csv");
  ASSERT_TRUE(LMMdata::Classified(0, 2, {false, false, false}, {false, false, false}));
  LMMdata::write({"A + (1|Participant)", "(1|Participant)"});

  ASSERT_TRUE(LMMdata::m_LastInputWritten);
  const std::string script = TestFiles::readText(written + "/rt.csv.1.R");
  EXPECT_NE(script.find("dataFile <- \"" + inR + "/rt.csv\"\n"), std::string::npos) << script;
  EXPECT_NE(script.find("write(rt, file = \"" + inR + "/rt.csv.1.Result\""), std::string::npos);
#ifdef _WIN32
  EXPECT_EQ(script.find("Study\\"), std::string::npos) << script;
#endif
}

TEST_F(ScriptTest, SecondComparisonTakesNumberTwoAndKeepsTheFirstScript) {
  prepareSixColumns(m_Dir + "/rt.csv");
  LMMdata::write(sixColumnFormulas());
  const std::string first = scriptText();
  LMMdata::write({"A + (1|Participant)", "(1|Participant)"});

  EXPECT_EQ(LMMdata::m_IComparison, 2u);
  EXPECT_EQ(TestFiles::readText(m_Dir + "/rt.csv.1.R"), first);
  const std::string second = TestFiles::readText(m_Dir + "/rt.csv.2.R");
  // No output of the second script may carry the first one's number, or running it would overwrite
  // the first comparison's files.
  EXPECT_EQ(second.find(".1."), std::string::npos);
  for (const char* name : {"rt.csv.2.lmm.model_1.summary.txt", "rt.csv.2.lmm.model_2.linearity.pdf",
                           "rt.csv.2.lmm.model_2.normality.pdf", "rt.csv.2.Result", "rt.csv.2.Warning.txt"})
    EXPECT_NE(second.find(m_Dir + "/" + name), std::string::npos) << name;
}

TEST_F(ScriptTest, ANewDataFileContinuesTheCount) {
  prepareSixColumns(m_Dir + "/rt.csv");
  LMMdata::write(sixColumnFormulas());
  const unsigned counter = LMMdata::m_IComparison;
  TestFiles::writeFile(m_Dir + "/other.csv", "Participant;A;RT\n");
  LMMdata::read(m_Dir + "/other.csv");
  ASSERT_TRUE(LMMdata::Classified(0, 2, {false, false, false}, {false, false, false}));
  LMMdata::write({"A + (1|Participant)", "(1|Participant)"});
  // The count belongs to the session and not to the data file: other.csv starts at 2 although it
  // has no script numbered 1.
  EXPECT_EQ(LMMdata::m_IComparison, counter + 1);
  EXPECT_TRUE(TestFiles::exists(m_Dir + "/other.csv.2.R"));
}

TEST_F(ScriptTest, EarlierOutputsOfAnyKindAreSkippedAndKept) {
  const char* earlier[] = {"rt.csv.1.R",
                           "rt.csv.1.Rout",
                           "rt.csv.1.Result",
                           "rt.csv.1.Warning.txt",
                           "rt.csv.1.lmm.model_1.summary.txt",
                           "rt.csv.1.lmm.model_2.summary.txt",
                           "rt.csv.1.lmm.model_1.linearity.pdf",
                           "rt.csv.1.lmm.model_2.linearity.pdf",
                           "rt.csv.1.lmm.model_1.normality.pdf",
                           "rt.csv.1.lmm.model_2.normality.pdf"};
  for (const char* name : earlier) {
    SCOPED_TRACE(name);
    // The folder is emptied in every round. The script numbered 3 of the round before would
    // otherwise take that number too.
    TestFiles::removeAll(m_Dir);
    std::filesystem::create_directories(m_Dir);
    prepareSixColumns(m_Dir + "/rt.csv");
    const std::string dataBefore = TestFiles::readFile(m_Dir + "/rt.csv");
    // These files appear only after the data were read, so the taken numbers must be looked for
    // when the script is written. One file of any kind takes its number: this one takes 1, the
    // transcript below takes 2, and the script gets 3.
    TestFiles::writeFile(m_Dir + "/" + name, "yesterday's analysis");
    TestFiles::writeFile(m_Dir + "/rt.csv.2.Rout", "and the day before");

    LMMdata::write(sixColumnFormulas());

    EXPECT_EQ(LMMdata::m_IComparison, 3u);
    EXPECT_TRUE(TestFiles::exists(m_Dir + "/rt.csv.3.R"));
    EXPECT_EQ(TestFiles::readFile(m_Dir + "/" + name), "yesterday's analysis");
    EXPECT_EQ(TestFiles::readFile(m_Dir + "/rt.csv.2.Rout"), "and the day before");
    EXPECT_FALSE(TestFiles::exists(m_Dir + "/rt.csv.2.R"));
    EXPECT_EQ(TestFiles::readFile(m_Dir + "/rt.csv"), dataBefore);
  }
}

TEST_F(ScriptTest, FolderGoneLeavesTheScriptUnwrittenAndItsNumberToTheNextPress) {
  const std::string folder = m_Dir + "/stick";
  std::filesystem::create_directories(folder);
  prepareSixColumns(folder + "/rt.csv");
  // The folder goes after the reading, as when a memory stick is pulled out: the columns are still
  // known, but the script has nowhere to go.
  TestFiles::removeAll(folder);

  LMMdata::write(sixColumnFormulas());

  EXPECT_FALSE(LMMdata::m_LastInputWritten);
  EXPECT_EQ(LMMdata::GetLastErrorR(), 2);
  // The failed press already shows number 1, and the next one gets 1 again instead of 2, so no
  // number is lost.
  EXPECT_EQ(LMMdata::m_IComparison, 1u);
  EXPECT_FALSE(TestFiles::exists(folder));
  EXPECT_FALSE(TestFiles::exists(folder + "/rt.csv.1.R"));

  // The folder comes back without the data file. Writing works all the same, from what was read
  // before.
  std::filesystem::create_directories(folder);
  LMMdata::write(sixColumnFormulas());
  EXPECT_TRUE(LMMdata::m_LastInputWritten);
  EXPECT_EQ(LMMdata::m_IComparison, 1u);
  EXPECT_TRUE(TestFiles::exists(folder + "/rt.csv.1.R"));
}

TEST_F(ScriptTest, OrdinaryNamesKeepThePlainReadLine) {
  prepareSixColumns(m_Dir + "/rt.csv");
  LMMdata::write(sixColumnFormulas());
  // check.names is the argument by which R's reading functions are told whether to alter column
  // names. Ordinary names need no such care.
  EXPECT_EQ(scriptText().find("check.names"), std::string::npos);
}

// Row names (an empty first title) are read under a name no column has and
// never turned into factors or numbers.
TEST_F(ScriptTest, RowNamesColumnIsReadUnderANameOfItsOwnAndNotUsed) {
  struct Case {
    std::string header;
    std::string rowNames;  // the name it is read under
    std::string titles;
  };
  // In the first case no column is called row.names, so that name is free. In the second row.names
  // and row.names.1 are both taken, so the next number, 2, is used.
  const Case cases[] = {
      {"\"\",\"s\",\"c\",\"RT\"", "row.names", "c(\"row.names\", \"s\", \"c\", \"RT\")"},
      {",s,row.names,row.names.1", "row.names.2",
       "c(\"row.names.2\", \"s\", \"row.names\", \"row.names.1\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    TestFiles::resetDataStore();
    TestFiles::writeFile(m_Dir + "/rt.csv", c.header + "\n1,s1,a,500\n");
    LMMdata::read(m_Dir + "/rt.csv");
    // The column of row names is not counted: s is column 0, and the response, column 2, is RT in
    // the first case and row.names.1 in the second. This leaves one factor, c or row.names.
    ASSERT_TRUE(LMMdata::Classified(0, 2, {false, false, false}, {false, false, false}));
    LMMdata::write({"(1|s)", "(1|s)"});
    const std::string script = scriptText();
    EXPECT_NE(script.find("dataTitles <- " + c.titles + "\n"), std::string::npos) << script;
    EXPECT_EQ(factorLines().size(), 1u);
    const std::string quoted = "\"" + c.rowNames + "\"";
    // The first and the last place are the same only if the name occurs once, and the check above
    // has found it in the titles.
    EXPECT_EQ(script.find(quoted), script.rfind(quoted)) << "used beyond the list of titles";
    EXPECT_EQ(script.find("dataObj$" + c.rowNames + " "), std::string::npos);
  }
}

TEST_F(ScriptTest, OddNamesAreBackquotedAndStringsEscaped) {
#ifdef _WIN32
  // Windows refuses a double quote in a file name.
  const std::string folder = m_Dir + "/it's here";
  const std::string escapedFolder = m_Dir + "/it\\'s here";
#else
  const std::string folder = m_Dir + "/it's \"here\"";
  // Both kinds of quotes are escaped whichever kind encloses the string: the summary path below
  // stands in double quotes, the normality path in single ones.
  const std::string escapedFolder = m_Dir + "/it\\'s \\\"here\\\"";
#endif
  std::filesystem::create_directories(folder);
  TestFiles::resetDataStore();
  // Within a quoted title a doubled quote stands for one, so the third column is called cond "A".
  TestFiles::writeFile(folder + "/rt.csv", "subject id,x[system('id')],\"cond \"\"A\"\"\",if,RT`s\n");
  LMMdata::read(folder + "/rt.csv");
  ASSERT_TRUE(
      LMMdata::Classified(0, 4, {false, false, false, false, false}, {false, false, false, true, false}));
  // The formulas arrive with their names already backquoted; the response is backquoted by the
  // script's writer.
  LMMdata::write({"`x[system('id')]` + (1|`subject id`)", "(1|`subject id`)"});

  const std::string script = scriptText();
  EXPECT_NE(script.find("dataFile <- \"" + escapedFolder + "/rt.csv\"\n"), std::string::npos);
  EXPECT_NE(
      script.find("dataTitles <- c(\"subject id\", \"x[system(\\'id\\')]\", \"cond \\\"A\\\"\", \"if\", "
                  "\"RT`s\")\n"),
      std::string::npos);
  EXPECT_NE(script.find("summary = \"" + escapedFolder + "/rt.csv.1.lmm.model_1.summary.txt\", "),
            std::string::npos);
  EXPECT_NE(script.find("normality = '" + escapedFolder + "/rt.csv.1.lmm.model_2.normality.pdf', "),
            std::string::npos);
  // The column `if` gets no line because it is the covariate. Inside backquotes the apostrophes
  // and double quotes stay as they are.
  EXPECT_EQ(
      factorLines(),
      (std::vector<std::string>{
          "dataObj$`x[system('id')]` <- as.factor(type.convert(dataObj$`x[system('id')]`, as.is = TRUE))",
          "dataObj$`cond \"A\"` <- as.factor(type.convert(dataObj$`cond \"A\"`, as.is = TRUE))"}));
  // A backquote within a name needs a backslash, as in RT`s. The second model has no fixed part,
  // so nothing stands between the tilde and the plus sign, which leaves two spaces; R accepts a
  // formula that begins with a plus.
  EXPECT_NE(script.find("modelFormulas <- list(`RT\\`s` ~ `x[system('id')]` + (1|`subject id`), `RT\\`s` ~  + "
                        "(1|`subject id`))\n"),
            std::string::npos);
}

}  // namespace
