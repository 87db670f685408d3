// Wide data files through the user's way: a file read, its columns classified
// as the Classify window starts (the first the response, the second the
// participant, every other a discrete fixed factor), Next pressed. Any
// toolkit assertion fails these tests.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "classify/ClassifyFrame.h"
#include "model/ModelGuiTest.h"
#include "results/ResultsGuiTest.h"
#include "support/ModalExpect.h"

using namespace ModelGuiTest;

namespace {

std::string factorName(unsigned i) { return (i < 9 ? "f0" : "f") + std::to_string(i + 1); }

// A survey-style file: rt, participant and `factors` two-level factors, 200 rows.
std::string surveyFile(unsigned factors) {
  std::ostringstream text;
  text << "rt,participant";
  for (unsigned i = 0; i < factors; ++i) text << "," << factorName(i);
  text << "\n";
  for (unsigned row = 0; row < 200; ++row) {
    text << 300 + row % 37 << ",p" << row % 20;
    for (unsigned i = 0; i < factors; ++i) text << "," << ((row >> (i % 8)) % 2 ? "yes" : "no");
    text << "\n";
  }
  return text.str();
}

class WideFileTest : public testing::Test {
 protected:
  void SetUp() override {
    TestFiles::resetDataStore();
    GuiTest::resetModelFrameStatics();
    m_Dir = TestFiles::makeTempDir();
  }
  void TearDown() override {
    GuiTest::destroyAllWindows();
    TestFiles::removeAll(m_Dir);
  }

  // The Model Creation window as Next opens it for a file of `factors` factors.
  ModelFrame* openModelCreation(unsigned factors) {
    const std::string path = m_Dir + "/survey.csv";
    TestFiles::writeFile(path, surveyFile(factors));
    LMMdata::read(path);
    auto* classify = new ClassifyFrame("Classify Variables", nullptr);
    classify->CreateStatusBar();
    classify->Show();
    GuiTest::flush();
    wxTEST_DIALOG(GuiTest::clickButton(classify, CommandId::ClassifyNext), ModalExpect::noBox());
    GuiTest::flush();
    auto* frame = dynamic_cast<ModelFrame*>(GuiTest::findTopLevel("Model Creation"));
    EXPECT_NE(frame, nullptr) << "no Model Creation window";
    return frame;
  }

  std::string m_Dir;
};

// The rows under the menu's title, separators left out.
std::vector<std::string> rowLabels(const wxMenu* menu) {
  std::vector<std::string> labels;
  for (const wxMenuItem* item : menu->GetMenuItems())
    if (!item->IsSeparator() && item->GetItemLabelText() != menu->GetTitle())
      labels.push_back(item->GetItemLabelText().utf8_string());
  return labels;
}

void expectIdentifiersInRange(ModelFrame* frame) {
  for (const auto& model : frame->m_TermInfo)
    for (const ModelFrame::TermInfoForMenu& item : model) {
      EXPECT_GE(item.m_ID, CommandId::FirstRunTimeMenu);
      EXPECT_LT(item.m_ID, 32767);
    }
  EXPECT_LT(ModelFrame::m_NextID, 32767);
}

}  // namespace

TEST_F(WideFileTest, OpensWithTheHighestInteractionsThatFitAndTheirTermsReachTheFormulas) {
  struct Case {
    unsigned factors;
    std::vector<std::string> kinds;
    std::string note;
    std::string firstTop;  // the first and the last term of the highest kind
    std::string lastTop;
  };
  const std::vector<Case> cases = {
      {18,
       {"Fixed Main Effects", "Fixed 1st Order Interaction", "Fixed 2nd Order Interaction"},
       "Interactions of more than 3 variables not offered: too many combinations",
       "f01:f02:f03",
       "f16:f17:f18"},
      {38,
       {"Fixed Main Effects", "Fixed 1st Order Interaction"},
       "Interactions of more than 2 variables not offered: too many combinations",
       "f01:f02",
       "f37:f38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.factors + 2) + " columns");
    ModelFrame* frame = openModelCreation(c.factors);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->allTermsOffered());
    std::vector<std::string> rows = c.kinds;
    rows.push_back(c.note);
    wxMenu* slopes = factorEntry(0, "participant").m_SlopesMenu;
    for (const wxMenu* menu : {frame->m_FixedMenus[0], frame->m_FixedMenus[1], slopes}) {
      EXPECT_EQ(rowLabels(menu), rows);
      EXPECT_FALSE(menu->GetMenuItems().back()->IsEnabled());
    }
    expectIdentifiersInRange(frame);

    choose(frame, {Choice::Fixed, 0, "", "f01"});
    choose(frame, {Choice::Fixed, 0, "", c.lastTop});
    choose(frame, {Choice::Slope, 0, "participant", c.lastTop});
    choose(frame, {Choice::Fixed, 1, "", c.firstTop});
    choose(frame, {Choice::Fixed, 1, "", "f02"});
    choose(frame, {Choice::Intercept, 1, "participant", ""});
    EXPECT_EQ(textA(frame), "Model A is : f01 + " + c.lastTop + " + (" + c.lastTop + "|participant)");
    EXPECT_EQ(textB(frame), "Model B is : f02 + " + c.firstTop + " + (1|participant)");
    GuiTest::destroyAllWindows();
  }
}

// Ten-variable windows, whose 6,146 items each would take identifiers past
// the toolkit's limit by the sixth window if they counted on across windows,
// then smaller ones up to twenty windows in all.
TEST_F(WideFileTest, TwentyWindowsInOneSessionEachHandOutTheirOwnIdentifiers) {
  for (int window = 1; window <= 20; ++window) {
    SCOPED_TRACE("window " + std::to_string(window));
    const unsigned factors = window <= 8 ? 10 : 4;
    ModelFrame* frame = openModelCreation(factors);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->allTermsOffered());
    EXPECT_EQ(fixedItem(frame, 0, "f01").m_ID, CommandId::FirstRunTimeMenu);
    const std::size_t terms = (std::size_t{1} << factors) - 1;
    EXPECT_EQ(frame->m_TermInfo[0].size(), terms + terms);
    expectIdentifiersInRange(frame);
    const std::string last = factors == 10 ? "f10" : "f04";
    choose(frame, {Choice::Fixed, 1, "", "f01:" + last});
    choose(frame, {Choice::Slope, 1, "participant", "f02"});
    EXPECT_EQ(textB(frame), "Model B is : f01:" + last + " + (f02|participant)");

    wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
    frame->ProcessWindowEvent(quit);
    GuiTest::flush();
    EXPECT_EQ(GuiTest::findTopLevel("Model Creation"), nullptr);
    EXPECT_EQ(ModelFrame::randomStyle::m_Parent, nullptr);
  }
}
