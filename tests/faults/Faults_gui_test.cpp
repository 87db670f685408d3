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
#include "results/ErrorRFrame.h"
#include "results/ResultsFrame.h"
#include "results/ResultsGuiTest.h"
#include "rrun/RRunTest.h"
#include "support/GuiTest.h"
#include "support/TestFiles.h"

using ResultsGuiTest::ExpectBox;

namespace {

const long kInformation = wxOK | wxICON_INFORMATION;
const long kError = wxOK | wxICON_ERROR;

struct MenuPlace {
  wxMenu* menu = nullptr;
  int id = wxID_NONE;
};

// The item reached through these submenu titles and the item's label.
MenuPlace findItem(wxMenu* menu, std::vector<std::string> path) {
  if (!menu || path.empty()) return {};
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->GetItemLabelText().utf8_string() != path.front()) continue;
    if (path.size() == 1) return {menu, item->GetId()};
    return findItem(item->GetSubMenu(), std::vector<std::string>(path.begin() + 1, path.end()));
  }
  return {};
}

template <typename Window>
std::vector<Window*> windowsOf() {
  std::vector<Window*> found;
  for (wxTopLevelWindow* window : GuiTest::topLevelWindows())
    if (auto* typed = dynamic_cast<Window*>(window)) found.push_back(typed);
  return found;
}

std::vector<ResultsFrame*> resultsWindows() { return windowsOf<ResultsFrame>(); }
std::vector<ModelFrame::ErrorRFrame*> manualRunWindows() { return windowsOf<ModelFrame::ErrorRFrame>(); }

class FaultsGuiTest : public testing::Test {
 protected:
  void SetUp() override {
    m_OldAssertHandler = wxSetAssertHandler(ResultsGuiTest::failOnAssert);
    TestFiles::resetDataStore();
    GuiTest::resetModelFrameStatics();
    LMMdata::m_WorkOffline = true;
    m_OldGuess = ModelFrame::m_GuessedRDirectory;
    m_Home = TestFiles::makeTempDir();
    m_UserFolder = std::make_unique<ResultsGuiTest::UserFolder>(m_Home);
    m_DataDir = TestFiles::makeTempDir();
    useData("data.csv", FaultData::csv());
  }

  void TearDown() override {
    wxSetAssertHandler(m_OldAssertHandler);
    m_UserFolder.reset();
    GuiTest::destroyAllWindows();
    EXPECT_EQ(m_Data, TestFiles::readFile(m_DataPath)) << "the data file was changed";
    for (const auto& [path, text] : m_Earlier) EXPECT_EQ(text, TestFiles::readFile(path)) << path;
    ModelFrame::m_GuessedRDirectory = m_OldGuess;
    TestFiles::removeAll(m_DataDir);
    TestFiles::removeAll(m_Home);
  }

  void useData(const std::string& name, const std::string& text) {
    m_DataPath = m_DataDir + "/" + name;
    m_Data = text;
    TestFiles::writeFile(m_DataPath, m_Data);
  }

  // A file of an earlier session beside the data file; checked at the end.
  void leaveEarlierFile(const std::string& tail, const std::string& text) {
    m_Earlier.emplace_back(output(tail), text);
    TestFiles::writeFile(output(tail), text);
  }

  std::string output(const std::string& tail) const { return m_DataPath + "." + tail; }

  // The Select window with the data file chosen through its file dialog;
  // returns the Classify window.
  ClassifyFrame* chooseDataFile() {
    auto* select = new SelectFrame("PELVOX");
    select->CreateStatusBar(1);
    select->SetStatusText("Welcome to Pelvox");
    select->Show();
    wxTEST_DIALOG(GuiTest::clickButton(select, 130), ResultsGuiTest::ExpectFile(m_DataPath));
    GuiTest::flush();
    auto* classify = dynamic_cast<ClassifyFrame*>(GuiTest::findTopLevel("Classify Variables"));
    EXPECT_NE(nullptr, classify) << "no Classify window";
    return classify;
  }

