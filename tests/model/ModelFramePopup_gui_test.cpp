#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>

#include "model/ModelGuiTest.h"

using namespace ModelGuiTest;

namespace {

void pressKeys(std::initializer_list<int> keys) {
  wxUIActionSimulator sim;
  for (int key : keys) {
    sim.Char(key);
    GuiTest::flush();
    wxMilliSleep(100);
    GuiTest::flush();
  }
}

}  // namespace

// Opens model A's random-effects menu down to a slopes list, and model B's
// fixed-effects menu, and saves both pictures for a person to look at.
TEST(ModelFrameScreenshot, MenusOpenNothingClippedOrOverlapping) {
  classify({{"Participant", Role::Participant},
            {"Item", Role::Random},
            {"Condition", Role::Fixed},
            {"reaction time & accuracy", Role::Fixed},
            {"Group", Role::Fixed},
            {"RT", Role::Response}});
  ModelFrame* frame = newWindow();
  frame->CreateStatusBar(1);
  frame->SetStatusText("Please create your models");
  choose(frame, {Choice::Fixed, 0, "", "Condition"});
  choose(frame, {Choice::Slope, 0, "Participant", "reaction time & accuracy"});
  choose(frame, {Choice::Intercept, 1, "Item", ""});
  GuiTest::flush();
  const std::string dir = GuiTest::screenshotDir();

  bool shotRandom = false;
  wxTheApp->CallAfter([&] {
    // Participant > slopes > Fixed Main Effects (each menu's first row is its title).
    pressKeys({WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_RIGHT});
    shotRandom = GuiTest::screenshot(dir + "/model_creation_random_menu.png");
    pressKeys({WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE});
  });
  GuiTest::clickButton(frame, 136);
  GuiTest::flush();
  EXPECT_TRUE(shotRandom);

  bool shotFixed = false;
  wxTheApp->CallAfter([&] {
    pressKeys({WXK_DOWN, WXK_DOWN, WXK_RIGHT});
    shotFixed = GuiTest::screenshot(dir + "/model_creation_fixed_menu.png");
    pressKeys({WXK_ESCAPE, WXK_ESCAPE, WXK_ESCAPE});
  });
  GuiTest::clickButton(frame, 137);
  GuiTest::flush();
  EXPECT_TRUE(shotFixed);
  GuiTest::destroyAllWindows();
}

// A fixed term chosen with the keyboard in the real popup is recorded, shown,
// and its menu opens again for the next choice.
TEST(ModelFrameKeyboard, ChoosingInTheRealPopupRecordsTheTermAndReopensTheMenu) {
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  const ModelFrame::TermInfoForMenu& itemB = fixedItem(frame, 0, "B");
  int fixedMenuOpened = 0;
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    if (event.GetMenu() == frame->m_FixedMenus[0]) ++fixedMenuOpened;
    event.Skip();
  });
  // Escape closes the reopened menu once the choice has been handled; the
  // polling stops after two seconds so that a failure cannot hang the run.
  wxTimer poll;
  int ticks = 0;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!itemB.m_Checked && ++ticks < 100) return;
    poll.Stop();
    wxUIActionSimulator().Char(WXK_ESCAPE);
  });
  wxTheApp->CallAfter([&] {
    // Fixed Main Effects > B (each menu's first row is its title)
    pressKeys({WXK_DOWN, WXK_DOWN, WXK_RIGHT, WXK_DOWN, WXK_DOWN});
    poll.Start(20);
    wxUIActionSimulator().Char(WXK_RETURN);
  });
  GuiTest::clickButton(frame, 135);
  GuiTest::flush();
  EXPECT_EQ(fixedMenuOpened, 2);
  EXPECT_TRUE(fixedItem(frame, 0, "B").m_Checked);
  EXPECT_FALSE(fixedItem(frame, 0, "A").m_Checked);
  EXPECT_EQ(textA(frame), "Model A is : B");
  GuiTest::destroyAllWindows();
}
