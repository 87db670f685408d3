// A title that the data file encloses in double quotes, as R's own
// write.csv writes them, is shown by the same name everywhere: in the
// menus, in the formulas and so in R's summaries, without the quotes.
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <string>
#include <vector>

#include "model/ModelGuiTest.h"

namespace {

using ModelGuiTest::Role;

std::vector<std::string> labels(wxMenu* menu) {
  std::vector<std::string> found;
  for (wxMenuItem* item : menu->GetMenuItems()) found.push_back(item->GetItemLabelText().utf8_string());
  return found;
}

TEST(QuotedTitles, MenusAndFormulasShowTheNameWithoutQuotes) {
  ModelGuiTest::classify({{"\"Participant\"", Role::Participant},
                          {"\"cond \"\"A\"\"\"", Role::Fixed},
                          {"\"RT\"", Role::Response}});
  ModelFrame* frame = ModelGuiTest::newWindow();

  const ModelFrame::TermInfoForMenu& term = ModelGuiTest::fixedItem(frame, 0, "cond \"A\"");
  EXPECT_EQ(term.m_Menu->GetLabelText(term.m_ID).utf8_string(), "cond \"A\"");
  // After the menu's title and a separator, the one random factor.
  EXPECT_EQ(labels(frame->m_RandomMenus.at(0)).back(), "Participant");

  ModelGuiTest::choose(frame, {ModelGuiTest::Choice::Fixed, 0, "", "cond \"A\""});
  ModelGuiTest::choose(frame, {ModelGuiTest::Choice::Intercept, 0, "\"Participant\"", ""});
  EXPECT_EQ(ModelGuiTest::textA(frame), "Model A is : `cond \"A\"` + (1|Participant)");
  GuiTest::destroyAllWindows();
}

}  // namespace
