// Faults survived end to end, as a user meets them: the data file chosen in
// the Select window, classified, both models built from the menus, Compare
// Models pressed with this machine's R (or a test R without lme4). Every box
// is answered and read; nothing may be reported that did not happen, and the
// data file stays exactly as it was.
#include <unistd.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FaultData.h"
#include "FaultR.h"
#include "PelvoxConfig.h"
#include "app/CommandIds.h"
#include "app/SelectFrame.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "results/ErrorRFrame.h"
#include "results/ResultsFrame.h"
#include "results/ResultsGuiTest.h"
#include "rrun/RRunTest.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/TestFiles.h"

using ModalExpect::ExpectBox;
using namespace EndToEnd;

namespace {

class FaultsGuiTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    useData("data.csv", FaultData::csv());
  }

  // Model A: cond + cov + (cov|participant); model B: cond + cov +
  // (1|participant).
  ModelFrame* buildBothModels() {
    ModelFrame* model = openModelCreation();
    if (!model) return nullptr;
    buildModelA(model);
    buildModelB(model);
    EXPECT_EQ((std::vector<std::string>{"cond + cov + (cov|participant)", "cond + cov + (1|participant)"}),
              model->printModels());
    return model;
  }

  std::string successText() const {
    return "\nSummaries, diagnostic figures and results saved in same folder as " + m_DataPath + "\n";
  }

  std::string stoppedText(const std::string& reason, unsigned number = 1) const {
    return "R stopped before the comparison was complete:\n\n" + reason +
           "\n\nNo comparison result was produced. R's transcript of the run is in " +
           output(std::to_string(number) + ".Rout") + "\n";
  }

  // Compare Models when R runs and the script stops: the "R stopped" box
  // with the script's reason, no manual-run window, no Results window and
  // no result file.
  void expectStopped(ModelFrame* model, const std::string& reason) {
    wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels),
                  ExpectBox("R stopped", stoppedText(reason), kError).from(model));
    GuiTest::flush();
    EXPECT_EQ(1u, LMMdata::getIComparison());
    EXPECT_TRUE(manualRunWindows().empty());
    EXPECT_TRUE(resultsWindows().empty());
    EXPECT_TRUE(TestFiles::exists(output("1.R")));
    EXPECT_FALSE(TestFiles::exists(output("1.Result")));
    EXPECT_NE(std::string::npos, TestFiles::readFile(output("1.Rout")).find(reason));
  }

  void expectStopped(const std::string& rFolder, const std::string& reason) {
    LMMdata::setRDirectory(rFolder);
    ModelFrame* model = buildBothModels();
    ASSERT_NE(nullptr, model);
    expectStopped(model, reason);
  }
};

TEST_F(FaultsGuiTest, EmptyDataFileIsAClassificationError) {
  useData("empty.csv", "");
  ClassifyFrame* classify = chooseDataFile();
  ASSERT_NE(nullptr, classify);
  EXPECT_EQ(0u, classify->m_VariableCount);
  wxTEST_DIALOG(GuiTest::clickButton(classify, CommandId::ClassifyNext),
                ExpectBox("Classification error",
                          std::string("Error interpreting classifications - For help, please see the latest "
                                      "TroubleshootingFAQ.pdf available at ") +
                              PelvoxConfig::helpPageAddress,
                          kError)
                    .from(classify));
  GuiTest::flush();
  EXPECT_EQ(nullptr, GuiTest::findTopLevel("Model Creation"));
  EXPECT_EQ(classify, GuiTest::findTopLevel("Classify Variables"));
}

TEST_F(FaultsGuiTest, HeaderOnlyFileSaysRStoppedAndWhy) {
  useData("header.csv", std::string(FaultData::kHeader) + "\n");
  expectStopped(RRunTest::kRFolder, "The data file has no rows below its first line");
}