  // On to the Model Creation window with cov ticked as a fixed covariate
  // (y and participant are the window's defaults) and Work Offline ticked.
  ModelFrame* openModelCreation() {
    ClassifyFrame* classify = chooseDataFile();
    if (!classify) return nullptr;
    for (ClassifyFrame::MyCheckBox& box : classify->m_CheckBoxes) {
      if (box.m_IBox == 3 && box.m_IVariable == 3) {
        box.m_CheckBox->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, 132);
        tick.SetEventObject(box.m_CheckBox);
        tick.SetInt(1);
        wxTEST_DIALOG(classify->ProcessWindowEvent(tick), ResultsGuiTest::noBox());
      }
    }
    wxTEST_DIALOG(GuiTest::clickButton(classify, 133), ResultsGuiTest::noBox());
    GuiTest::flush();
    EXPECT_EQ((std::vector<bool>{false, false, false, true}), LMMdata::m_iContinuous);
    auto* model = dynamic_cast<ModelFrame*>(GuiTest::findTopLevel("Model Creation"));
    if (!model) {
      ADD_FAILURE() << "no Model Creation window";
      return nullptr;
    }
    GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, 141, true);
    EXPECT_TRUE(LMMdata::m_WorkOffline);
    return model;
  }

  void tick(ModelFrame* model, wxMenu* menu, const std::vector<std::string>& path, bool reopensMenu = false) {
    const MenuPlace place = findItem(menu, path);
    ASSERT_NE(wxID_NONE, place.id) << "no menu item " << path.back();
    if (reopensMenu) model->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
    GuiTest::chooseMenuItem(model, place.menu, place.id, true);
    GuiTest::flush();
  }

  // Model A: cond + cov + (cov|participant); model B: cond + cov +
  // (1|participant).
  ModelFrame* buildBothModels() {
    ModelFrame* model = openModelCreation();
    if (!model) return nullptr;
    for (int index : {0, 1}) {
      tick(model, model->m_FixedMenus.at(index), {"Fixed Main Effects", "cond"}, true);
      tick(model, model->m_FixedMenus.at(index), {"Fixed Main Effects", "cov"}, true);
    }
    tick(model, model->m_RandomMenus.at(0), {"participant", "slopes", "Fixed Main Effects", "cov"});
    tick(model, model->m_RandomMenus.at(1), {"participant", "Intercept only"});
    const std::vector<std::string> formulas = model->printModels();
    EXPECT_EQ((std::vector<std::string>{"cond + cov + (cov|participant)", "cond + cov + (1|participant)"}),
              formulas);
    return model;
  }

  std::string successText() const {
    return "\nSummaries, diagnostic figures and results saved in same folder as " + m_DataPath + "\n";
  }

  // Compare Models with the R location known; the "Results" box answered
  // before any Results window exists. Returns the box's text.
  std::string compareSuccessfully(ModelFrame* model, unsigned number) {
    std::string report;
    auto noWindowYet = [](wxMessageDialog*) { EXPECT_TRUE(resultsWindows().empty()); };
    wxTEST_DIALOG(GuiTest::clickButton(model, 134),
                  ExpectBox::capture("Results", kInformation, &report).from(model).whenShown(noWindowYet));
    GuiTest::flush();
    EXPECT_EQ(number, LMMdata::getIComparison());
    return report;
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

  std::string pressForText(ResultsFrame* results, int id, const std::string& caption) {
    std::string text;
    wxTEST_DIALOG(GuiTest::clickButton(results, id),
                  ExpectBox::capture(caption, kInformation, &text).from(results));
    return text;
  }

  std::string m_OldGuess;
  std::string m_Home;
  std::unique_ptr<ResultsGuiTest::UserFolder> m_UserFolder;
  wxAssertHandler_t m_OldAssertHandler = nullptr;
  std::string m_DataDir;
  std::string m_DataPath;
  std::string m_Data;
  std::vector<std::pair<std::string, std::string>> m_Earlier;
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
      compareSuccessfully(model, 1));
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

  EXPECT_EQ(successText(), compareSuccessfully(model, 2));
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
