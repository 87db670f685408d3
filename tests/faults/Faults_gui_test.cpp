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
#include "support/TestFiles.h"

using ResultsGuiTest::ExpectBox;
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

  // Compare Models when R cannot complete the script: no box at all, the
  // manual-run window and no Results window, and no result file.
  void expectManualRun(const std::string& rFolder) {
    LMMdata::setRDirectory(rFolder);
    ModelFrame* model = buildBothModels();
    ASSERT_NE(nullptr, model);
    wxTEST_DIALOG(GuiTest::clickButton(model, 134), ResultsGuiTest::noBox());
    GuiTest::flush();
    EXPECT_EQ(1u, LMMdata::getIComparison());
    ASSERT_EQ(1u, manualRunWindows().size());
    EXPECT_EQ(model, manualRunWindows().front()->GetParent());
    EXPECT_TRUE(resultsWindows().empty());
    EXPECT_TRUE(TestFiles::exists(output("1.R")));
    EXPECT_FALSE(TestFiles::exists(output("1.Result")));
  }
};

TEST_F(FaultsGuiTest, EmptyDataFileIsAClassificationError) {
  useData("empty.csv", "");
  ClassifyFrame* classify = chooseDataFile();
  ASSERT_NE(nullptr, classify);
  EXPECT_EQ(0u, classify->m_VariableCount);
  wxTEST_DIALOG(GuiTest::clickButton(classify, 133),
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

TEST_F(FaultsGuiTest, HeaderOnlyFileOpensTheManualRunWindow) {
  useData("header.csv", std::string(FaultData::kHeader) + "\n");
  expectManualRun(RRunTest::kRFolder);
}

TEST_F(FaultsGuiTest, RowsWithMoreFieldsThanTitlesOpenTheManualRunWindow) {
  std::string rows;
  for (const std::string& line : RRunTest::lines(FaultData::rows())) rows += line + ",1,2\n";
  useData("wide.csv", std::string(FaultData::kHeader) + "\n" + rows);
  expectManualRun(RRunTest::kRFolder);
}

TEST_F(FaultsGuiTest, Lme4MissingWhileOfflineOpensTheManualRunWindow) {
  expectManualRun(FaultR::makeRWithoutLme4(m_Home + "/R-without-lme4"));
  // R itself ran the script, without lmer to fit the models.
  EXPECT_TRUE(TestFiles::exists(output("1.Rout")));
  EXPECT_TRUE(TestFiles::exists(output("1.lmm.model_1.summary.txt")));
  EXPECT_EQ(std::string::npos,
            TestFiles::readFile(output("1.lmm.model_1.summary.txt")).find("Linear mixed model fit"));
}

TEST_F(FaultsGuiTest, ModelThatDoesNotConvergeShowsTheWarningsPartOfTheResults) {
  FaultData::Shape shape;
  shape.seed = 1;
  shape.covScale = 50.0;
  shape.covOffset = 250.0;
  useData("data.csv", FaultData::csv(shape));
  LMMdata::setRDirectory(RRunTest::kRFolder);
  ModelFrame* model = buildBothModels();
  ASSERT_NE(nullptr, model);

  EXPECT_EQ(
      successText() + "\nNote that there may also be some warnings:details are in " + output("1.Warning.txt"),
      compareForReport(model, 1));
  EXPECT_NE(std::string::npos, TestFiles::readFile(output("1.Warning.txt")).find("Model failed to converge"));
  ASSERT_EQ(1u, resultsWindows().size());
  EXPECT_EQ("Results 1", resultsWindows().front()->GetTitle());
  EXPECT_EQ(ResultsFrame::comparisonText(output("1.Result")),
            pressForText(resultsWindows().front(), 148, "Comparison"));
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
  const std::string comparison = pressForText(results, 148, "Comparison");
  EXPECT_EQ(ResultsFrame::comparisonText(output("2.Result")), comparison);
  EXPECT_NE(ResultsFrame::comparisonText(output("1.Result")), comparison);
  EXPECT_NE(std::string::npos, pressForText(results, 144, "Summary").find("Linear mixed model fit"));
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

  wxTEST_DIALOG(GuiTest::clickButton(model, 134),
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
