/*
 * Runs whole comparisons with a real R, from the data file through the generated script to the
 * result files. The order matters: prepareStore() sets up the data, write() makes the script and
 * moves on to a new comparison number, m_RDirectory names the R to use, and RunR() starts it.
 * RunR() returns the text for the user or "_ERROR_", while GetLastErrorR() tells the cases apart:
 * 0 when R ran to its end, 1 when no R was found, 2 when the script was not written, 3 when R
 * stopped on an error. printPath() follows the current comparison number, so outputs are read
 * before the next write().
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "data/Txt.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::DataSet;
using RRunTest::EnvGuard;

// Every run happens with HOME and the configuration folder in a temporary
// folder, offline, with the R of this machine.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
  }

  // Writes the data, the script for the two models and runs R on it.
  std::string compare(const DataSet& data, const std::string& folder) {
    m_DataPath = folder + "/rt.csv";
    RRunTest::prepareStore(m_DataPath, data);
    // Kept so that the tests can show that a run leaves the user's data file byte for byte as it
    // was.
    m_DataBefore = TestFiles::readFile(m_DataPath);
    LMMdata::write(RRunTest::formulas(data));
    // A fatal assertion is not possible in a function that returns a value, so a failure here is
    // noted and the run goes on.
    EXPECT_TRUE(LMMdata::m_LastInputWritten);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    return LMMdata::RunR();
  }

  std::string successText() const {
    // Uses the path stored by compare(), which therefore has to run first.
    return Txt::endl + "Summaries, diagnostic figures and results saved in same folder as " + m_DataPath +
           Txt::endl;
  }

  std::string resultLine() const { return TestFiles::readFile(LMMdata::printPath(LMMdata::Result, -1)); }

  void expectResultMatchesR(const DataSet& data) {
    const std::string line = resultLine();
    // Two commas mean three values. The count also rules out that the comparison below passes with
    // two empty strings.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 2) << line;
    EXPECT_EQ(line, RRunTest::referenceResult(m_DataPath, data, m_Dir));
  }

  std::string m_Dir;
  std::string m_DataPath;
  std::string m_DataBefore;
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

const DataSet kPlain{{"Participant", "Cond", "Freq", "RT"}};

TEST_F(RunnerTest, CompleteRunGivesTheResultOfRsOwnTest) {
  const std::string text = compare(kPlain, m_Dir);

  EXPECT_EQ(LMMdata::GetLastErrorR(), 0);
  EXPECT_EQ(text, successText());
  EXPECT_FALSE(LMMdata::m_AnyWarnings);
  expectResultMatchesR(kPlain);
  for (int n : {1, 2}) {
    EXPECT_NE(TestFiles::readFile(LMMdata::printPath(LMMdata::Summary, n)).find("Linear mixed model fit"),
              std::string::npos);
    // A search from the end that may start no later than position 0 can match only at the very
    // beginning, so 0 means that the file starts with the PDF signature.
    EXPECT_EQ(TestFiles::readFile(LMMdata::printPath(LMMdata::Linearity, n)).rfind("%PDF", 0), 0u);
    EXPECT_EQ(TestFiles::readFile(LMMdata::printPath(LMMdata::Normality, n)).rfind("%PDF", 0), 0u);
  }
  EXPECT_FALSE(TestFiles::readFile(LMMdata::printPath(LMMdata::Output, -1)).empty());
  EXPECT_EQ(TestFiles::readFile(m_DataPath), m_DataBefore);
}

TEST_F(RunnerTest, WarningsFileAddsTheWarningsPart) {
  // The fifth column is the only difference from kPlain, and it is what has to bring R to warn.
  const DataSet data{{"Participant", "Cond", "Freq", "RT", "Big"}};
  const std::string text = compare(data, m_Dir);

  EXPECT_EQ(LMMdata::GetLastErrorR(), 0);
  EXPECT_TRUE(LMMdata::m_AnyWarnings);
  EXPECT_TRUE(TestFiles::exists(LMMdata::printPath(LMMdata::Warning, -1)));
  // The success text already ends with a line end, so the second one puts an empty line before the
  // note.
  EXPECT_EQ(text, successText() + Txt::endl + "Note that there may also be some warnings:details are in " +
                      LMMdata::printPath(LMMdata::Warning, -1));
  expectResultMatchesR(data);
  EXPECT_EQ(TestFiles::readFile(m_DataPath), m_DataBefore);
}

TEST_F(RunnerTest, RStoppingOnAnErrorIsStatusThreeWithItsReason) {
  RRunTest::prepareStore(m_Dir + "/rt.csv", kPlain);
  const std::string dataBefore = TestFiles::readFile(m_Dir + "/rt.csv");
  // The formula names a column that the data lacks. The script itself is written as usual, and the
  // error comes up only inside R.
  LMMdata::write({"NoSuchColumn + (1|Participant)", "(1|Participant)"});
  LMMdata::m_RDirectory = RRunTest::kRFolder;

  EXPECT_EQ(LMMdata::RunR(), "_ERROR_");
  EXPECT_EQ(LMMdata::GetLastErrorR(), 3);
  EXPECT_NE(LMMdata::ReadError().find("undefined columns selected"), std::string::npos)
      << LMMdata::ReadError();
  // The reason has to be in R's own output as well as in the text that ReadError() returns.
  EXPECT_NE(TestFiles::readFile(LMMdata::printPath(LMMdata::Output, -1)).find("undefined columns selected"),
            std::string::npos);
  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Result, -1)));
  EXPECT_EQ(TestFiles::readFile(m_Dir + "/rt.csv"), dataBefore);
}

TEST_F(RunnerTest, FolderWithoutRIsStatusOne) {
  RRunTest::prepareStore(m_Dir + "/rt.csv", kPlain);
  LMMdata::write(RRunTest::formulas(kPlain));
  // An existing bin folder with no R in it: the presence of the folder must not be enough to pass
  // for an installation.
  std::filesystem::create_directories(m_Dir + "/NotR/bin");
  for (const std::string& folder : {m_Dir + "/NotR", m_Dir + "/missing", std::string("relative/nowhere")}) {
    SCOPED_TRACE(folder);
    LMMdata::m_RDirectory = folder;
    // Cleared in each round, so that a status of 1 comes from this folder and not from the one
    // before.
    LMMdata::m_LastErrorR = 0;
    EXPECT_EQ(LMMdata::RunR(), "_ERROR_");
    EXPECT_EQ(LMMdata::GetLastErrorR(), 1);
  }
}

TEST_F(RunnerTest, RunWithoutResultFileSaysScriptWasRun) {
  RRunTest::prepareStore(m_Dir + "/rt.csv", kPlain);
  LMMdata::write(RRunTest::formulas(kPlain));
  // A script that R runs to the end without writing a result.
  TestFiles::writeFile(LMMdata::printPath(LMMdata::Input, -1), "x <- 1\n");
  LMMdata::m_RDirectory = RRunTest::kRFolder;

  EXPECT_EQ(LMMdata::RunR(),
            "Script was run in R" + Txt::endl + "However, there may be an error trying to open .Result file");
  // R itself ended well, so the status stays 0 and only the returned text tells of the missing
  // result.
  EXPECT_EQ(LMMdata::GetLastErrorR(), 0);
}

TEST_F(RunnerTest, UnwrittenScriptIsStatusTwoWhateverRDid) {
  const std::string folder = m_Dir + "/stick";
  std::filesystem::create_directories(folder);
  RRunTest::prepareStore(folder + "/rt.csv", kPlain);
  // The folder disappears between prepareStore() and write(), so the script has nowhere to go,
  // much like a memory stick that was pulled out.
  TestFiles::removeAll(folder);
  LMMdata::write(RRunTest::formulas(kPlain));
  // The R folder is a working one, so the status can only come from the script that was not
  // written.
  LMMdata::m_RDirectory = RRunTest::kRFolder;

  EXPECT_EQ(LMMdata::RunR(), "_ERROR_");
  EXPECT_EQ(LMMdata::GetLastErrorR(), 2);
}

TEST_F(RunnerTest, TwoRunsPutTheRBinFolderTwiceInFrontOfPath) {
  // Copied into a string at once, because the memory that getenv() points to may change when the
  // run sets PATH.
  const std::string oldPath = std::getenv("PATH");
  compare(kPlain, m_Dir);
  // Read before the next write(), after which resultLine() looks at the file of comparison 2.
  const std::string first = resultLine();
  LMMdata::write(RRunTest::formulas(kPlain));
  EXPECT_EQ(LMMdata::m_IComparison, 2u);
  LMMdata::RunR();

  EXPECT_EQ(LMMdata::GetLastErrorR(), 0);
#ifdef _WIN32
  const std::string bin = RRunTest::kRFolder + "\\bin;";
#else
  const std::string bin = "/usr/lib/R/bin:";
#endif
  // Each run puts the folder in front without looking whether it is there already, so two runs
  // give bin, bin and then the old value.
  EXPECT_EQ(std::string(std::getenv("PATH")), bin + bin + oldPath);
  EXPECT_EQ(resultLine(), first);
  EXPECT_EQ(TestFiles::readFile(m_DataPath), m_DataBefore);
}

TEST_F(RunnerTest, HostileTitlesAndFolderRunNothing) {
  // This file appears only if a command inside one of the names below is carried out.
  const std::string marker = m_Dir + "/owned";
#ifdef _WIN32
  // Windows refuses a double quote, and the colon of the marker's path, in a
  // file name: R code in this folder's name would end R with status 9.
  const std::string folder = m_Dir + "/a');q(status = 9);('$(exit 9)";
#else
  // The name closes a quoted R string and also holds a shell substitution. The marker's path
  // brings slashes with it, so this is a chain of nested folders, which create_directories() makes
  // in one call.
  const std::string folder = m_Dir + "/a\");system(\"touch " + marker + "\");(\"'$(touch " + marker + ")";
#endif
  std::filesystem::create_directories(folder);
  // Quotes, backticks and brackets in the titles would end a quoted name early if they were put
  // into the script unescaped.
  const DataSet data{
      {"x[system('touch " + marker + "')]", "a`)+system('touch " + marker + "')+(`", "Freq", "RT"}};
  const std::string text = compare(data, folder);

  EXPECT_FALSE(TestFiles::exists(marker));
  EXPECT_EQ(LMMdata::GetLastErrorR(), 0) << TestFiles::readFile(LMMdata::printPath(LMMdata::Output, -1));
  EXPECT_EQ(text, successText());
  // The titles must also still work as column names: the result has to equal the reference for the
  // same data.
  expectResultMatchesR(data);
  EXPECT_EQ(TestFiles::readFile(m_DataPath), m_DataBefore);
}

TEST_F(RunnerTest, UnusualTitlesGiveACompleteRun) {
  struct Case {
    const char* what;
    DataSet data;
  };
  // In the second case the title line holds "cond ""A""" with doubled quotes, which a CSV reader
  // takes as the title cond "A". The words of the third case cannot stand as bare names in R.
  const Case cases[] = {
      {"blanks", {{" subject id ", "the cond", "word freq", "reaction time"}}},
      {"quotes as write.csv writes them", {{"\"Participant\"", "\"cond \"\"A\"\"\"", "\"Freq\"", "\"RT\""}}},
      {"R keywords", {{"if", "TRUE", "function", "NA"}}},
      {"non-ASCII letters", {{"Teilnehmer", "Bedingung", "Häufigkeit", "Größe"}, ";"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets a folder of its own, named after it, so no run finds the files of another;
    // most of these names contain blanks too.
    const std::string folder = m_Dir + "/" + c.what;
    std::filesystem::create_directories(folder);
    const std::string text = compare(c.data, folder);
    EXPECT_EQ(LMMdata::GetLastErrorR(), 0) << TestFiles::readFile(LMMdata::printPath(LMMdata::Output, -1));
    EXPECT_EQ(text, successText());
    expectResultMatchesR(c.data);
    EXPECT_EQ(TestFiles::readFile(m_DataPath), m_DataBefore);
  }
}

}  // namespace
