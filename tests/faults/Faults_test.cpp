// Faults a comparison run must survive, on this machine's R and lme4: each
// run is judged as the runner judges it, nothing is reported that did not
// happen, and the data file is left exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "FaultData.h"
#include "FaultR.h"
#include "data/LMMdata.h"
#include "data/Txt.h"
#include "rrun/RRunTest.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;

const char* const kSlopeModelDisagrees =
    "\ncond + cov + (cov | participant): refit with a second optimizer does not agree: nloptwrap's BOBYQA "
    "(lme4's default) and Nelder-Mead give different fits, so treat this result with caution";

const std::vector<std::string> kSlopeAgainstIntercept = {"cond + cov + (cov|participant)",
                                                         "cond + cov + (1|participant)"};

class FaultRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
    m_DataPath = m_Dir + "/data.csv";
  }
  void TearDown() override {
    if (!m_DataBefore.empty() || TestFiles::exists(m_DataPath)) {
      EXPECT_EQ(m_DataBefore, TestFiles::readFile(m_DataPath)) << "the data file was changed";
    }
    m_User.reset();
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

  // R ran and the script stopped: status 3, the reason in the error file
  // and in R's transcript, nothing that a Results window would show.
  void expectStoppedRun(const std::string& text, const std::string& reason) {
    EXPECT_EQ("_ERROR_", text);
    EXPECT_EQ(3, LMMdata::GetLastErrorR()) << transcript();
    EXPECT_NE(std::string::npos, LMMdata::ReadError().find(reason)) << LMMdata::ReadError();
    EXPECT_NE(std::string::npos, transcript().find(reason)) << transcript();
    EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Result, -1))) << file(LMMdata::Result);
    EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Summary, 2)));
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
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

TEST_F(FaultRunTest, TestOnlyRFolderRunsRWithoutFindingLme4) {
  const std::string rFolder = FaultR::makeRWithoutLme4(m_Dir + "/R-without-lme4");
  const std::string probe =
      "cat(requireNamespace('lme4', quietly = TRUE), requireNamespace('stats', quietly = TRUE), sep = '/')";
  EXPECT_EQ("FALSE/TRUE", FaultR::rSays(rFolder, probe));
  // This machine's R itself does find it.
  EXPECT_EQ("TRUE/TRUE", FaultR::rSays(RRunTest::kRFolder, probe));
}

TEST_F(FaultRunTest, Lme4MissingWhileOfflineStopsWithItsReason) {
  const std::string rFolder = FaultR::makeRWithoutLme4(m_Dir + "/R-without-lme4");
  expectStoppedRun(compare(FaultData::csv(), kSlopeAgainstIntercept, rFolder),
                   "R could not load the package lme4. Install it in R with install.packages(\"lme4\"), or "
                   "untick File->Work Offline so that the script installs it.");
  // lmer was not found, so there is no fitted model to summarise.
  EXPECT_EQ(std::string::npos, file(LMMdata::Summary, 1).find("Linear mixed model fit"))
      << file(LMMdata::Summary, 1);
  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Warning, -1)));
}

TEST_F(FaultRunTest, ModelThatDoesNotConvergeGivesTheWarningsFile) {
  const FaultData::Shape shape = FaultData::nonConverging();
  const std::string text = compare(FaultData::csv(shape), kSlopeAgainstIntercept);

  expectCompleteRun();
  EXPECT_TRUE(LMMdata::m_AnyWarnings);
  // lme4 warns about the random-slope fit, and a refit with Nelder-Mead does
  // not agree with it.
  EXPECT_EQ(withWarningsPart() + kSlopeModelDisagrees, text);
  const std::string warnings = file(LMMdata::Warning);
  EXPECT_NE(std::string::npos, warnings.find("Model failed to converge")) << warnings;
  EXPECT_NE(std::string::npos, warnings.find("cond + cov + (cov | participant)")) << warnings;
}

