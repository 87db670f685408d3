#pragma once
// The fixture of the end-to-end tests: a data file in a folder of its own, the
// user's folders in a temporary one, and the way a user goes from the Select
// window to the Model Creation window and presses Compare Models. At the end
// the data file, and every file of an earlier session left beside it, must be
// exactly as they were.

#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandIds.h"
#include "app/SelectFrame.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/ErrorRFrame.h"
#include "results/ResultsFrame.h"
#include "results/ResultsGuiTest.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/TestFiles.h"

namespace EndToEnd {

inline const long kInformation = wxOK | wxICON_INFORMATION;
inline const long kError = wxOK | wxICON_ERROR;

// The check item reached through these submenu titles and the item's label.
struct MenuPlace {
  wxMenu* menu = nullptr;  // the menu that holds the item
  int id = wxID_NONE;
};

inline MenuPlace findItem(wxMenu* menu, std::vector<std::string> path) {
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

inline std::vector<ResultsFrame*> resultsWindows() { return windowsOf<ResultsFrame>(); }
inline std::vector<ModelFrame::ErrorRFrame*> manualRunWindows() {
  return windowsOf<ModelFrame::ErrorRFrame>();
}

// Lets the toolkit finish drawing a changed control (GTK animates the tick).
inline void settleAnimations() {
  for (int round = 0; round < 10; ++round) {
    GuiTest::flush();
    wxMilliSleep(50);
  }
}

// Columns y (response), participant, cond (a discrete factor) and cov (a
// covariate), in the order the Classify window starts with.
class EndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    m_OldAssertHandler = wxSetAssertHandler(ResultsGuiTest::failOnAssert);
    TestFiles::resetDataStore();
    GuiTest::resetModelFrameStatics();
    LMMdata::m_WorkOffline = true;  // no network here
    m_OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    m_OldGuess = ModelFrame::m_GuessedRDirectory;
    m_Home = TestFiles::makeTempDir();
    m_UserFolder = std::make_unique<ResultsGuiTest::UserFolder>(m_Home);
    m_DataDir = TestFiles::makeTempDir();
  }

  void TearDown() override {
    wxSetAssertHandler(m_OldAssertHandler);
    m_UserFolder.reset();
    GuiTest::destroyAllWindows();
    if (TestFiles::exists(m_DataDir)) {
      EXPECT_EQ(m_Data, TestFiles::readFile(m_DataPath)) << "the data file was changed";
      for (const auto& [path, text] : m_Earlier) EXPECT_EQ(text, TestFiles::readFile(path)) << path;
    }
    setenv("PATH", m_OldPath.c_str(), 1);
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
  ClassifyFrame* chooseDataFile(const std::string& screenshotPrefix = "") {
    auto* select = new SelectFrame("PELVOX");
    select->CreateStatusBar(1);
    select->SetStatusText("Welcome to Pelvox");
    select->Show();
    if (!screenshotPrefix.empty()) GuiTest::screenshot(screenshotPrefix + "1-select.png");
    wxTEST_DIALOG(GuiTest::clickButton(select, CommandId::SelectFile),
                  ModalExpect::ExpectFileDialog(wxString::FromUTF8(m_DataPath)).untilChosen());
    GuiTest::flush();
    auto* classify = dynamic_cast<ClassifyFrame*>(GuiTest::findTopLevel("Classify Variables"));
    EXPECT_NE(nullptr, classify) << "no Classify window";
    return classify;
  }

  // Ticks cov, the fourth column, as a fixed covariate.
  static void tickCovariate(ClassifyFrame* classify) {
    for (ClassifyFrame::MyCheckBox& box : classify->m_CheckBoxes) {
      if (box.m_IBox == 3 && box.m_IVariable == 3) {
        box.m_CheckBox->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, CommandId::ClassifyCheckBox);
        tick.SetEventObject(box.m_CheckBox);
        tick.SetInt(1);
        wxTEST_DIALOG(classify->ProcessWindowEvent(tick), ModalExpect::noBox());
      }
    }
  }

