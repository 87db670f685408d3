/*
 * Drives the Model Creation window as a user would and checks the formulas, models, identifiers
 * and menus that come out. A test fills the static LMMdata store first, mostly with classify(),
 * and then opens a window with newWindow(), which builds its menus from that store, so the order
 * of the two steps matters. Choices go through choose(); the result is read back from the two text
 * lines, printModels(), chosenModels() or static ModelFrame members. Since newWindow() destroys
 * earlier windows and resets those statics, pointers and references taken from one window must not
 * be used after the next is opened.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <set>

#include "app/CommandIds.h"
#include "model/ModelGuiTest.h"
#include "support/ModalExpect.h"

using namespace ModelGuiTest;

namespace {

class ModelFrameTest : public testing::Test {
 protected:
  // Runs after a fatal ASSERT too, so a test that stops halfway leaves no window behind. The tests
  // hold plain pointers to the frame and never delete it themselves.
  void TearDown() override { GuiTest::destroyAllWindows(); }
};

// Labels of the items a user sees as entries (submenus and check items).
std::vector<std::string> entryLabels(const wxMenu* menu) {
  std::vector<std::string> labels;
  for (const wxMenuItem* item : menu->GetMenuItems())
    if (item->IsSubMenu() || item->IsCheckable()) labels.push_back(item->GetItemLabelText().utf8_string());
  return labels;
}

// Matches the shown label exactly and takes the first submenu that fits. A missing label records a
// failure that does not end the test and gives null, so this is for submenus that must exist, not
// for asking whether one does.
const wxMenu* subMenu(const wxMenu* menu, const std::string& label) {
  for (const wxMenuItem* item : menu->GetMenuItems())
    if (item->IsSubMenu() && item->GetItemLabelText().utf8_string() == label) return item->GetSubMenu();
  ADD_FAILURE() << "no submenu " << label;
  return nullptr;
}

ModalExpect::ExpectBox aboutBox() {
  return ModalExpect::ExpectBox("About Model Creation",
                                "Please create your own models to compare\n\nFor more information see "
                                "Velmore (2015)\nHelp->See Minireview\n",
                                wxOK | wxICON_INFORMATION)
      .fromA<ModelFrame>()
      .Describe("About box");
}

}  // namespace

TEST_F(ModelFrameTest, IsBuiltAsTheModelCreationWindow) {
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();

  EXPECT_EQ(frame->GetTitle(), "Model Creation");
  EXPECT_EQ(frame->GetName(), "frame");
  EXPECT_EQ(frame->GetPosition(), wxPoint(50, 50));
  EXPECT_EQ(frame->GetSize(), wxSize(700, 330));
  EXPECT_EQ(frame->GetParent(), nullptr);
  // Before the first choice the lines end in "is ". The colon comes with the first refresh, after
  // which even an empty model reads "Model A is : ".
  EXPECT_EQ(textA(frame), "Model A is ");
  EXPECT_EQ(textB(frame), "Model B is ");
  EXPECT_EQ(frame->m_ModelAText->GetId(), CommandId::ModelAText);
  EXPECT_EQ(frame->m_ModelAText->GetPosition(), wxPoint(50, 65));
  EXPECT_EQ(frame->m_ModelBText->GetId(), CommandId::ModelBText);
  EXPECT_EQ(frame->m_ModelBText->GetPosition(), wxPoint(50, 190));
  EXPECT_EQ(frame->m_ModelAText->GetName(), "staticText");

  struct ButtonCase {
    int id;
    std::string label;
    wxPoint at;
  };
  const std::vector<ButtonCase> buttons = {{CommandId::CompareModels, "&Compare Models", {400, 83}},
                                           {CommandId::ModelAFixed, "Model &A Fixed", {50, 15}},
                                           {CommandId::ModelARandom, "Model A &Random", {250, 15}},
                                           {CommandId::ModelBFixed, "Model &B Fixed", {50, 140}},
                                           {CommandId::ModelBRandom, "&Model B Random", {250, 140}}};
  for (const ButtonCase& expected : buttons) {
    // The cast gives null both when no child has the identifier and when that child is not a
    // button, so one assertion covers both before the pointer is used.
    auto* button = dynamic_cast<wxButton*>(frame->FindWindow(expected.id));
    ASSERT_NE(button, nullptr) << expected.id;
    EXPECT_EQ(button->GetLabel().utf8_string(), expected.label);
    EXPECT_EQ(button->GetPosition(), expected.at);
    EXPECT_EQ(button->GetSize(), GuiTest::dipsOrBest(button, wxSize(140, 30)));
    EXPECT_EQ(button->GetName(), "button");
  }

  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "&Help");
  EXPECT_EQ(bar->GetMenu(0), ModelFrame::m_fileMenu);

  wxMenuItemList& file = ModelFrame::m_fileMenu->GetMenuItems();
  ASSERT_EQ(file.size(), 12u);
  EXPECT_EQ(file[0]->GetId(), wxID_EXIT);
  EXPECT_EQ(file[0]->GetItemLabel(), "E&xit\tAlt-X");
  EXPECT_EQ(file[0]->GetHelp(), "Quit this program");
  EXPECT_EQ(file[1]->GetId(), CommandId::WorkOffline);
  EXPECT_EQ(file[1]->GetItemLabel(), "Work &Offline");
  EXPECT_TRUE(file[1]->IsCheckable());
  EXPECT_FALSE(file[1]->IsChecked());
  ASSERT_TRUE(file[2]->IsSubMenu());
  EXPECT_EQ(file[2]->GetItemLabel(), "&Advanced");
  EXPECT_EQ(file[2]->GetItemLabelText(), "Advanced");
  wxMenuItemList& advanced = file[2]->GetSubMenu()->GetMenuItems();
  ASSERT_EQ(advanced.size(), 2u);
  EXPECT_EQ(advanced[0]->GetId(), CommandId::RDirectory);
  EXPECT_EQ(advanced[0]->GetItemLabel(), "&Where is R installed? (e.g. C:\\Program Files\\R\\R-3.1.2");
  EXPECT_EQ(advanced[0]->GetItemLabelText(), "Where is R installed? (e.g. C:\\Program Files\\R\\R-3.1.2");
  EXPECT_EQ(advanced[0]->GetHelp(),
            "Select folder where R was installed, for example C:\\Program Files\\R\\R-3.1.2");
  EXPECT_FALSE(advanced[0]->IsCheckable());
  EXPECT_EQ(advanced[1]->GetId(), CommandId::CreateUserLibrary);
  EXPECT_EQ(advanced[1]->GetItemLabel(), "&Create folder for R packages in user \"Documents\"");
  EXPECT_EQ(advanced[1]->GetItemLabelText(), "Create folder for R packages in user \"Documents\"");
  // The tick and the stored option must agree at start: ticked here with m_CreateUserLibrary true,
  // unticked below with m_SmallSampleTest false.
  EXPECT_TRUE(advanced[1]->IsChecked());
  EXPECT_TRUE(LMMdata::m_CreateUserLibrary);
  EXPECT_EQ(file[3]->GetId(), CommandId::SmallSampleTest);
  EXPECT_EQ(file[3]->GetItemLabel(), "&Small-sample test");
  EXPECT_TRUE(file[3]->IsCheckable());
  EXPECT_FALSE(file[3]->IsChecked());
  EXPECT_FALSE(LMMdata::m_SmallSampleTest);
  EXPECT_EQ(file[4]->GetId(), CommandId::BootstrapSimulations);
  EXPECT_EQ(file[4]->GetItemLabel(), "&Bootstrap simulations...");
  EXPECT_EQ(LMMdata::m_BootstrapSimulations, 1000u);
  EXPECT_TRUE(file[5]->IsSeparator());
  EXPECT_EQ(file[6]->GetId(), CommandId::ChangeRoles);
  EXPECT_EQ(file[6]->GetItemLabel(), "Change &Roles...\tCtrl-R");
  EXPECT_EQ(file[7]->GetId(), CommandId::OpenDataFile);
  EXPECT_EQ(file[7]->GetItemLabel(), "Open &Data File...\tCtrl-O");
  EXPECT_EQ(file[8]->GetId(), CommandId::OpenComparison);
  EXPECT_EQ(file[8]->GetItemLabel(), "Open Co&mparison...");
  EXPECT_TRUE(file[9]->IsSeparator());
  EXPECT_EQ(file[10]->GetId(), CommandId::ClusterBootstrap);
  EXPECT_EQ(file[10]->GetItemLabel(), "Bootstrap on a C&luster...");
  EXPECT_EQ(file[11]->GetId(), CommandId::OpenClusterResult);
  EXPECT_EQ(file[11]->GetItemLabel(), "Open Cluster Res&ult...");

  wxMenuItemList& help = bar->GetMenu(1)->GetMenuItems();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0]->GetId(), wxID_ABOUT);
  EXPECT_EQ(help[1]->GetId(), CommandId::MiniReview);

  ASSERT_EQ(frame->m_FixedMenus.size(), 2u);
  ASSERT_EQ(frame->m_RandomMenus.size(), 2u);
  for (int model = 0; model < 2; ++model) {
    EXPECT_EQ(frame->m_FixedMenus[model]->GetTitle(), "Fixed-effects");
    EXPECT_EQ(frame->m_RandomMenus[model]->GetTitle(), "Random-effects");
    // Terms are grouped by the number of variables in them. With A and B fixed there are two
    // groups, the main effects A and B and the single interaction A:B; a random factor offers the
    // same groups again as its slopes.
    EXPECT_EQ(entryLabels(frame->m_FixedMenus[model]),
              (std::vector<std::string>{"Fixed Main Effects", "Fixed 1st Order Interaction"}));
    EXPECT_EQ(entryLabels(subMenu(frame->m_FixedMenus[model], "Fixed Main Effects")),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(entryLabels(frame->m_RandomMenus[model]), (std::vector<std::string>{"Participant", "Item"}));
    const wxMenu* participant = subMenu(frame->m_RandomMenus[model], "Participant");
    EXPECT_EQ(entryLabels(participant),
              (std::vector<std::string>{"Intercept only", "Correlated slopes?", "slopes"}));
    const ModelFrame::randomStyle::termInfo& entry = factorEntry(model, "Participant");
    // A factor starts as correlated slopes with the intercept item unticked. It still stays out of
    // the formula, since no slope is ticked yet.
    EXPECT_FALSE(participant->IsChecked(entry.m_InterceptID));
    EXPECT_TRUE(participant->IsChecked(entry.m_CorrelatedID));
    EXPECT_EQ(entry.m_Structure, ModelPair::Random::CorrelatedSlopes);
    EXPECT_EQ(entryLabels(subMenu(subMenu(participant, "slopes"), "Fixed 1st Order Interaction")),
              (std::vector<std::string>{"A:B"}));
    EXPECT_EQ(ModelFrame::m_RandomStyles[model].m_IsModelB, model == 1);
  }
  EXPECT_EQ(ModelFrame::randomStyle::m_Parent, frame);
}

// One random factor and two fixed variables give a run that can be counted by hand. Each model
// takes eight identifiers: three fixed terms, two structure items and three slopes, so model A has
// first to first + 7 and model B first + 8 to first + 15.
TEST_F(ModelFrameTest, HandsOutIdentifiersFrom151InOrderOfBuilding) {
  classify(
      {{"Participant", Role::Participant}, {"A", Role::Fixed}, {"B", Role::Fixed}, {"RT", Role::Response}});
  ModelFrame* frame = newWindow();

  const int first = CommandId::FirstRunTimeMenu;
  EXPECT_EQ(fixedItem(frame, 0, "A").m_ID, first);
  EXPECT_EQ(fixedItem(frame, 0, "B").m_ID, first + 1);
  EXPECT_EQ(fixedItem(frame, 0, "A:B").m_ID, first + 2);
  EXPECT_EQ(factorEntry(0, "Participant").m_InterceptID, first + 3);
  EXPECT_EQ(factorEntry(0, "Participant").m_CorrelatedID, first + 4);
  EXPECT_EQ(slopeItem(frame, 0, "Participant", "A").m_ID, first + 5);
  EXPECT_EQ(slopeItem(frame, 0, "Participant", "B").m_ID, first + 6);
  EXPECT_EQ(slopeItem(frame, 0, "Participant", "A:B").m_ID, first + 7);
  EXPECT_EQ(fixedItem(frame, 1, "A").m_ID, first + 8);
  EXPECT_EQ(fixedItem(frame, 1, "A:B").m_ID, first + 10);
  EXPECT_EQ(factorEntry(1, "Participant").m_InterceptID, first + 11);
  EXPECT_EQ(slopeItem(frame, 1, "Participant", "A:B").m_ID, first + 15);
  // Holds the identifier handed out last, not the next free one, because nextMenuId() advances
  // before it returns.
  EXPECT_EQ(ModelFrame::m_NextID, first + 15);

  EXPECT_EQ(frame->m_IdToModel.at(first), ModelFrame::ModelAFixed);
  EXPECT_EQ(frame->m_IdToModel.at(first + 5), ModelFrame::ModelARandom);
  EXPECT_EQ(frame->m_IdToModel.at(first + 8), ModelFrame::ModelBFixed);
  EXPECT_EQ(frame->m_IdToModel.at(first + 13), ModelFrame::ModelBRandom);
  EXPECT_EQ(frame->m_IdToModel.count(first + 3), 0u);  // structure items are not term items
  ASSERT_EQ(frame->m_TermInfo.size(), 2u);
  // Three fixed terms plus three slopes. The factor's two structure items are kept in its own
  // entry in m_Factors instead.
  EXPECT_EQ(frame->m_TermInfo[0].size(), 6u);
  const ModelFrame::TermInfoForMenu& slope = slopeItem(frame, 0, "Participant", "A:B");
  EXPECT_EQ(slope.m_Info.m_Level, 1u);
  EXPECT_FALSE(slope.m_Checked);
  EXPECT_EQ(slope.m_Menu->FindItem(first + 7)->GetItemLabelText(), "A:B");
}

TEST_F(ModelFrameTest, ChoicesThroughTheMenusGiveTheFormulas) {
  // The choices are replayed in the order given, then both formulas are compared. The expected
  // strings hold the right-hand side alone; the "Model A is : " in front is added in the check.
  struct Case {
    std::string what;
    std::vector<Choice> choices;
    // In a random part "1" is the intercept alone, a single bar stands for correlated slopes and a
    // double bar for uncorrelated ones. A random part brings its own " + ", so with no fixed terms
    // the formula begins with it, as in " + (A + B|Participant)".
    std::string modelA;
    std::string modelB;
  };
  using C = Choice;
  // The case with nothing ticked still ticks and unticks A, since the colon in the text appears
  // only after a choice has refreshed it. The case that unticks both slopes also shows that a
  // factor set to uncorrelated, but without slopes, adds nothing.
  const std::vector<Case> cases = {
      {"A and B ticked, Participant intercept only",
       {{C::Fixed, 0, "", "A"}, {C::Fixed, 0, "", "B"}, {C::Intercept, 0, "Participant", ""}},
       "A + B + (1|Participant)",
       ""},
      {"A, B, A:B, Participant slope A correlated, Item intercept only",
       {{C::Fixed, 0, "", "A"},
        {C::Fixed, 0, "", "B"},
        {C::Fixed, 0, "", "A:B"},
        {C::Slope, 0, "Participant", "A"},
        {C::Intercept, 0, "Item", ""}},
       "A + B + A:B + (A|Participant) + (1|Item)",
       ""},
      {"nothing fixed, Participant uncorrelated with slopes A and B",
       {{C::Slope, 0, "Participant", "A"},
        {C::Slope, 0, "Participant", "B"},
        {C::Correlated, 0, "Participant", "", false}},
       " + (A + B||Participant)",
       ""},
      {"nothing ticked anywhere", {{C::Fixed, 0, "", "A"}, {C::Fixed, 0, "", "A", false}}, "", ""},
      {"fixed terms in table order whatever the order of ticking",
       {{C::Fixed, 0, "", "A:B"}, {C::Fixed, 0, "", "B"}, {C::Fixed, 0, "", "A"}},
       "A + B + A:B",
       ""},
      {"unticking a term leaves the formula as before",
       {{C::Fixed, 0, "", "B"}, {C::Fixed, 0, "", "A"}, {C::Fixed, 0, "", "A", false}},
       "B",
       ""},
      {"slopes in table order whatever the order of ticking",
       {{C::Slope, 0, "Participant", "B"}, {C::Slope, 0, "Participant", "A"}},
       " + (A + B|Participant)",
       ""},
      {"an interaction slope alone", {{C::Slope, 0, "Participant", "A:B"}}, " + (A:B|Participant)", ""},
      {"factors in the order of the random factors",
       {{C::Intercept, 0, "Item", ""}, {C::Intercept, 0, "Participant", ""}},
       " + (1|Participant) + (1|Item)",
       ""},
      {"unticking both slopes removes the factor",
       {{C::Slope, 0, "Participant", "A"},
        {C::Slope, 0, "Participant", "B"},
        {C::Correlated, 0, "Participant", "", false},
        {C::Slope, 0, "Participant", "B", false},
        {C::Slope, 0, "Participant", "A", false}},
       "",
       ""},
      {"model B's choices leave model A alone",
       {{C::Fixed, 0, "", "A"},
        {C::Fixed, 1, "", "B"},
        {C::Slope, 1, "Item", "A"},
        {C::Intercept, 1, "Participant", ""}},
       "A",
       "B + (1|Participant) + (A|Item)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    classify(twoFixedTwoRandom());
    ModelFrame* frame = newWindow();
    for (const Choice& choice : c.choices) choose(frame, choice);
    EXPECT_EQ(textA(frame), "Model A is : " + c.modelA);
    EXPECT_EQ(textB(frame), "Model B is : " + c.modelB);
    EXPECT_EQ(frame->printModels(), (std::vector<std::string>{c.modelA, c.modelB}));
  }
}

// The menus' choices as the pair of models that the window's lines, the
// script and the comparison's checks are made of: a factor enters a model
// only with an intercept or a ticked slope, and an intercept hides its slopes.
TEST_F(ModelFrameTest, TheMenusBuildThePairOfModels) {
  classify(twoFixedTwoRandom());  // Participant 0, Item 1, A 2, B 3, RT 4
  ModelFrame* frame = newWindow();
  // In model A the ticks come out of table order, A:B before A and slope B before slope A. Item
  // first gets slope B and then the intercept, so the slope stays ticked but drops out of the
  // model.
  const std::vector<Choice> choices = {
      {Choice::Fixed, 0, "", "A:B"},
      {Choice::Fixed, 0, "", "A"},
      {Choice::Slope, 0, "Participant", "B"},
      {Choice::Slope, 0, "Participant", "A"},
      {Choice::Slope, 0, "Item", "B"},
      {Choice::Intercept, 0, "Item", ""},
      {Choice::Slope, 1, "Item", "A"},
      {Choice::Correlated, 1, "Item", "", false},
      {Choice::Correlated, 1, "Participant", "", false},
  };
  for (const Choice& choice : choices) choose(frame, choice);
  using R = ModelPair::Random;
  const ModelTerm a(2u), b(3u), ab(std::vector<unsigned>{2u, 3u});
  const ModelPair::Model modelA{{a, ab}, {{0u, R::CorrelatedSlopes, {a, b}}, {1u, R::Intercept, {}}}};
  // Model B has no fixed term, and Participant is absent: making it uncorrelated without ticking a
  // slope or the intercept does not bring it in.
  const ModelPair::Model modelB{{}, {{1u, R::UncorrelatedSlopes, {a}}}};
  const ModelPair chosen = frame->chosenModels();
  EXPECT_TRUE(chosen.models[0] == modelA);
  EXPECT_TRUE(chosen.models[1] == modelB);
  // Model equality ignores the order of the terms, so table order shows up here, in the printed
  // text.
  EXPECT_EQ(frame->printModels(),
            (std::vector<std::string>{"A + A:B + (A + B|Participant) + (1|Item)", " + (A||Item)"}));
  EXPECT_EQ(textA(frame), "Model A is : A + A:B + (A + B|Participant) + (1|Item)");
  EXPECT_EQ(textB(frame), "Model B is :  + (A||Item)");

  // Model B made the same as model A, in another order of choices.
  for (const Choice& choice : std::vector<Choice>{{Choice::Slope, 1, "Item", "A", false},
                                                  {Choice::Intercept, 1, "Item", ""},
                                                  {Choice::Slope, 1, "Participant", "A"},
                                                  {Choice::Correlated, 1, "Participant", ""},
                                                  {Choice::Slope, 1, "Participant", "B"},
                                                  {Choice::Fixed, 1, "", "A"},
                                                  {Choice::Fixed, 1, "", "A:B"}})
    choose(frame, choice);
  EXPECT_TRUE(frame->chosenModels().models[1] == modelA);
  EXPECT_TRUE(frame->chosenModels().models[0] == frame->chosenModels().models[1]);
}

// The two structure items work as a switch with three states: intercept ticked, correlated ticked,
// or neither, which means uncorrelated slopes. Ticking one unticks the other, so the table has no
// row with both on.
TEST_F(ModelFrameTest, StructureItemsFollowEveryTransition) {
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  // A slope has to be ticked first; without one, the factor would leave the formula in the two
  // slope states and they could not be told apart there.
  choose(frame, {Choice::Slope, 0, "Participant", "A"});
  EXPECT_EQ(textA(frame),
            "Model A is : "
            " + (A|Participant)");

  struct Step {
    Choice::Kind item;
    bool checked;
    ModelPair::Random structure;
    bool interceptChecked;
    bool correlatedChecked;
    std::string formula;
  };
  using S = ModelPair::Random;
  // The rows form one chain, each starting in the state the row before left, so they cannot be
  // reordered. They cover the six moves between three states and end where they began, at
  // correlated slopes. In the notes at the right, 2 is the intercept alone, 3 uncorrelated and 4
  // correlated slopes.
  const std::vector<Step> steps = {
      {Choice::Intercept, true, S::Intercept, true, false, " + (1|Participant)"},               // 4 -> 2
      {Choice::Intercept, false, S::UncorrelatedSlopes, false, false, " + (A||Participant)"},   // 2 -> 3
      {Choice::Correlated, true, S::CorrelatedSlopes, false, true, " + (A|Participant)"},       // 3 -> 4
      {Choice::Correlated, false, S::UncorrelatedSlopes, false, false, " + (A||Participant)"},  // 4 -> 3
      {Choice::Intercept, true, S::Intercept, true, false, " + (1|Participant)"},               // 3 -> 2
      {Choice::Correlated, true, S::CorrelatedSlopes, false, true, " + (A|Participant)"},       // 2 -> 4
  };
  const ModelFrame::randomStyle::termInfo& entry = factorEntry(0, "Participant");
  const ModelFrame::randomStyle::termInfo& other = factorEntry(1, "Participant");
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& step = steps[i];
    choose(frame, {step.item, 0, "Participant", "", step.checked});
    EXPECT_EQ(entry.m_Structure, step.structure);
    EXPECT_EQ(entry.m_FactorMenu->IsChecked(entry.m_InterceptID), step.interceptChecked);
    EXPECT_EQ(entry.m_FactorMenu->IsChecked(entry.m_CorrelatedID), step.correlatedChecked);
    EXPECT_EQ(textA(frame), "Model A is : " + step.formula);
    EXPECT_EQ(textB(frame), "Model B is : ");
    EXPECT_EQ(other.m_Structure, S::CorrelatedSlopes);  // model B's factor is untouched
  }
  EXPECT_EQ(entry.m_Structure, S::CorrelatedSlopes);
}

TEST_F(ModelFrameTest, InterceptOnlyHidesTickedSlopesUntilUnticked) {
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  choose(frame, {Choice::Slope, 0, "Participant", "B"});
  choose(frame, {Choice::Slope, 0, "Participant", "A"});
  choose(frame, {Choice::Intercept, 0, "Participant", ""});
  EXPECT_EQ(textA(frame), "Model A is :  + (1|Participant)");
  const ModelFrame::TermInfoForMenu& slopeA = slopeItem(frame, 0, "Participant", "A");
  const ModelFrame::TermInfoForMenu& slopeB = slopeItem(frame, 0, "Participant", "B");
  EXPECT_TRUE(slopeA.m_Menu->IsChecked(slopeA.m_ID));
  EXPECT_TRUE(slopeB.m_Menu->IsChecked(slopeB.m_ID));
  EXPECT_FALSE(slopeA.m_Checked);  // slopes never count as fixed terms

  choose(frame, {Choice::Intercept, 0, "Participant", "", false});
  // The slopes come back uncorrelated, although the factor started out correlated: unticking the
  // intercept leaves both structure items off, which is the double bar.
  EXPECT_EQ(textA(frame), "Model A is :  + (A + B||Participant)");
}

// As checked here, any() is true while some factor would enter the model, by a ticked slope or by
// the intercept. Fixed terms do not count.
TEST_F(ModelFrameTest, AnyTellsWhichModelHasARandomEffectsTerm) {
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  EXPECT_FALSE(ModelFrame::m_RandomStyles[0].any());
  EXPECT_FALSE(ModelFrame::m_RandomStyles[1].any());

  struct Step {
    Choice choice;
    bool anyA;
    bool anyB;
  };
  const std::vector<Step> steps = {
      {{Choice::Fixed, 0, "", "A"}, false, false},
      {{Choice::Slope, 0, "Item", "B"}, true, false},
      {{Choice::Fixed, 1, "", "A"}, true, false},
      {{Choice::Intercept, 1, "Participant", ""}, true, true},
      {{Choice::Slope, 0, "Item", "B", false}, false, true},
      {{Choice::Intercept, 1, "Participant", "", false}, false, false},
  };
  for (const Step& step : steps) {
    choose(frame, step.choice);
    EXPECT_EQ(ModelFrame::m_RandomStyles[0].any(), step.anyA) << textA(frame);
    EXPECT_EQ(ModelFrame::m_RandomStyles[1].any(), step.anyB) << textB(frame);
  }
}

TEST_F(ModelFrameTest, WithoutFixedVariablesTheFixedMenusAreEmpty) {
  classify({{"RT", Role::Response}, {"Participant", Role::Participant}});
  ModelFrame* frame = newWindow();
  for (int model = 0; model < 2; ++model) {
    EXPECT_TRUE(entryLabels(frame->m_FixedMenus[model]).empty());
    EXPECT_EQ(frame->m_FixedMenus[model]->GetTitle(), "Fixed-effects");
    EXPECT_TRUE(entryLabels(factorEntry(model, "Participant").m_SlopesMenu).empty());
    EXPECT_TRUE(frame->m_TermInfo[model].empty());
  }
  // Two structure items for each of two models make four identifiers, first to first + 3, and
  // m_NextID keeps the last of them.
  EXPECT_EQ(ModelFrame::m_NextID, CommandId::FirstRunTimeMenu + 3);
  choose(frame, {Choice::Intercept, 1, "Participant", ""});
  EXPECT_EQ(textA(frame), "Model A is : ");
  EXPECT_EQ(textB(frame), "Model B is :  + (1|Participant)");
}

TEST_F(ModelFrameTest, WithoutRandomFactorsTheRandomMenusAreEmpty) {
  // Not reachable through the Classify window (the participant is random),
  // but the window must still work on such a store.
  TestFiles::resetDataStore();
  // Written by hand because classify() takes column 0 as the participant when none is listed,
  // which would turn A into one. The three lists run parallel, with one value per column, and the
  // response is column 2, RT.
  LMMdata::m_ColumnTitleVec = {"A", "B", "RT"};
  LMMdata::m_iRandom = {false, false, false};
  LMMdata::m_iContinuous = {false, false, false};
  LMMdata::m_iDependent = 2;
  ModelFrame* frame = newWindow();
  for (int model = 0; model < 2; ++model) {
    EXPECT_TRUE(entryLabels(frame->m_RandomMenus[model]).empty());
    EXPECT_EQ(frame->m_RandomMenus[model]->GetTitle(), "Random-effects");
    EXPECT_TRUE(ModelFrame::m_RandomStyles[model].m_Factors.empty());
  }
  choose(frame, {Choice::Fixed, 0, "", "A:B"});
  EXPECT_EQ(textA(frame), "Model A is : A:B");
  EXPECT_FALSE(ModelFrame::m_RandomStyles[0].any());
  EXPECT_FALSE(ModelFrame::m_RandomStyles[1].any());
}

// Titles show as R names the columns (a quoted title without its quotes),
// and reach the formula as R code.
TEST_F(ModelFrameTest, TitlesShowAsTheyAreAndReachTheFormulaAsRCode) {
  // These titles need care: an ampersand marks a mnemonic in a menu label, "if" is a reserved word
  // in R, the bracketed title would parse as R code, and Cond arrives with quotes in its text.
  classify({{"sub ject", Role::Participant},
            {"A&B", Role::Fixed},
            {"if", Role::Fixed},
            {"x[system(\"id\")]", Role::Fixed},
            {"\"Cond\"", Role::Fixed},
            {"RT", Role::Response}});
  ModelFrame* frame = newWindow();
  // Labels are compared after wxWidgets has removed mnemonics, so "A&B" can come back whole only
  // if its ampersand was escaped when the item was made.
  EXPECT_EQ(entryLabels(subMenu(frame->m_FixedMenus[0], "Fixed Main Effects")),
            (std::vector<std::string>{"A&B", "if", "x[system(\"id\")]", "Cond"}));
  EXPECT_EQ(entryLabels(frame->m_RandomMenus[0]), (std::vector<std::string>{"sub ject"}));

  choose(frame, {Choice::Fixed, 0, "", "A&B"});
  choose(frame, {Choice::Fixed, 0, "", "x[system(\"id\")]"});
  choose(frame, {Choice::Fixed, 0, "", "if:Cond"});
  choose(frame, {Choice::Slope, 0, "sub ject", "A&B"});
  choose(frame, {Choice::Slope, 0, "sub ject", "Cond"});
  // Names that are not valid in R as they stand are back-quoted, variable by variable: in the
  // interaction, if is quoted and Cond is not. Quoted, the bracketed title is one column name to R
  // and no call is evaluated.
  EXPECT_EQ(textA(frame), "Model A is : `A&B` + `x[system(\"id\")]` + `if`:Cond + (`A&B` + Cond|`sub ject`)");
}

TEST_F(ModelFrameTest, UnknownIdentifierRefreshesTheTextsAndOpensNothing) {
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  wxCommandEvent unknown(wxEVT_MENU, 99999);
  frame->OnMenuFixed(unknown);  // would hang in a popup if it opened one
  EXPECT_EQ(textA(frame), "Model A is : ");
  EXPECT_EQ(textB(frame), "Model B is : ");
  // The lookup leaves an entry behind with the value zero, so the map now knows the identifier;
  // at() would throw if it did not.
  EXPECT_EQ(frame->m_IdToModel.at(99999), ModelFrame::CompareModel(0));
}

TEST_F(ModelFrameTest, IdentifiersSkipTheToolkitsReservedRange) {
  // Two below the reserved range, the next identifier is the last one before it, wxID_LOWEST - 1.
  // The one after would be wxID_LOWEST itself, so the count jumps to wxID_HIGHEST + 1 and goes on
  // from there. newWindow() resets the counter, so this start value does not affect the rest of
  // the test.
  ModelFrame::m_NextID = wxID_LOWEST - 2;
  EXPECT_EQ(ModelFrame::nextMenuId(), wxID_LOWEST - 1);
  EXPECT_EQ(ModelFrame::nextMenuId(), wxID_HIGHEST + 1);
  EXPECT_EQ(ModelFrame::nextMenuId(), wxID_HIGHEST + 2);

  // Ten fixed variables and two random factors need more than 6,000 items.
  std::vector<Column> columns = {{"Participant", Role::Participant}, {"Item", Role::Random}};
  // Ten variables can be combined in 2^10 - 1 = 1023 ways, and every one of them is a menu item.
  for (int i = 0; i < 10; ++i) columns.push_back({"V" + std::to_string(i), Role::Fixed});
  columns.push_back({"RT", Role::Response});
  classify(columns);
  ModelFrame* frame = newWindow();

  // Every run-time identifier in order of allocation: per model the fixed
  // items, then per factor its two structure items and its slopes.
  std::vector<int> ids;
  for (int model = 0; model < 2; ++model) {
    // A cursor over the model's items, which are stored as the fixed terms first and then the
    // slopes factor by factor. It never goes back, so an item out of that order would be left over
    // and caught by the comparison with items.size().
    std::size_t next = 0;
    const std::vector<ModelFrame::TermInfoForMenu>& items = frame->m_TermInfo[model];
    for (; next < items.size() && !items[next].m_Info.m_IsRandom; ++next) ids.push_back(items[next].m_ID);
    for (const ModelFrame::randomStyle::termInfo& factor : ModelFrame::m_RandomStyles[model].m_Factors) {
      ids.push_back(factor.m_InterceptID);
      ids.push_back(factor.m_CorrelatedID);
      for (; next < items.size() && items[next].m_Info.m_Factor == factor.m_Name; ++next)
        ids.push_back(items[next].m_ID);
    }
    EXPECT_EQ(next, items.size());
  }
  // 1023 fixed terms and, for both random factors, two structure items and 1023 slopes: 3073 in a
  // model and 6146 in all.
  const std::size_t perModel = 1023 + 2 * (2 + 1023);
  ASSERT_EQ(ids.size(), 2 * perModel);
  EXPECT_EQ(ids.front(), CommandId::FirstRunTimeMenu);
  EXPECT_EQ(ids.back(), ModelFrame::m_NextID);
  std::size_t jumps = 0;
  for (std::size_t i = 1; i < ids.size(); ++i) {
    if (ids[i] == ids[i - 1] + 1) continue;
    ++jumps;
    EXPECT_EQ(ids[i - 1], wxID_LOWEST - 1);
    EXPECT_EQ(ids[i], wxID_HIGHEST + 1);
  }
  EXPECT_EQ(jumps, 1u);
  for (int id : ids) {
    EXPECT_FALSE(id >= wxID_LOWEST && id <= wxID_HIGHEST) << id;
    EXPECT_NE(id, wxID_EXIT);
    EXPECT_NE(id, wxID_ABOUT);
  }

  const wxMenuItem* exitItem = frame->GetMenuBar()->FindItem(wxID_EXIT);
  ASSERT_NE(exitItem, nullptr);
  EXPECT_EQ(exitItem->GetItemLabel(), "E&xit\tAlt-X");
  EXPECT_EQ(frame->GetMenuBar()->FindItem(wxID_ABOUT)->GetItemLabel(), "&About\tF1");
  for (wxMenu* popup :
       {frame->m_FixedMenus[0], frame->m_FixedMenus[1], frame->m_RandomMenus[0], frame->m_RandomMenus[1]}) {
    EXPECT_EQ(popup->FindItem(wxID_EXIT), nullptr);
    EXPECT_EQ(popup->FindItem(wxID_ABOUT), nullptr);
  }

  // An item beyond the range works like any other.
  const ModelFrame::TermInfoForMenu& last = frame->m_TermInfo[1].back();
  ASSERT_GT(last.m_ID, wxID_HIGHEST);
  choose(frame, {Choice::Slope, 1, "Item", last.m_Info.m_Name});
  EXPECT_EQ(textB(frame), "Model B is :  + (V0:V1:V2:V3:V4:V5:V6:V7:V8:V9|Item)");
}

TEST_F(ModelFrameTest, AboutBoxAndExit) {
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
  // wxTEST_DIALOG answers the modal box while the event is handled and fails if none appears;
  // without it the call would wait for a user.
  wxTEST_DIALOG(frame->ProcessWindowEvent(about), aboutBox());

  wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
  frame->ProcessWindowEvent(quit);
  // Closing a frame leaves its deletion for later, so pending events must run before the window is
  // looked for. The frame pointer is dead after this.
  GuiTest::flush();
  EXPECT_EQ(GuiTest::findTopLevel("Model Creation"), nullptr);
}

TEST_F(ModelFrameTest, ModelButtonsOpenTheirMenus) {
  classify(twoFixedTwoRandom());
  ModelFrame* frame = newWindow();
  for (int id :
       {CommandId::ModelAFixed, CommandId::ModelARandom, CommandId::ModelBFixed, CommandId::ModelBRandom}) {
    // Must come before the click: the popup blocks until it is closed, so the Escape has to be
    // waiting in the event queue already.
    escapeNextPopup();
    GuiTest::clickButton(frame, id);  // returns once the popup is closed
    GuiTest::flush();
  }
  // The colon is still missing, so opening a menu and leaving it without a choice does not refresh
  // the texts.
  EXPECT_EQ(textA(frame), "Model A is ");
}