// lme4 1.1-31 reports a singular fit as a message, not as a warning; the
// script keeps it as a warning of the model all the same.
TEST_F(FaultRunTest, SingularFitIsAWarningOfItsModel) {
  FaultData::Shape shape;
  shape.interceptSpread = 0.0;
  shape.slopeSpread = 0.0;
  const std::string text =
      compare(FaultData::csv(shape), {"cond + cov + (1|participant)", "cov + (1|participant)"});

  expectCompleteRun();
  EXPECT_TRUE(LMMdata::m_AnyWarnings);
  EXPECT_EQ(withWarningsPart(), text);
  const std::vector<std::string> warnings = RRunTest::lines(file(LMMdata::Warning));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "model;warning",
                          "cond + cov + (1 | participant);boundary (singular) fit: see help('isSingular')",
                          "cov + (1 | participant);boundary (singular) fit: see help('isSingular')"}));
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
    std::string reason;
  };
  const std::string rows = FaultData::rows();
  const auto every = [](int) { return true; };
  const std::string fields = "Pelvox read 4 column titles in the first line of the data file, but R finds ";
  const Case cases[] = {
      {"two fields more than titles on every row",
       std::string(FaultData::kHeader) + "\n" +
           withRowsChanged(rows, every, [](auto& l) { return l + ",1,2"; }),
       fields + "6 fields in row 1 below it (fields separated by ',')."},
      {"one field more on every row, participant first",
       "participant,y,cond,cov\n" + withRowsChanged(rows, every, [](auto& l) { return l + ",7"; }),
       fields + "5 fields in row 1 below it"},
      {"no data rows", std::string(FaultData::kHeader) + "\n",
       "The data file has no rows below its first line"},
      {"no data rows, no line end", FaultData::kHeader, "The data file has no rows below its first line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectStoppedRun(compare(c.data, kSlopeAgainstIntercept), c.reason);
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
  expectStoppedRun(
      compare(data, kSlopeAgainstIntercept),
      "Pelvox read 4 column titles in the first line of the data file, but R finds 3 fields in row "
      "11 below it");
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

  expectStoppedRun(text, "but R finds 6 fields in row 1 below it");
  EXPECT_EQ(std::string::npos, file(LMMdata::Summary, 1).find("groups:  participant, 2"))
      << "fitted with the condition as participant";
}

// Before fitting, the script checks what lmer would misread or refuse with
// a message that names no column; each stop names the column and, for a
// value, its row and text. A model lme4 itself refuses stops with lme4's
// own reason.
TEST_F(FaultRunTest, ChecksBeforeFittingAndLme4sRefusalsNameTheirReason) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&, int)> change;  // a row, its number from 0
    std::vector<std::string> formulas;
    std::string reason;
  };
  const auto field = [](const std::string& line, int i, const std::string& value) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      parts.push_back(line.substr(start, comma - start));
    parts.push_back(line.substr(start));
    parts.at(i) = value;
    std::string joined;
    for (const auto& p : parts) joined += (joined.empty() ? "" : ",") + p;
    return joined;
  };
  const Case cases[] = {
      {"a dot for a missing response",
       [&](const std::string& l, int row) { return row == 4 ? field(l, 0, ".") : l; }, kSlopeAgainstIntercept,
       "Column 'y' must hold numbers, but row 5 below the titles holds \".\""},
      {"text in the covariate",
       [&](const std::string& l, int row) { return row == 2 ? field(l, 3, "n/a") : l; },
       kSlopeAgainstIntercept, "Column 'cov' must hold numbers, but row 3 below the titles holds \"n/a\""},
      {"a factor with one level", [&](const std::string& l, int) { return field(l, 2, "ctl"); },
       kSlopeAgainstIntercept,
       "Model A cannot be fitted: column 'cond' has only one level (\"ctl\") in the rows the model uses, and "
       "a "
       "factor needs at least two"},
      {"one participant",
       [&](const std::string& l, int) { return field(l, 1, "p01"); },
       {"cov + (1|participant)", "(1|participant)"},
       "Model A cannot be fitted: column 'participant' has only one level (\"p01\")"},
      {"every covariate value missing",
       [&](const std::string& l, int) { return field(l, 3, "NA"); },
       {"cond + (1|participant)", "cov + (1|participant)"},
       "Model B cannot be fitted: no rows remain once rows with missing values in 'y', 'cov', 'participant' "
       "are "
       "left out"},
      {"a grouping factor with a level per row",
       [&](const std::string& l, int) { return l; },
       {"cond + (1|participant) + (1|cov)", "cond + (1|participant)"},
       "Model A could not be fitted: number of levels of each grouping factor must be < number of "
       "observations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int row = 0;
    std::string data = std::string(FaultData::kHeader) + "\n";
    for (const std::string& line : RRunTest::lines(FaultData::rows())) data += c.change(line, row++) + "\n";
    expectStoppedRun(compare(data, c.formulas), c.reason);
  }
}

}  // namespace
