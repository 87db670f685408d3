// Faults a comparison run must survive, on this machine's R and lme4: each
// run is judged as the runner judges it, nothing is reported that did not
// happen, and the data file is left exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "FaultData.h"
#include "FaultR.h"
#include "data/LMMdata.h"
#include "data/Txt.h"
#include "rrun/RRunTest.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;

const std::vector<std::string> kSlopeAgainstIntercept = {"cond + cov + (cov|participant)",
                                                         "cond + cov + (1|participant)"};

class FaultRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Dir = TestFiles::makeTempDir();
    m_Home = std::make_unique<EnvGuard>("HOME", m_Dir);
    m_Config = std::make_unique<EnvGuard>("XDG_CONFIG_HOME", m_Dir + "/config");
    m_Path = std::make_unique<EnvGuard>("PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    m_DataPath = m_Dir + "/data.csv";
  }
  void TearDown() override {
    if (!m_DataBefore.empty() || TestFiles::exists(m_DataPath)) {
      EXPECT_EQ(m_DataBefore, TestFiles::readFile(m_DataPath)) << "the data file was changed";
    }
    m_Path.reset();
    m_Config.reset();
    m_Home.reset();
    TestFiles::removeAll(m_Dir);
  }

  // Writes the data file, classifies it as the Classify window starts (the
  // first column the response, the second the participant) with `covariate`
  // ticked, writes the script for the two models and runs R from `rFolder`.
  std::string compare(const std::string& data, const std::vector<std::string>& formulas,
                      const std::string& rFolder = RRunTest::kRFolder, unsigned response = 0,
                      unsigned participant = 1, unsigned covariate = 3) {
    TestFiles::resetDataStore();
    TestFiles::writeFile(m_DataPath, data);
    m_DataBefore = data;
    LMMdata::read(m_DataPath);
    const std::size_t n = LMMdata::m_ColumnTitleVec.size();
    std::vector<bool> continuous(n, false);
    continuous.at(covariate) = true;
    EXPECT_TRUE(LMMdata::Classified(participant, response, std::vector<bool>(n, false), continuous));
    LMMdata::m_WorkOffline = true;
    LMMdata::m_CreateUserLibrary = false;
    LMMdata::write(formulas);
    EXPECT_TRUE(LMMdata::m_LastInputWritten);
    LMMdata::m_RDirectory = rFolder;
    return LMMdata::RunR();
  }

  std::string successText() const {
    return Txt::endl + "Summaries, diagnostic figures and results saved in same folder as " + m_DataPath +
           Txt::endl;
  }
  std::string withWarningsPart() const {
    return successText() + Txt::endl + "Note that there may also be some warnings:details are in " +
           LMMdata::printPath(LMMdata::Warning, -1);
  }
  std::string file(LMMdata::Suffix kind, int n = -1) const {
    return TestFiles::readFile(LMMdata::printPath(kind, n));
  }
  std::string transcript() const { return file(LMMdata::Output); }

  // A failed run: status 1, nothing that a Results window would show.
  void expectFailedRun(const std::string& text) {
    EXPECT_EQ("_ERROR_", text);
    EXPECT_EQ(1, LMMdata::GetLastErrorR());
    EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Result, -1))) << file(LMMdata::Result);
  }

  // A complete run whose result line holds three numbers.
  void expectCompleteRun() {
    EXPECT_EQ(0, LMMdata::GetLastErrorR()) << transcript();
    const std::string result = file(LMMdata::Result);
    EXPECT_EQ(2, std::count(result.begin(), result.end(), ',')) << result;
  }

  std::string m_Dir;
  std::string m_DataPath;
  std::string m_DataBefore;
  std::unique_ptr<EnvGuard> m_Home, m_Config, m_Path;
};

TEST_F(FaultRunTest, TestOnlyRFolderRunsRWithoutFindingLme4) {
  const std::string rFolder = FaultR::makeRWithoutLme4(m_Dir + "/R-without-lme4");
  const std::string probe =
      "cat(requireNamespace('lme4', quietly = TRUE), requireNamespace('stats', quietly = TRUE), sep = '/')";
  EXPECT_EQ("FALSE/TRUE", FaultR::rSays(rFolder, probe));
  // This machine's R itself does find it.
  EXPECT_EQ("TRUE/TRUE", FaultR::rSays("/usr/lib/R", probe));
}

TEST_F(FaultRunTest, Lme4MissingWhileOfflineIsAFailedRun) {
  const std::string rFolder = FaultR::makeRWithoutLme4(m_Dir + "/R-without-lme4");
  expectFailedRun(compare(FaultData::csv(), kSlopeAgainstIntercept, rFolder));
  // lmer was not found, so there is no fitted model to summarise.
  EXPECT_EQ(std::string::npos, file(LMMdata::Summary, 1).find("Linear mixed model fit"))
      << file(LMMdata::Summary, 1);
  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Warning, -1)));
}