TEST_F(FaultsGuiTest, RowsWithMoreFieldsThanTitlesSayRStoppedAndWhy) {
  std::string rows;
  for (const std::string& line : RRunTest::lines(FaultData::rows())) rows += line + ",1,2\n";
  useData("wide.csv", std::string(FaultData::kHeader) + "\n" + rows);
  expectStopped(
      RRunTest::kRFolder,
      "Pelvox read 4 column titles in the first line of the data file, but R finds 6 fields in row 1 "
      "below it (fields separated by ','). A title may contain the other separator (a comma or a "
      "semicolon), or some rows have more or fewer fields than the first line.");
}

TEST_F(FaultsGuiTest, Lme4MissingWhileOfflineSaysRStoppedAndWhy) {
  expectStopped(
      FaultR::makeRWithoutLme4(m_Home + "/R-without-lme4"),
      "R could not load the package lme4. Install it in R with install.packages(\"lme4\"), or untick "
      "File->Work Offline so that the script installs it.");
  // R itself ran the script, and stopped before any model.
  EXPECT_FALSE(TestFiles::exists(output("1.lmm.model_1.summary.txt")));
}

// Two trials per participant: a random slope per participant leaves lme4 as
// many random effects as observations, and lme4 refuses the model.
TEST_F(FaultsGuiTest, ModelLme4RefusesShowsLme4sOwnReason) {
  std::string data = std::string(FaultData::kHeader) + "\n";
  int row = 0;
  for (const std::string& line : RRunTest::lines(FaultData::rows()))
    if (row++ % 8 < 2) data += line + "\n";
  useData("data.csv", data);
  LMMdata::setRDirectory(RRunTest::kRFolder);
  ModelFrame* model = buildBothModels();
  ASSERT_NE(nullptr, model);
  expectStopped(
      model,
      "Model A could not be fitted: number of observations (=24) <= number of random effects (=24) for "
      "term (cov | participant); the random-effects parameters and the residual variance (or scale "
      "parameter) are probably unidentifiable");
  EXPECT_FALSE(TestFiles::exists(output("1.lmm.model_1.summary.txt")));
}

TEST_F(FaultsGuiTest, IdenticalModelsAreRefusedBeforeAnythingIsWritten) {
  LMMdata::setRDirectory(RRunTest::kRFolder);
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  buildModelA(model);
  tickFixedTerms(model, 1);
  tick(model, model->m_RandomMenus.at(1), {"participant", "slopes", "Fixed Main Effects", "cov"});
  ASSERT_EQ(model->printModels().at(0), model->printModels().at(1));

  wxTEST_DIALOG(
      GuiTest::clickButton(model, CommandId::CompareModels),
      ExpectBox("Identical models",
                "Model A and model B are the same model.\nA likelihood-ratio test of a model against "
                "itself has no degrees of freedom; please change one of the two models.\n",
                kError)
          .from(model));
  GuiTest::flush();
  EXPECT_EQ(0u, LMMdata::getIComparison());
  EXPECT_FALSE(TestFiles::exists(output("1.R")));
  EXPECT_TRUE(resultsWindows().empty());
  EXPECT_TRUE(manualRunWindows().empty());
}

// The reason an earlier session's run stopped is never shown for this one.
TEST_F(FaultsGuiTest, ErrorFileOfAnEarlierSessionIsNotShown) {
  leaveEarlierFile("1.Error.txt", "the reason an earlier session's run stopped\n");
  LMMdata::setRDirectory(RRunTest::kRFolder);
  ModelFrame* model = buildBothModels();
  ASSERT_NE(nullptr, model);
  EXPECT_EQ(successText(), compareForReport(model, 2));
  EXPECT_FALSE(TestFiles::exists(output("2.Error.txt")));
  ASSERT_EQ(1u, resultsWindows().size());
}