  // On to the Model Creation window with cov ticked as a fixed covariate
  // (y and participant are the window's defaults) and Work Offline ticked.
  ModelFrame* openModelCreation(const std::string& screenshotPrefix = "") {
    ClassifyFrame* classify = chooseDataFile(screenshotPrefix);
    if (!classify) return nullptr;
    tickCovariate(classify);
    if (!screenshotPrefix.empty()) {
      settleAnimations();
      GuiTest::screenshot(screenshotPrefix + "2-classify.png");
    }
    wxTEST_DIALOG(GuiTest::clickButton(classify, CommandId::ClassifyNext), ModalExpect::noBox());
    GuiTest::flush();
    EXPECT_EQ((std::vector<bool>{false, false, false, true}), LMMdata::m_iContinuous);
    EXPECT_EQ((std::vector<bool>{false, true, false, false}), LMMdata::m_iRandom);
    auto* model = dynamic_cast<ModelFrame*>(GuiTest::findTopLevel("Model Creation"));
    if (!model) {
      ADD_FAILURE() << "no Model Creation window";
      return nullptr;
    }
    GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, CommandId::WorkOffline, true);
    EXPECT_TRUE(LMMdata::m_WorkOffline);
    return model;
  }

  // Ticks (or unticks) a menu item the way a user does; a fixed-effects
  // choice reopens its menu, which a pressed Escape closes again.
  void tick(ModelFrame* model, wxMenu* menu, const std::vector<std::string>& path, bool checked = true,
            bool reopensMenu = false) {
    const MenuPlace place = findItem(menu, path);
    ASSERT_NE(wxID_NONE, place.id) << "no menu item " << path.back();
    if (reopensMenu) model->CallAfter([] { wxUIActionSimulator().Char(WXK_ESCAPE); });
    GuiTest::chooseMenuItem(model, place.menu, place.id, checked);
    GuiTest::flush();
  }

  void tickFixedTerms(ModelFrame* model, int index) {
    tick(model, model->m_FixedMenus.at(index), {"Fixed Main Effects", "cond"}, true, true);
    tick(model, model->m_FixedMenus.at(index), {"Fixed Main Effects", "cov"}, true, true);
  }

  // Model A: cond + cov with a correlated random slope of cov by participant.
  void buildModelA(ModelFrame* model) {
    tickFixedTerms(model, 0);
    tick(model, model->m_RandomMenus.at(0), {"participant", "slopes", "Fixed Main Effects", "cov"});
  }

  // Model B: cond + cov with a random intercept by participant.
  void buildModelB(ModelFrame* model) {
    tickFixedTerms(model, 1);
    tick(model, model->m_RandomMenus.at(1), {"participant", "Intercept only"});
  }

  // Compare Models with the R location known; answers the "Results" box
  // (checking that this comparison's Results window is not open yet) and
  // returns its text.
  std::string compareForReport(ModelFrame* model, unsigned expectedNumber) {
    std::string report;
    auto noWindowYet = [expectedNumber](wxMessageDialog*) {
      EXPECT_EQ(nullptr, GuiTest::findTopLevel("Results " + std::to_string(expectedNumber)));
    };
    wxTEST_DIALOG(
        GuiTest::clickButton(model, CommandId::CompareModels),
        ModalExpect::ExpectBox::capture("Results", kInformation, &report).from(model).whenShown(noWindowYet));
    GuiTest::flush();
    EXPECT_EQ(expectedNumber, LMMdata::getIComparison());
    return report;
  }

  // The text a Results button shows: the summaries and the comparison in a
  // window of their own (titled with the comparison's number, whatever
  // `caption` says), any other button's in a box.
  std::string pressForText(ResultsFrame* results, int id, const std::string& caption) {
    std::string text;
    if (id == CommandId::SummaryA || id == CommandId::SummaryB || id == CommandId::Comparison) {
      text = ResultsGuiTest::pressForWindowText(results, id,
                                                ResultsFrame::windowTitle(id, results->getComparison()));
      // The Comparison window's first line is the result line in words.
      if (id == CommandId::Comparison) text = text.substr(0, text.find('\n') + 1);
    } else {
      wxTEST_DIALOG(GuiTest::clickButton(results, id),
                    ModalExpect::ExpectBox::capture(caption, kInformation, &text).from(results));
    }
    return text;
  }

  std::string m_OldPath;
  std::string m_OldGuess;
  std::string m_Home;
  std::unique_ptr<ResultsGuiTest::UserFolder> m_UserFolder;
  wxAssertHandler_t m_OldAssertHandler = nullptr;
  std::string m_DataDir;
  std::string m_DataPath;
  std::string m_Data;
  std::vector<std::pair<std::string, std::string>> m_Earlier;
};

}  // namespace EndToEnd