TEST_F(FaultRunTest, ModelThatDoesNotConvergeGivesTheWarningsFile) {
  FaultData::Shape shape;
  shape.seed = 1;
  shape.covScale = 50.0;
  shape.covOffset = 250.0;
  const std::string text = compare(FaultData::csv(shape), kSlopeAgainstIntercept);

  expectCompleteRun();
  EXPECT_TRUE(LMMdata::m_AnyWarnings);
  EXPECT_EQ(withWarningsPart(), text);
  const std::string warnings = file(LMMdata::Warning);
  EXPECT_NE(std::string::npos, warnings.find("Model failed to converge")) << warnings;
  EXPECT_NE(std::string::npos, warnings.find("cond + cov + (cov | participant)")) << warnings;
}

// lme4 1.1-31 reports a singular fit as a message, not as a warning: no
// warnings file, and the summary of the model says it.
TEST_F(FaultRunTest, SingularFitIsNotedInTheSummaryOnly) {
  FaultData::Shape shape;
  shape.interceptSpread = 0.0;
  shape.slopeSpread = 0.0;
  const std::string text =
      compare(FaultData::csv(shape), {"cond + cov + (1|participant)", "cov + (1|participant)"});

  expectCompleteRun();
  EXPECT_FALSE(LMMdata::m_AnyWarnings);
  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Warning, -1)));
  EXPECT_EQ(successText(), text);
  for (int n : {1, 2})
    EXPECT_NE(std::string::npos, file(LMMdata::Summary, n).find("boundary (singular) fit"))
        << file(LMMdata::Summary, n);
}

// Appends `extra` to the data rows selected by `which` (row numbers from 0).
std::string withRowsChanged(const std::string& rows, const std::function<bool(int)>& which,
                            const std::function<std::string(const std::string&)>& change) {
  std::string changed;
  int row = 0;
  for (const std::string& line : RRunTest::lines(rows))
    changed += (which(row++) ? change(line) : line) + "\n";
  return changed;
}

TEST_F(FaultRunTest, RowsThatRCannotReadAreAFailedRun) {
  struct Case {
    const char* what;
    std::string data;
  };
  const std::string rows = FaultData::rows();
  const auto every = [](int) { return true; };
  const Case cases[] = {
      {"two fields more than titles on every row",
       std::string(FaultData::kHeader) + "\n" +
           withRowsChanged(rows, every, [](auto& l) { return l + ",1,2"; })},
      // R then takes the first column for row names; participants repeat.
      {"one field more on every row, participant first",
       "participant,y,cond,cov\n" + withRowsChanged(rows, every, [](auto& l) { return l + ",7"; })},
      {"no data rows", std::string(FaultData::kHeader) + "\n"},
      {"no data rows, no line end", FaultData::kHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectFailedRun(compare(c.data, kSlopeAgainstIntercept));
    EXPECT_EQ(c.data, TestFiles::readFile(m_DataPath));
  }
}

// A row one field short of the titles cannot be matched to the columns with
// certainty (which field is missing?): the run stops rather than guess.
TEST_F(FaultRunTest, RowWithFewerFieldsStopsTheRun) {
  const std::string data = std::string(FaultData::kHeader) + "\n" +
                           withRowsChanged(
                               FaultData::rows(), [](int row) { return row == 10; },
                               [](const std::string& l) { return l.substr(0, l.rfind(',')); });
  expectFailedRun(compare(data, kSlopeAgainstIntercept));
  EXPECT_EQ(data, TestFiles::readFile(m_DataPath));
}

// With one field more on every row than there are titles, read.csv takes
// the first column for row names and moves every title one column to the
// right, without a word, whenever that first column holds no repeats. The
// models are then fitted to the wrong columns (here the response is read
// from the covariate and the participant from the condition), so the run
// must not be reported as complete.
TEST_F(FaultRunTest, RowsWithAFieldMoreThanTheTitlesAreNotFittedToShiftedColumns) {
  std::string data = "trial,y,cov,participant,cond\n";
  int trial = 0;
  for (const std::string& line : RRunTest::lines(FaultData::rows())) {
    // y,participant,cond,cov becomes trial,y,cov,participant,cond plus one.
    const auto field = [&line](int i) {
      std::size_t start = 0;
      for (int k = 0; k < i; ++k) start = line.find(',', start) + 1;
      return line.substr(start, line.find(',', start) - start);
    };
    data += std::to_string(++trial) + "," + field(0) + "," + field(3) + "," + field(1) + "," + field(2) +
            ",612\n";
  }
  const std::string text =
      compare(data, {"cov + (1|participant)", "(1|participant)"}, RRunTest::kRFolder, 1, 3, 2);

  expectFailedRun(text);
  EXPECT_EQ(std::string::npos, file(LMMdata::Summary, 1).find("groups:  participant, 2"))
      << "fitted with the condition as participant";
}

}  // namespace
