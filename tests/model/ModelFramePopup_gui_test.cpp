#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "model/ModelGuiTest.h"
#include "model/PopupOnScreen.h"

using namespace ModelGuiTest;

namespace {

using PopupOnScreen::UserScript;
using Step = UserScript::Step;

const wxMenuItem* itemLabelled(const wxMenu* menu, const std::string& label) {
  for (const wxMenuItem* item : menu->GetMenuItems())
    if (item->GetItemLabelText().utf8_string() == label) return item;
  ADD_FAILURE() << "no menu row " << label;
  return nullptr;
}

Step act(std::function<void()> input) {
  return [input] {
    input();
    return true;
  };
}

Step waitUntil(std::function<bool()> condition) { return condition; }

// Down arrow, one press a step, until the row of `item` is highlighted
// (a menu opens with no row highlighted, or with the one chosen last).
Step downUntilHighlighted(const wxMenuItem* item) {
  return [item] {
    if (PopupOnScreen::isHighlighted(item)) return true;
    wxUIActionSimulator().Char(WXK_DOWN);
    return false;
  };
}

// The steps one after another.
std::vector<Step> inTurn(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (const std::vector<Step>& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

// One step for each key, pressed in turn.
std::vector<Step> keys(std::initializer_list<int> codes) {
  std::vector<Step> steps;
  for (int code : codes) steps.push_back(act([code] { wxUIActionSimulator().Char(code); }));
  return steps;
}

std::vector<Step> until(std::function<bool()> condition) { return {waitUntil(std::move(condition))}; }

std::vector<Step> untilShown(const wxMenu* menu) {
  return until([menu] { return PopupOnScreen::isShown(menu); });
}

// Escape, each time once the one before has closed a menu, until none of
// `menus` is on screen.
std::vector<Step> escapeUntilClosed(std::vector<const wxMenu*> menus) {
  auto shownWhenPressed = std::make_shared<int>(-1);
  return {[menus, shownWhenPressed] {
    int shown = 0;
    for (const wxMenu* menu : menus) shown += PopupOnScreen::isShown(menu) ? 1 : 0;
    if (shown == 0) return true;
    if (shown != *shownWhenPressed) {
      *shownWhenPressed = shown;
      wxUIActionSimulator().Char(WXK_ESCAPE);
    }
    return false;
  }};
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
  waitUntilPlaced(frame);
  const std::string dir = GuiTest::screenshotDir();

  const wxMenu* random = frame->m_RandomMenus[0];
  const wxMenuItem* participant = itemLabelled(random, "Participant");
  ASSERT_NE(participant, nullptr);
  const wxMenuItem* slopes = itemLabelled(participant->GetSubMenu(), "slopes");
  ASSERT_NE(slopes, nullptr);
  const wxMenuItem* slopeTerms = itemLabelled(slopes->GetSubMenu(), "Fixed Main Effects");
  ASSERT_NE(slopeTerms, nullptr);
  bool shotRandom = false;
  // Participant > slopes > Fixed Main Effects (each menu's first row is its title).
  UserScript(
      inTurn({untilShown(random),
              keys({WXK_DOWN, WXK_DOWN, WXK_RIGHT}),
              untilShown(participant->GetSubMenu()),
              keys({WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RIGHT}),
              untilShown(slopes->GetSubMenu()),
              keys({WXK_DOWN, WXK_RIGHT}),
              untilShown(slopeTerms->GetSubMenu()),
              {act([&] { shotRandom = GuiTest::screenshot(dir + "/model_creation_random_menu.png"); })},
              escapeUntilClosed(
                  {random, participant->GetSubMenu(), slopes->GetSubMenu(), slopeTerms->GetSubMenu()})}))
      .run([frame] { GuiTest::clickButton(frame, CommandId::ModelARandom); });
  GuiTest::flush();
  EXPECT_TRUE(shotRandom);

  const wxMenu* fixed = frame->m_FixedMenus[1];
  const wxMenuItem* terms = itemLabelled(fixed, "Fixed Main Effects");
  ASSERT_NE(terms, nullptr);
  bool shotFixed = false;
  UserScript(inTurn({untilShown(fixed),
                     keys({WXK_DOWN, WXK_DOWN, WXK_RIGHT}),
                     untilShown(terms->GetSubMenu()),
                     {act([&] { shotFixed = GuiTest::screenshot(dir + "/model_creation_fixed_menu.png"); })},
                     escapeUntilClosed({fixed, terms->GetSubMenu()})}))
      .run([frame] { GuiTest::clickButton(frame, CommandId::ModelBFixed); });
  GuiTest::flush();
  EXPECT_TRUE(shotFixed);
  GuiTest::destroyAllWindows();
}

// A fixed term chosen with the keyboard in the real popup is recorded, shown,
// and its menu opens again for the next choice.
TEST(ModelFrameKeyboard, ChoosingInTheRealPopupRecordsTheTermAndReopensTheMenu) {
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  waitUntilPlaced(frame);
  const wxMenu* fixed = frame->m_FixedMenus[0];
  const wxMenuItem* kind = itemLabelled(fixed, "Fixed Main Effects");
  ASSERT_NE(kind, nullptr);
  const ModelFrame::TermInfoForMenu& itemB = fixedItem(frame, 0, "B");
  int fixedMenuOpened = 0;
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    if (event.GetMenu() == frame->m_FixedMenus[0]) ++fixedMenuOpened;
    event.Skip();
  });
  // Fixed Main Effects > B (each menu's first row is its title); Escape
  // closes the reopened menu once the choice has been handled and the menu
  // opened again.
  UserScript(
      inTurn({untilShown(fixed), keys({WXK_DOWN, WXK_DOWN, WXK_RIGHT}), untilShown(kind->GetSubMenu()),
              keys({WXK_DOWN, WXK_DOWN, WXK_RETURN}),
              until([&] { return itemB.m_Checked && fixedMenuOpened == 2; }), escapeUntilClosed({fixed})}))
      .run([frame] { GuiTest::clickButton(frame, CommandId::ModelAFixed); });
  GuiTest::flush();
  EXPECT_EQ(fixedMenuOpened, 2);
  EXPECT_TRUE(fixedItem(frame, 0, "B").m_Checked);
  EXPECT_FALSE(fixedItem(frame, 0, "A").m_Checked);
  EXPECT_EQ(textA(frame), "Model A is : B");
  GuiTest::destroyAllWindows();
}

namespace {

void clickAt(const wxPoint& screenPoint) {
  wxUIActionSimulator sim;
  sim.MouseMove(screenPoint);
  sim.MouseClick();
}

// One way a person ticks a fixed term: how the menu is opened, how a row of
// a kind's submenu is chosen, and how the menu is dismissed without a choice.
struct Way {
  std::string name;
  std::function<void(ModelFrame*)> openMenu;
  std::function<std::vector<Step>(const wxMenuItem* kind, const wxMenuItem* term)> choose;
  std::function<void(ModelFrame*)> dismiss;
};

std::vector<Way> ways() {
  return {
      {"mouse",
       [](ModelFrame* frame) {
         clickAt(frame->FindWindow(CommandId::ModelAFixed)->GetScreenRect().GetPosition() + wxSize(70, 15));
       },
       [](const wxMenuItem* kind, const wxMenuItem* term) {
         return std::vector<Step>{
             act([kind] { wxUIActionSimulator().MouseMove(PopupOnScreen::rowCentre(kind)); }),
             waitUntil([kind] { return PopupOnScreen::isShown(kind->GetSubMenu()); }),
             act([term] { clickAt(PopupOnScreen::rowCentre(term)); }),
         };
       },
       [](ModelFrame* frame) { clickAt(frame->ClientToScreen(wxPoint(650, 280))); }},
      {"keyboard",
       [](ModelFrame* frame) {
         // The space reaches the button only in the window with the focus.
         wxWindow* button = frame->FindWindow(CommandId::ModelAFixed);
         OnScreen::waitUntilActive(frame);
         button->SetFocus();
         EXPECT_TRUE(WaitFor("the button to have the focus", [button] { return button->HasFocus(); }));
         wxUIActionSimulator().Char(WXK_SPACE);
       },
       [](const wxMenuItem* kind, const wxMenuItem* term) {
         // Down to the kind, into its submenu, down to the term, Return.
         return std::vector<Step>{
             downUntilHighlighted(kind),
             act([] { wxUIActionSimulator().Char(WXK_RIGHT); }),
             waitUntil([kind] { return PopupOnScreen::isShown(kind->GetSubMenu()); }),
             downUntilHighlighted(term),
             act([] { wxUIActionSimulator().Char(WXK_RETURN); }),
         };
       },
       [](ModelFrame*) { wxUIActionSimulator().Char(WXK_ESCAPE); }},
  };
}

}  // namespace

class ModelFrameReopen : public testing::TestWithParam<Way> {
 protected:
  void TearDown() override { GuiTest::destroyAllWindows(); }
};

// With a window manager, a fixed term chosen in the real popup brings the
// same menu back on screen at its place; dismissed without a choice, it
// stays away.
TEST_P(ModelFrameReopen, MenuComesBackOnScreenUntilDismissed) {
  const Way& way = GetParam();
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  waitUntilPlaced(frame);
  const wxMenu* fixed = frame->m_FixedMenus[0];
  const wxMenuItem* kind = itemLabelled(fixed, "Fixed Main Effects");
  ASSERT_NE(kind, nullptr);
  const wxMenuItem* term = itemLabelled(kind->GetSubMenu(), "B");
  ASSERT_NE(term, nullptr);
  const ModelFrame::TermInfoForMenu& itemB = fixedItem(frame, 0, "B");

  int opened = 0;
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    if (event.GetMenu() == fixed) ++opened;
    event.Skip();
  });
  std::vector<wxPoint> shownAt;
  auto atItsPlace = [&] {
    const auto at = PopupOnScreen::shownAt(fixed);
    if (at) shownAt.push_back(*at);
    return at.has_value();
  };
  bool screenshot = false;

  std::vector<Step> steps = {waitUntil(atItsPlace)};
  for (Step& step : way.choose(kind, term)) steps.push_back(std::move(step));
  steps.push_back(waitUntil([&] { return itemB.m_Checked && atItsPlace(); }));
  steps.push_back(act([&] {
    screenshot =
        GuiTest::screenshot(GuiTest::screenshotDir() + "/model_fixed_menu_reopened_by_" + way.name + ".png");
  }));
  steps.push_back(act([&] { way.dismiss(frame); }));
  steps.push_back(waitUntil([&] { return !PopupOnScreen::isShown(fixed); }));
  UserScript(std::move(steps)).run([&] { way.openMenu(frame); });
  GuiTest::flush();

  EXPECT_TRUE(screenshot);
  ASSERT_EQ(shownAt.size(), 2u);
  EXPECT_EQ(shownAt[0], frame->ClientToScreen(wxPoint(50, 15)));
  EXPECT_EQ(shownAt[1], shownAt[0]);
  EXPECT_EQ(opened, 2);
  EXPECT_FALSE(PopupOnScreen::isShown(fixed));
  EXPECT_TRUE(itemB.m_Checked);
  EXPECT_TRUE(fixed->IsChecked(itemB.m_ID));
  EXPECT_EQ(textA(frame), "Model A is : B");
}