TEST_F(FaultsGuiTest, ModelThatDoesNotConvergeShowsTheWarningsPartOfTheResults) {
  const FaultData::Shape shape = FaultData::nonConverging();
  useData("data.csv", FaultData::csv(shape));
  LMMdata::setRDirectory(RRunTest::kRFolder);
  ModelFrame* model = buildBothModels();
  ASSERT_NE(nullptr, model);

  EXPECT_EQ(successText() + "\nNote that there may also be some warnings:details are in " +
                output("1.Warning.txt") +
                "\ncond + cov + (cov | participant): refit with a second optimizer does not agree: "
                "nloptwrap's BOBYQA (lme4's default) and Nelder-Mead give different fits, so treat this "
                "result with caution",
            compareForReport(model, 1));
  EXPECT_NE(std::string::npos, TestFiles::readFile(output("1.Warning.txt")).find("Model failed to converge"));
  ASSERT_EQ(1u, resultsWindows().size());
  EXPECT_EQ("Results 1", resultsWindows().front()->GetTitle());
  EXPECT_EQ(ResultsFrame::comparisonText(output("1.Result")),
            pressForText(resultsWindows().front(), CommandId::Comparison, "Comparison"));
}

// A session that ended earlier left its number 1 beside the data file; its
// files are kept as they are, this session's first comparison is number 2,
// and the old warnings file is not taken for this run's.
TEST_F(FaultsGuiTest, OutputsOfAnEarlierSessionAreKeptAndNotReported) {
  leaveEarlierFile("1.R", "# the script of an earlier session\n");
  leaveEarlierFile("1.Result", "3,99.5,1e-20\n");
  leaveEarlierFile("1.Warning.txt", "model;warning\nstale warning of an earlier session\n");
  LMMdata::setRDirectory(RRunTest::kRFolder);
  ModelFrame* model = buildBothModels();
  ASSERT_NE(nullptr, model);

  EXPECT_EQ(successText(), compareForReport(model, 2));
  EXPECT_FALSE(TestFiles::exists(output("2.Warning.txt")));
  ASSERT_EQ(1u, resultsWindows().size());
  ResultsFrame* results = resultsWindows().front();
  EXPECT_EQ("Results 2", results->GetTitle());
  const std::string comparison = pressForText(results, CommandId::Comparison, "Comparison");
  EXPECT_EQ(ResultsFrame::comparisonText(output("2.Result")), comparison);
  EXPECT_NE(ResultsFrame::comparisonText(output("1.Result")), comparison);
  EXPECT_NE(std::string::npos,
            pressForText(results, CommandId::SummaryA, "Summary").find("Linear mixed model fit"));
}

// A file name so long that the script's name (the data file's name and
// ".1.R") is more than the file system allows: the folder is writable and
// the data file is there, yet the script cannot be written.
TEST_F(FaultsGuiTest, ScriptNameTooLongForTheFileSystemIsReportedAsUnwritten) {
  const long nameMax = ::pathconf(m_DataDir.c_str(), _PC_NAME_MAX);
  ASSERT_GT(nameMax, 8);
  useData(std::string(static_cast<std::size_t>(nameMax) - 4, 'd') + ".csv", FaultData::csv());
  ModelFrame* model = buildBothModels();
  ASSERT_NE(nullptr, model);

  wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels),
                ExpectBox("ERROR",
                          "Could not write to " + output("1.R") +
                              "\nPerhaps, Pelvox does not have permission to write in this folder\n"
                              "For help, please see the latest TroubleshootingFAQ.pdf available at " +
                              PelvoxConfig::helpPageAddress + "\n",
                          kError)
                    .from(model));
  GuiTest::flush();
  EXPECT_TRUE(resultsWindows().empty());
  EXPECT_TRUE(manualRunWindows().empty());
  EXPECT_EQ("_NOT_SET_", LMMdata::m_RDirectory);
  for (const auto& entry : std::filesystem::directory_iterator(m_DataDir))
    EXPECT_EQ(std::string::npos, entry.path().string().find(m_DataPath + ".")) << entry.path();
}

}  // namespace
