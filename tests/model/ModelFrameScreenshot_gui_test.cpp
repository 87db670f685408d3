#include <gtest/gtest.h>
#include <wx/app.h>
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
