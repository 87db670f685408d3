// The line of the manual-run window, pasted into an interactive R that the
// user keeps open: the script must leave that session as it found it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "rrun/ComparisonScript.h"
#include "support/TestFiles.h"

namespace {

const RRunTest::DataSet kData{{"Participant", "Cond", "Freq", "RT"}};

class InteractiveRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
    m_DataPath = m_Dir + "/rt.csv";
    RRunTest::prepareStore(m_DataPath, kData);
    LMMdata::m_WorkOffline = true;
    LMMdata::m_CreateUserLibrary = true;
    LMMdata::write(RRunTest::formulas(kData));
    // A fatal failure here keeps the test body from running, so no test goes on to paste a script
    // that was never written.
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
  }

  // Runs these lines in one interactive R session and returns its transcript.
  std::string runInteractively(const std::string& lines) {
    // The file becomes R's standard input, and --interactive makes R treat its lines as typed
    // ones: after an error the session goes on with the next line.
    const std::string input = m_Dir + "/session.R";
    const std::string transcript = m_Dir + "/session.Rout";
    TestFiles::writeFile(input, lines);
    // Standard error is redirected after standard output, so both streams end up in the
    // transcript; in the other order the error messages would miss it.
    const std::string command = "R --vanilla --interactive --no-echo < " + RRunTest::shellQuoted(input) +
                                " > " + RRunTest::shellQuoted(transcript) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return TestFiles::readFile(transcript);
  }

  std::string m_Dir;
  std::string m_DataPath;
  // Held as a member so that the environment lasts through the test body instead of ending with
  // SetUp.
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

TEST_F(InteractiveRunTest, TwoRunsAndAnErrorOfTheUsersOwnLeaveTheErrorFileAlone) {
  const std::string pasted = ComparisonScript::sourceLine(LMMdata::printPath(LMMdata::Input, -1));
  // The user's handler and language are set before the first paste, and the user's own error comes
  // after the second, so anything the script leaves changed shows in the checks below.
  const std::string transcript = runInteractively(
      "options(error = function() cat(\"USER-HANDLER\\n\"))\n"
      "Sys.setenv(LANGUAGE = \"de\")\n" +
      pasted + "\n" + pasted +
      "\n"
      "stop(\"an error of the user's own\")\n"
      "cat(\"LANGUAGE:\", Sys.getenv(\"LANGUAGE\"), \"\\n\")\n");

  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Error, -1))) << transcript;
  EXPECT_NE(TestFiles::readFile(LMMdata::printPath(LMMdata::Result, -1)).find(','), std::string::npos);
  EXPECT_NE(transcript.find("USER-HANDLER"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("LANGUAGE: de"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("already exists"), std::string::npos) << transcript;
}

TEST_F(InteractiveRunTest, AScriptThatStopsKeepsItsReasonAndGivesTheHandlerBack) {
  // SetUp wrote the script for good data; only now does the file get "fast" in its single data
  // row, so the error arises while R runs.
  TestFiles::writeFile(m_DataPath, "Participant,Cond,Freq,RT\np1,a,1,fast\n");
  const std::string pasted = ComparisonScript::sourceLine(LMMdata::printPath(LMMdata::Input, -1));
  const std::string transcript =
      runInteractively("options(error = function() cat(\"USER-HANDLER\\n\"))\n" + pasted +
                       "\n"
                       "stop(\"an error of the user's own\")\n");

  // Comparing the whole content also shows that the later error, the user's own, added nothing to
  // the file.
  EXPECT_EQ(TestFiles::readFile(LMMdata::printPath(LMMdata::Error, -1)),
            "Column 'RT' must hold numbers, but row 1 below the titles holds \"fast\"\n")
      << transcript;
  EXPECT_NE(transcript.find("USER-HANDLER"), std::string::npos) << transcript;
}

}  // namespace