// Several terms in a row, as people tick them: the menu is back after each
// choice, the formula holds every term, and once dismissed the menu stays
// away.
TEST_P(ModelFrameReopen, ThreeTermsInARowEachBringTheMenuBack) {
  const Way& way = GetParam();
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  waitUntilPlaced(frame);
  const wxMenu* fixed = frame->m_FixedMenus[0];
  const wxMenuItem* mainEffects = itemLabelled(fixed, "Fixed Main Effects");
  const wxMenuItem* interactions = itemLabelled(fixed, "Fixed 1st Order Interaction");
  ASSERT_NE(mainEffects, nullptr);
  ASSERT_NE(interactions, nullptr);
  const struct {
    const wxMenuItem* kind;
    std::string term;
  } choices[] = {{mainEffects, "A"}, {mainEffects, "B"}, {interactions, "A:B"}};

  int opened = 0;
  frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    if (event.GetMenu() == fixed) ++opened;
    event.Skip();
  });
  int shownAfterChoice = 0;
  bool idleAfterDismiss = false;
  std::vector<Step> steps = {waitUntil([&] { return PopupOnScreen::isShown(fixed); })};
  for (const auto& choice : choices) {
    const wxMenuItem* term = itemLabelled(choice.kind->GetSubMenu(), choice.term);
    ASSERT_NE(term, nullptr);
    const ModelFrame::TermInfoForMenu* item = &fixedItem(frame, 0, choice.term);
    for (Step& step : way.choose(choice.kind, term)) steps.push_back(std::move(step));
    steps.push_back(waitUntil([&, item] {
      if (!item->m_Checked || !PopupOnScreen::isShown(fixed) ||
          PopupOnScreen::isShown(choice.kind->GetSubMenu()))
        return false;
      ++shownAfterChoice;
      return true;
    }));
  }
  steps.push_back(act([&] { way.dismiss(frame); }));
  steps.push_back(waitUntil([&] { return !PopupOnScreen::isShown(fixed); }));
  // Everything the dismissal set off has run: a menu asked for again would
  // be on screen by now.
  steps.push_back(act([&] { wxTheApp->CallAfter([&] { idleAfterDismiss = true; }); }));
  steps.push_back(waitUntil([&] { return idleAfterDismiss && !PopupOnScreen::isShown(fixed); }));
  UserScript(std::move(steps)).run([&] { way.openMenu(frame); });
  GuiTest::flush();

  EXPECT_EQ(shownAfterChoice, 3);
  EXPECT_EQ(opened, 4);
  EXPECT_FALSE(PopupOnScreen::isShown(fixed));
  for (const auto& choice : choices) EXPECT_TRUE(fixedItem(frame, 0, choice.term).m_Checked) << choice.term;
  EXPECT_EQ(textA(frame), "Model A is : A + B + A:B");
}

INSTANTIATE_TEST_SUITE_P(ByMouseAndByKeyboard, ModelFrameReopen, testing::ValuesIn(ways()),
                         [](const testing::TestParamInfo<Way>& info) { return info.param.name; });
