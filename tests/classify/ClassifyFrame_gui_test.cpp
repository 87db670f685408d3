// The Classify window on real controls under Xvfb: layout, click validation
// with its error boxes, the hand-over to the data store and Next.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "PelvoxConfig.h"
#include "app/ChildFrames.h"
#include "app/CommandIds.h"
#include "app/SelectFrame.h"
#include "classify/ClassifyFrame.h"
#include "classify/ClassifyWindowTest.h"
#include "data/LMMdata.h"
#include "model/ModelGuiTest.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/OnScreen.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace {

using ModalExpect::ExpectBox;
using ModalExpect::withoutDialogs;

// The text of the box for a click that would give a variable a second role; it is the default
// message below.
const char* const MoreThanOneWay = "Error: variable cannot be classified in more than one way";

// Both classification errors share title and icon and differ in the text. The result can be
// extended, for example with whenShown, before it is used.
ExpectBox classificationError(const std::string& message = MoreThanOneWay) {
  return ExpectBox("Classification error", message, wxOK | wxICON_ERROR);
}

std::string interpretingError() {
  // The first part is made a std::string so that + joins text; the address comes from the
  // program's configuration and so follows it.
  return std::string(
             "Error interpreting classifications - For help, please see the latest "
             "TroubleshootingFAQ.pdf available at ") +
         PelvoxConfig::helpPageAddress;
}

// Sets the titles, their count and the longest length together, so that they agree when a window
// is built. {"A", "B", "C", "D"} gives 4 and 1; an empty list gives 0 and 0.
void useTitles(const std::vector<std::string>& titles) {
  LMMdata::m_ColumnTitleVec = titles;
  LMMdata::m_NVariables = static_cast<unsigned>(titles.size());
  // Starts again from zero, because the loop can only raise the value and would keep a longer
  // title of an earlier call. Lengths are in bytes, not characters.
  LMMdata::m_MaxLengthFactorName = 0;
  for (const std::string& title : titles)
    LMMdata::m_MaxLengthFactorName = std::max<unsigned>(LMMdata::m_MaxLengthFactorName, title.size());
}

// Roles of one variable as a letter: R response, P participant, O other
// random, F fixed covariate, '.' none; '*' more than one.
char roleLetter(const ClassifyFrame::RoleSet& roles) {
  // The order is that of the role numbers, so roles[2] gives 'O'.
  const char letters[] = {'R', 'P', 'O', 'F'};
  char letter = '.';
  for (unsigned j = 0; j < 4; ++j)
    if (roles[j]) letter = letter == '.' ? letters[j] : '*';
  return letter;
}

// Reads the controls themselves, one letter for each variable. Compared with acceptedRoles it
// shows whether the screen and the frame's record agree.
std::string shownRoles(const ClassifyFrame& frame) {
  std::string letters;
  for (unsigned v = 0; v < frame.m_VariableCount; ++v) {
    ClassifyFrame::RoleSet roles{};
    // Each radio group has one button for each variable and fills one role; the check boxes carry
    // their variable with them and have to be searched.
    for (const auto& group : frame.m_RadioGroups) roles[group.m_IBox] = group.getValue(v);
    for (const auto& box : frame.m_CheckBoxes)
      if (box.getIVariable() == v && box.getValue()) roles[box.getIBox()] = true;
    letters += roleLetter(roles);
  }
  return letters;
}

// Reads what the frame has recorded, whatever its controls show.
std::string acceptedRoles(const ClassifyFrame& frame) {
  std::string letters;
  for (const auto& roles : frame.m_Classification) letters += roleLetter(roles);
  return letters;
}

// One user action: select a radio button, or set a check box.
struct Click {
  // The role number, 0 to 3, which is also the index into m_IsBoxRadio.
  unsigned role;
  unsigned variable;
  bool value = true;  // check boxes only
  // True if the program must answer with the error box and undo the click.
  bool refused = false;
};

// Stands in for a click without the mouse: changes the control, then sends the event. SetValue
// alone sends none, so the frame would not hear of the change.
void click(ClassifyFrame& frame, const Click& c) {
  const bool radio = ClassifyFrame::m_IsBoxRadio[c.role];
  wxControl* control = nullptr;
  if (radio) {
    wxRadioButton* button = frame.m_RadioGroups[c.role].m_Buttons[c.variable].m_Button;
    // Set before the event is sent, as the toolkit does on a real click: the handler finds the
    // button already on. A radio button can only be switched on, so c.value is not looked at.
    button->SetValue(true);
    control = button;
  } else {
    for (auto& box : frame.m_CheckBoxes)
      if (box.getIBox() == c.role && box.getIVariable() == c.variable) control = box.m_CheckBox;
    static_cast<wxCheckBox*>(control)->SetValue(c.value);
  }
  wxCommandEvent event(radio ? wxEVT_RADIOBUTTON : wxEVT_CHECKBOX,
                       radio ? CommandId::ClassifyRadioButton : CommandId::ClassifyCheckBox);
  // Reads as (radio || c.value) ? 1 : 0, so it is 0 only for a check box being cleared.
  event.SetInt(radio || c.value ? 1 : 0);
  // The radio buttons share one id and so do the check boxes, so the sender is what tells the
  // handler which one was clicked.
  event.SetEventObject(control);
  // Handled before the call returns, so the roles can be read straight afterwards.
  control->ProcessWindowEvent(event);
}

// Both ways are strict: a refused click must bring the error box, and an accepted one must bring
// no dialog.
void clickExpecting(ClassifyFrame& frame, const Click& c) {
  if (c.refused) {
    wxTEST_DIALOG(click(frame, c), classificationError());
  } else {
    withoutDialogs([&] { click(frame, c); });
  }
}

template <class T>
std::vector<T*> childrenOf(wxWindow* window) {
  // Direct children only, in the order of the child list. The layout tests rely on that order to
  // match boxes with roles and texts with variables.
  std::vector<T*> found;
  for (wxWindow* child : window->GetChildren())
    if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
  return found;
}

class ClassifyFrameTest : public ClassifyWindowTest {
 protected:
  ClassifyFrame* open(const std::vector<std::string>& titles, wxFrame* parent = nullptr) {
    // Comes before the constructor, because the frame builds its rows from the titles in the data
    // store.
    useTitles(titles);
    auto* frame = new ClassifyFrame("Classify Variables", parent);
    frame->CreateStatusBar();
    frame->SetStatusText("Please classify the variables");
    frame->Show();
    // Lets the events of showing the window be handled, so that the tests find it laid out.
    GuiTest::flush();
    return frame;
  }

  void pressNext(ClassifyFrame* frame) { GuiTest::clickButton(frame, CommandId::ClassifyNext); }
};

TEST_F(ClassifyFrameTest, OpensWithFirstColumnAsResponseAndSecondAsParticipant) {
  ClassifyFrame* frame = open({"A", "B", "C", "D"});
  EXPECT_EQ(frame->m_VariableCount, 4u);
  EXPECT_EQ(shownRoles(*frame), "RP..");
  EXPECT_EQ(acceptedRoles(*frame), "RP..");
  ASSERT_EQ(frame->m_RadioGroups.size(), 2u);
  EXPECT_EQ(frame->m_RadioGroups[0].m_IBox, 0u);
  EXPECT_EQ(frame->m_RadioGroups[1].m_IBox, 1u);
  ASSERT_EQ(frame->m_CheckBoxes.size(), 8u);
  // The boxes run variable by variable with roles 2 and 3 in turn: box 5 belongs to variable 5 / 2
  // = 2 and role 2 + 1 = 3.
  for (unsigned k = 0; k < 8; ++k) {
    EXPECT_EQ(frame->m_CheckBoxes[k].getIVariable(), k / 2);
    EXPECT_EQ(frame->m_CheckBoxes[k].getIBox(), 2 + k % 2);
  }
  unsigned shownButtons = 0;
  for (auto* button : childrenOf<wxRadioButton>(frame->m_Rows)) {
    // Hidden radio buttons on the rows panel are left out; two groups of four must remain visible.
    if (!button->IsShown()) continue;
    ++shownButtons;
    EXPECT_EQ(button->GetId(), CommandId::ClassifyRadioButton);
    EXPECT_EQ(button->GetLabel(), " ");
  }
  EXPECT_EQ(shownButtons, 8u);
  for (auto* box : childrenOf<wxCheckBox>(frame->m_Rows)) {
    EXPECT_EQ(box->GetId(), CommandId::ClassifyCheckBox);
    EXPECT_EQ(box->GetLabel(), " ");
  }
  std::vector<std::string> boxLabels;
  for (auto* box : childrenOf<wxStaticBox>(frame->m_Rows)) boxLabels.push_back(box->GetLabel().ToStdString());
  // The boxes come in the order of the role numbers, and the ampersands give the four roles
  // different letters.
  EXPECT_EQ(boxLabels,
            (std::vector<std::string>{"&Response", "&Participant", "&Other Random", "Fixed &Covariate"}));
}

TEST_F(ClassifyFrameTest, RadioButtonsAreNotGroupedByTheToolkit) {
  ClassifyFrame* frame = open({"A", "B", "C"});
  auto& participants = frame->m_RadioGroups[1];
  // Set directly and without an event, so the frame's own rule of one participant does not step
  // in. Variable 1 was the participant on opening and must stay on, which shows that the toolkit
  // clears nothing by itself.
  participants.m_Buttons[2].m_Button->SetValue(true);
  EXPECT_TRUE(participants.getValue(1));
  EXPECT_TRUE(participants.getValue(2));
  participants.setValue(1, false);
  EXPECT_FALSE(participants.getValue(1));
  EXPECT_TRUE(participants.getValue(2));
  EXPECT_TRUE(frame->m_RadioGroups[0].getValue(0));
  // Out-of-range variables are ignored.
  participants.setValue(3, true);
  // Three variables have the indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_FALSE(participants.getValue(3));
}

// Real mouse clicks through the display, so that the toolkit itself decides
// which events the buttons send.
TEST_F(ClassifyFrameTest, MouseClicksOnTheControls) {
  ClassifyFrame* frame = open({"A", "B", "C", "D"});
  frame->Raise();
  // The click is given once the display has the pointer over the control,
  // and waited for until `handled` says that the program has had it.
  auto clickAt = [](const std::string& what, wxWindow* control, const std::function<bool()>& handled) {
    // The point is 8 pixels in from the left edge and halfway down the control. A failed ASSERT
    // leaves only this lambda; the test goes on after it.
    ASSERT_TRUE(OnScreen::pointAt(control, wxPoint(8, control->GetSize().GetHeight() / 2))) << what;
    wxUIActionSimulator().MouseClick();
    EXPECT_TRUE(WaitFor("the click on " + what + " to be handled", handled))
        << "click on " << what << " not handled";
  };
  withoutDialogs([&] {
    wxRadioButton* responseC = frame->m_RadioGroups[0].m_Buttons[2].m_Button;
    // Box 2 * 3 = 6 is other random for variable 3, which is D.
    wxCheckBox* otherRandomD = frame->m_CheckBoxes[2 * 3].m_CheckBox;
    clickAt("C as response", responseC, [responseC] { return responseC->GetValue(); });
    clickAt("D as other random", otherRandomD, [otherRandomD] { return otherRandomD->GetValue(); });
  });
  // C takes the response from A, so "RP.." becomes ".PR."; the tick on D then makes it ".PRO".
  EXPECT_EQ(shownRoles(*frame), ".PRO");
  EXPECT_EQ(acceptedRoles(*frame), ".PRO");
  bool refused = false;
  // A refused click leaves the roles as they were, so they cannot show that it was handled; the
  // box coming up ends the wait instead.
  wxTEST_DIALOG(clickAt("D as participant", frame->m_RadioGroups[1].m_Buttons[3].m_Button,
                        [&refused] { return refused; }),
                classificationError().whenShown([&refused](wxMessageDialog*) { refused = true; }));
  // The radio button the mouse switched on must be off again, and the tick on D must have
  // survived.
  EXPECT_EQ(shownRoles(*frame), ".PRO");
  EXPECT_EQ(acceptedRoles(*frame), ".PRO");
}

struct ClickCase {
  const char* name;
  // Made one after another in the same window, so each starts from the roles the last one left.
  // The window opens as "RP..".
  std::vector<Click> clicks;
  const char* roles;  // accepted and shown afterwards, one letter per A, B, C, D
};

// The fixture is already a test class, so only the parameter interface is added to it.
class ClassifyClickTest : public ClassifyFrameTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(ClassifyClickTest, ControlsAndAcceptedRolesAgree) {
  ClassifyFrame* frame = open({"A", "B", "C", "D"});
  for (const Click& c : GetParam().clicks) {
    clickExpecting(*frame, c);
    // Compared after each click and not just at the end, since a later click could cover up a
    // moment when the controls and the record differed.
    EXPECT_EQ(shownRoles(*frame), acceptedRoles(*frame))
        << "after clicking role " << c.role << " of " << c.variable;
  }
  EXPECT_EQ(shownRoles(*frame), GetParam().roles);
  EXPECT_EQ(acceptedRoles(*frame), GetParam().roles);
}

// Click{role, variable, tick value, refused}: roles 0 response, 1 participant,
// 2 other random, 3 fixed covariate; variables 0..3 are A..D.
INSTANTIATE_TEST_SUITE_P(
    Clicks, ClassifyClickTest,
    testing::Values(ClickCase{"ResponseMovesToC", {{0, 2}}, ".PR."},
                    ClickCase{"ParticipantMovesToD", {{1, 3}}, "R..P"},
                    // Response and participant clicked on each other's row swap.
                    ClickCase{"ResponseOnParticipantSwaps", {{0, 1}}, "PR.."},
                    ClickCase{"ParticipantOnResponseSwaps", {{1, 0}}, "PR.."},
                    ClickCase{"SwappedBack", {{0, 1}, {0, 0}}, "RP.."},
                    ClickCase{"SwapAfterBothMoved", {{0, 2}, {1, 3}, {1, 2}}, "..PR"},
                    ClickCase{"OtherRandomOnParticipantRefused", {{2, 1, true, true}}, "RP.."},
                    ClickCase{"CovariateOnResponseRefused", {{3, 0, true, true}}, "RP.."},
                    ClickCase{"SecondTickOnSameColumnRefused", {{2, 2}, {3, 2, true, true}}, "RPO."},
                    ClickCase{"OnlyTheOffendingTickCleared", {{2, 2}, {2, 3}, {3, 2, true, true}}, "RPOO"},
                    ClickCase{"SeveralOtherRandom", {{2, 2}, {2, 3}}, "RPOO"},
                    ClickCase{"SeveralCovariates", {{3, 2}, {3, 3}}, "RPFF"},
                    ClickCase{"UntickThenOtherRole", {{2, 2}, {2, 2, false}, {3, 2}}, "RPF."},
                    ClickCase{"ResponseOnTickedColumnRefused", {{2, 2}, {0, 2, true, true}}, "RPO."},
                    ClickCase{"ParticipantAwayThenResponseOnB", {{1, 3}, {0, 1}}, ".R.P"},
                    ClickCase{"RefusedThenAccepted", {{2, 1, true, true}, {0, 3}, {3, 0}}, "FP.R"}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

struct ConvertCase {
  const char* name;
  std::vector<Click> clicks;
  // The index of the response column, counted from 0.
  unsigned dependent;
  // True for the participant as well as for other random variables; one entry for each column.
  std::vector<bool> random;
  // True for the columns ticked as fixed covariates.
  std::vector<bool> continuous;
  // The titles of the columns that are true in random, in column order.
  std::vector<std::string> randomNames;
};

class ClassifyConvertTest : public ClassifyFrameTest, public testing::WithParamInterface<ConvertCase> {};

TEST_P(ClassifyConvertTest, HandsTheAcceptedRolesToTheStore) {
  ClassifyFrame* frame = open({"A", "B", "C", "D"});
  for (const Click& c : GetParam().clicks) clickExpecting(*frame, c);
  // Called directly and not through Next, so no window opens or closes and only the hand-over is
  // tested.
  ASSERT_TRUE(frame->convert());
  EXPECT_EQ(LMMdata::getDependent(), GetParam().dependent);
  EXPECT_EQ(LMMdata::getRandom(), GetParam().random);
  EXPECT_EQ(LMMdata::m_iContinuous, GetParam().continuous);
  EXPECT_EQ(LMMdata::getRandomString(), GetParam().randomNames);
}

// In the second case the clicks turn "RP.." into ".PR.", "P.R.", "P.RO" and "PFRO": the response
// is column 2, A and D are random and B is continuous.
INSTANTIATE_TEST_SUITE_P(
    Convert, ClassifyConvertTest,
    testing::Values(
        ConvertCase{"AsOpened", {}, 0, {false, true, false, false}, {false, false, false, false}, {"B"}},
        ConvertCase{"MovedAndTicked",
                    {{0, 2}, {1, 0}, {2, 3}, {3, 1}},
                    2,
                    {true, false, false, true},
                    {false, true, false, false},
                    {"A", "D"}},
        // A refused click leaves the store's view as it was.
        ConvertCase{"RefusedTickNotHandedOver",
                    {{2, 2}, {3, 2, true, true}},
                    0,
                    {false, true, true, false},
                    {false, false, false, false},
                    {"B", "C"}}),
    [](const testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.name); });

TEST_F(ClassifyFrameTest, NextOpensModelCreationAndClosesSelectAndClassify) {
  auto* select = new SelectFrame("PELVOX");
  select->Show();
  // The Select window is the parent here, so the test can see that Next closes both.
  ClassifyFrame* frame = open({"A", "B", "C", "D"}, select);
  // Registers the window as the open child, the state that Next has to deal with.
  ChildFrames::setLastChild(frame);
  withoutDialogs([&] { pressNext(frame); });
  // Destroyed frames are deleted only when pending events are handled, so the search for them
  // comes after this.
  GuiTest::flush();
  EXPECT_EQ(GuiTest::findTopLevel("PELVOX"), nullptr);
  EXPECT_EQ(GuiTest::findTopLevel("Classify Variables"), nullptr);
  auto* models = dynamic_cast<wxFrame*>(GuiTest::findTopLevel("Model Creation"));
  ASSERT_NE(models, nullptr);
  // With no parent, the new window does not go down with the Select window.
  EXPECT_EQ(models->GetParent(), nullptr);
  EXPECT_TRUE(models->IsShown());
  ASSERT_NE(models->GetStatusBar(), nullptr);
  EXPECT_EQ(models->GetStatusBar()->GetFieldsCount(), 1);
  EXPECT_EQ(models->GetStatusBar()->GetStatusText(), "Please create your models");
  // The roles handed over are those of the untouched window: A is the response and B the
  // participant.
  EXPECT_EQ(LMMdata::getDependent(), 0u);
  EXPECT_EQ(LMMdata::getRandom(), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(LMMdata::m_iContinuous, (std::vector<bool>(4, false)));
  EXPECT_EQ(LMMdata::getRandomString(), (std::vector<std::string>{"B"}));
}

TEST_F(ClassifyFrameTest, SingleColumnShowsOneOfEachButtonAndNextRefuses) {
  ClassifyFrame* frame = open({"Only"});
  ASSERT_EQ(frame->m_RadioGroups.size(), 2u);
  ASSERT_EQ(frame->m_RadioGroups[0].m_Buttons.size(), 1u);
  ASSERT_EQ(frame->m_RadioGroups[1].m_Buttons.size(), 1u);
  EXPECT_TRUE(frame->m_RadioGroups[0].getValue(0));
  // With one column there is no second one to be the participant, so the window opens with a
  // response only.
  EXPECT_FALSE(frame->m_RadioGroups[1].getValue(0));
  EXPECT_EQ(acceptedRoles(*frame), "R");
  // No other row to swap with: the click is refused as ever.
  wxTEST_DIALOG(click(*frame, {1, 0}), classificationError());
  EXPECT_EQ(shownRoles(*frame), "R");
  EXPECT_EQ(acceptedRoles(*frame), "R");

  // Next needs a participant as well, so it answers with the other message under the same title.
  wxTEST_DIALOG(pressNext(frame), classificationError(interpretingError()));
  GuiTest::flush();
  EXPECT_EQ(GuiTest::findTopLevel("Classify Variables"), frame);
  EXPECT_EQ(GuiTest::findTopLevel("Model Creation"), nullptr);
  // The refusal came before anything was handed to the data store.
  EXPECT_TRUE(LMMdata::getRandom().empty());
}

TEST_F(ClassifyFrameTest, NoTitlesShowsOnlyNextWhichRefuses) {
  ClassifyFrame* frame = open({});
  std::vector<wxWindow*> controls;
  // Hidden children do not count, since the test is about what the user sees.
  for (wxWindow* child : frame->m_Panel->GetChildren())
    if (child->IsShown()) controls.push_back(child);
  ASSERT_EQ(controls.size(), 1u);
  auto* next = dynamic_cast<wxButton*>(controls[0]);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetId(), CommandId::ClassifyNext);
  // x0 = 62 with no titles; the lone button keeps its place and size.
  EXPECT_EQ(next->GetPosition(), wxPoint(74, 110));
  EXPECT_EQ(next->GetSize(), GuiTest::dipsOrBest(next, wxSize(75, 50)));
  // The width is 62 + 187. The height is 260 with no rows and grows by 50 for each one, which
  // gives 510 for five.
  EXPECT_EQ(frame->GetSize(), wxSize(249, 260));

  wxTEST_DIALOG(pressNext(frame), classificationError(interpretingError()));
  GuiTest::flush();
  EXPECT_EQ(GuiTest::findTopLevel("Classify Variables"), frame);
}

TEST_F(ClassifyFrameTest, LayoutFollowsLongestTitleAndColumnCount) {
  ClassifyFrame* frame = open({"A", "Ten_chars_", "C", "D", "E"});
  EXPECT_EQ(frame->GetPosition(), wxPoint(50, 50));

  std::vector<wxStaticBox*> boxes = childrenOf<wxStaticBox>(frame->m_Rows);
  ASSERT_EQ(boxes.size(), 4u);
  std::vector<wxStaticText*> texts = childrenOf<wxStaticText>(frame->m_Rows);
  ASSERT_EQ(texts.size(), 5u);
  // Uses the measured width of the text, because it depends on the font; the title column starts
  // at 50 and 12 pixels follow it.
  int x = 50 + texts[1]->GetSize().GetWidth() + 12;  // right of the widest title, "Ten_chars_"
  for (unsigned j = 0; j < 4; ++j) {
    EXPECT_EQ(boxes[j]->GetPosition(), wxPoint(x, 97)) << "box " << j;
    // The height is 10 + 5 * 50, so it grows with the number of columns.
    EXPECT_EQ(boxes[j]->GetSize().GetHeight(), 260) << "box " << j;
    EXPECT_GE(boxes[j]->GetSize().GetWidth(), boxes[j]->GetBestSize().GetWidth()) << "box " << j;
    for (unsigned v = 0; v < 5; ++v) {
      // Controls sit 35 pixels inside their box and 50 apart: the third row, v = 2, is at 220.
      const wxPoint place(x + 35, 120 + 50 * static_cast<int>(v));
      // Roles 0 and 1 index the radio groups directly. Roles 2 and 3 become offsets 0 and 1 in a
      // variable's pair of check boxes: v = 4 and j = 3 give box 9.
      if (ClassifyFrame::m_IsBoxRadio[j])
        EXPECT_EQ(frame->m_RadioGroups[j].m_Buttons[v].m_Button->GetPosition(), place);
      else
        EXPECT_EQ(frame->m_CheckBoxes[2 * v + (j - 2)].m_CheckBox->GetPosition(), place);
    }
    // The boxes touch, so the next one starts where this one ends. After the loop, x is the right
    // edge of the last box.
    x += boxes[j]->GetSize().GetWidth();
  }

  for (unsigned v = 0; v < 5; ++v) {
    EXPECT_EQ(texts[v]->GetPosition(), wxPoint(50, 120 + 50 * static_cast<int>(v)));
    EXPECT_TRUE(texts[v]->HasFlag(wxALIGN_RIGHT));
  }
  EXPECT_EQ(texts[1]->GetLabelText(), "Ten_chars_");

  auto* next = dynamic_cast<wxButton*>(frame->FindWindow(CommandId::ClassifyNext));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetLabel(), "&Next");
  // The button stands 12 pixels right of the last box, at 110 + 5 * 50 = 360.
  EXPECT_EQ(next->GetPosition(), wxPoint(x + 12, 360));
  EXPECT_EQ(next->GetSize(), GuiTest::dipsOrBest(next, wxSize(75, 50)));
  EXPECT_EQ(frame->GetSize(), wxSize(x + 187, 510));
}

// Wide letters, narrow letters, letters outside ASCII: every title ends
// before the first role column, and every role's label has clear space
// before the next role's box.
TEST_F(ClassifyFrameTest, TitlesAndRoleLabelsNeverRunTogether) {
  const std::vector<std::vector<std::string>> files = {
      {"WWWWWWWWWW", "participant"},
      {"iiiiiiiiiiiiiiiiiiii", "MMMMMMMMMMMM", "y"},
      {"\xc3\x84\xc3\x96\xc3\x9c\xc3\x89\xc3\x91\xc3\x98\xc3\x85", "p"},  // ÄÖÜÉÑØÅ
      {"A", "B"},
  };
  for (const std::vector<std::string>& titles : files) {
    SCOPED_TRACE(titles.front());
    ClassifyFrame* frame = open(titles);
    std::vector<wxStaticBox*> boxes = childrenOf<wxStaticBox>(frame->m_Rows);
    ASSERT_EQ(boxes.size(), 4u);
    for (wxStaticText* text : childrenOf<wxStaticText>(frame->m_Rows)) {
      // GetRight is the last pixel inside the rectangle, so one more gives the first free one: a
      // text at 50 that is 100 wide ends at 149, and a box at 162 leaves 12.
      const int clearSpace = boxes[0]->GetPosition().x - (text->GetRect().GetRight() + 1);
      EXPECT_GE(clearSpace, 12) << text->GetLabel();
    }
    for (unsigned j = 0; j < 4; ++j) {
      // Measures the label without its ampersand, as it is drawn, from the left edge of the box.
      const int labelRight = boxes[j]->GetPosition().x + boxes[j]->GetTextExtent(boxes[j]->GetLabelText()).x;
      const int nextLeft = boxes[j]->GetRect().GetRight() + 1;
      EXPECT_GE(nextLeft - labelRight, 16) << boxes[j]->GetLabelText();
      // The last box has no neighbour; the others must meet the next one without gap or overlap.
      if (j + 1 < 4) {
        EXPECT_EQ(nextLeft, boxes[j + 1]->GetPosition().x);
      }
    }
    // Destroy only marks the frame for deletion; the flush after it lets that happen before the
    // next window opens.
    frame->Destroy();
    GuiTest::flush();
  }
}

TEST_F(ClassifyFrameTest, TitlesShownAsTheyAre) {
  // The third title holds single bytes that are not valid UTF-8, the fourth is UTF-8. The literal
  // is split before "e", because e is a hex digit and would become part of the escape.
  ClassifyFrame* frame = open({"A&B", "_x",
                               "Gr\xfc\xdf"
                               "e",
                               "\xc3\xa9t\xc3\xa9"});
  std::vector<wxStaticText*> texts = childrenOf<wxStaticText>(frame->m_Rows);
  ASSERT_EQ(texts.size(), 4u);
  // GetLabelText removes mnemonics, so the ampersand survives only if the label was set with it
  // escaped.
  EXPECT_EQ(texts[0]->GetLabelText(), "A&B");
  EXPECT_EQ(texts[1]->GetLabelText(), "_x");
  EXPECT_EQ(texts[2]->GetLabelText(), wxString::FromUTF8("Grüße"));  // Latin-1 bytes
  EXPECT_EQ(texts[3]->GetLabelText(), wxString::FromUTF8("été"));
}

TEST_F(ClassifyFrameTest, MenuBarIconAndAbout) {
  ClassifyFrame* frame = open({"A", "B"});
  EXPECT_TRUE(frame->GetIcon().IsOk());
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), 2u);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "&Help");
  EXPECT_EQ(bar->GetHelpString(wxID_EXIT), "Quit classifying variables");

  const std::string about =
      "This window is to Classify the variables\n\nThe chosen data file needs to have : \n"
      "one response variable ('Response')\none variable for participant\n"
      "Other variables may be random ('other random') or fixed covariates\n"
      "All other variables will be treated as discrete fixed factors\n"
      "For more information see Velmore (2015)\nHelp->See Minireview\n";
  // The command is sent straight to the frame, as the menu would send it, without opening the
  // menu.
  wxCommandEvent command(wxEVT_MENU, wxID_ABOUT);
  wxTEST_DIALOG(frame->ProcessWindowEvent(command),
                ExpectBox("About Classify Variables", about, wxOK | wxICON_INFORMATION));
}

TEST_F(ClassifyFrameTest, ExitClosesTheWindowAndClearsTheRegistration) {
  auto* select = new SelectFrame("PELVOX");
  select->Show();
  ClassifyFrame* frame = open({"A", "B"}, select);
  ChildFrames::setLastChild(frame);
  wxCommandEvent command(wxEVT_MENU, wxID_EXIT);
  frame->ProcessWindowEvent(command);
  // Checked before the flush: the registration must be cleared by the closing itself and not wait
  // until the window is deleted.
  EXPECT_EQ(ChildFrames::getLastChild(), nullptr);
  GuiTest::flush();
  EXPECT_EQ(GuiTest::findTopLevel("Classify Variables"), nullptr);
  // Closing the child must leave its parent open.
  EXPECT_EQ(GuiTest::findTopLevel("PELVOX"), select);
}

TEST_F(ClassifyFrameTest, Screenshot) {
  ClassifyFrame* frame = open({"Reaction_time_ms", "Participant", "WWW_Wide_MMM", "Block", "Age"});
  frame->Raise();
  const std::string path = GuiTest::screenshotDir() + "/classify_5_columns.png";
  // Only the writing of the picture is checked here, not what it shows.
  EXPECT_TRUE(GuiTest::screenshot(path));
  EXPECT_TRUE(TestFiles::exists(path));
}

// Titles R cannot name a column by are refused at Next, with the column's
// number and title and what to change; nothing is recorded and the window
// stays as it was.
TEST_F(ClassifyFrameTest, NextRefusesTitlesRCannotNameColumnsBy) {
  const std::string change = "Please change it in the first line of the data file and choose the file again.";
  const std::string shorthand =
      " has a title that R's model formulas read as a shorthand, not as a column.\n";
  struct Case {
    const char* what;
    std::vector<std::string> titles;
    std::string message;
  };
  // Columns are counted from 1 in the messages. Quotes and blanks around a title are dropped
  // before titles are compared, so "\"RT\"" and " RT" are the same name. The last title is one
  // byte over the limit.
  const Case cases[] = {
      {"empty title", {"RT", "Subject", "", "Cond"}, "Column 3 has no title.\n"},
      {"blanks only", {"RT", "Subject", "  "}, "Column 3 has no title.\n"},
      {"same title twice",
       {"RT", "Subject", "RT"},
       "Column 3 (\"RT\") has the same title as column 1; R needs a different name for every column.\n"},
      {"same name once unquoted",
       {"\"RT\"", "Subject", " RT"},
       "Column 3 (\"RT\") has the same title as column 1; R needs a different name for every column.\n"},
      {"a dot", {"RT", "Subject", "."}, "Column 3 (\".\")" + shorthand},
      {"three dots", {"RT", "...", "Cond"}, "Column 2 (\"...\")" + shorthand},
      {"dot dot number", {"RT", "Subject", "..1"}, "Column 3 (\"..1\")" + shorthand},
      {"longer than R allows",
       {"RT", "Subject", std::string(10001, 'x')},
       "Column 3 has a title of 10001 bytes; R allows at most 10000.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFiles::resetDataStore();
    LMMdata::m_ColumnTitleVec = {"old", "titles"};
    // Records an earlier classification with column 1 as participant, which makes "titles" the
    // random name. If a refused Next wrote to the store, this would change.
    ASSERT_TRUE(LMMdata::Classified(1, 0, {false, false}, {false, false}));
    ClassifyFrame* frame = open(c.titles);
    // Taken after opening, because the test asks for the same roles before and after, whatever
    // they are.
    const std::string before = shownRoles(*frame);

    wxTEST_DIALOG(pressNext(frame), ExpectBox("Column title error", c.message + change, wxOK | wxICON_ERROR));
    GuiTest::flush();

    EXPECT_EQ(GuiTest::findTopLevel("Classify Variables"), frame);
    EXPECT_EQ(GuiTest::findTopLevel("Model Creation"), nullptr);
    EXPECT_EQ(shownRoles(*frame), before);
    EXPECT_EQ(acceptedRoles(*frame), before);
    // Still the old name, although the store's titles were replaced when the window opened.
    EXPECT_EQ(LMMdata::getRandomString(), (std::vector<std::string>{"titles"}));
    EXPECT_EQ(LMMdata::getRandom(), (std::vector<bool>{false, true}));
    frame->Destroy();
    GuiTest::flush();
  }
}

// Two columns as R's write.csv and pandas' to_csv write them, response
// second, row names first: the row names are not offered, the status bar
// says why, and a real click on Response of the second row swaps the roles.
TEST_F(ClassifyFrameTest, RowNamesLeftOutAndResponseSecondSwapsWithOneClick) {
  const std::string status =
      "Please classify the variables (the first column has no title: it holds row names and is not used)";
  struct Case {
    const char* what;
    std::string name;
    std::string text;
  };
  // The three files differ in how the empty first title is written, in the separator and decimal
  // sign, and in the line ends.
  const Case cases[] = {
      {"write.csv", "dyes.csv", "\"\",\"Batch\",\"Yield\"\n\"1\",\"A\",1545\n\"2\",\"A\",1440\n"},
      {"to_csv with its index", "dyes_pandas.csv", ",Batch,Yield\n0,A,1545\n1,A,1440\n"},
      {"write.csv2", "dyes2.csv", "\"\";\"Batch\";\"Yield\"\r\n\"1\";\"A\";1545,5\r\n\"2\";\"A\";1440\r\n"},
  };
  const std::string dir = TestFiles::makeTempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFiles::resetDataStore();
    TestFiles::writeFile(dir + "/" + c.name, c.text);

    auto* select = new SelectFrame("PELVOX");
    select->Show();
    // Goes through the Select window's own reading of the file, so the titles and the row name
    // flag are set as in the program. It also opens the Classify window.
    ModalExpect::withoutDialogs([&] { select->openDataFile(dir + "/" + c.name); });
    GuiTest::flush();
    auto* frame = dynamic_cast<ClassifyFrame*>(GuiTest::findTopLevel("Classify Variables"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText().utf8_string(), status);
    // The file has three columns, but the one with the row names is not offered.
    EXPECT_EQ(frame->m_VariableCount, 2u);
    std::vector<std::string> shownTitles;
    for (auto* text : childrenOf<wxStaticText>(frame->m_Rows))
      shownTitles.push_back(text->GetLabel().utf8_string());
    EXPECT_EQ(shownTitles, (std::vector<std::string>{"Batch", "Yield"}));

    frame->Raise();
    // The click below uses screen coordinates, which hold only once the window is in its final
    // place.
    ModelGuiTest::waitUntilPlaced(frame);
    // Group 0 is the response and row 1 is Yield, since Batch is row 0.
    wxWindow* yieldResponse = frame->m_RadioGroups[0].m_Buttons[1].m_Button;
    withoutDialogs([&] {
      wxUIActionSimulator mouse;
      mouse.MouseMove(yieldResponse->GetScreenRect().GetLeftTop() +
                      wxPoint(8, yieldResponse->GetSize().GetHeight() / 2));
      GuiTest::flush();
      mouse.MouseClick();
      // The window opens as "RP", with Batch as response, so a change away from that shows that
      // the click arrived.
      WaitFor("the click to be handled", [&] { return acceptedRoles(*frame) != "RP"; });
    });
    EXPECT_EQ(shownRoles(*frame), "PR");
    EXPECT_EQ(acceptedRoles(*frame), "PR");

    withoutDialogs([&] { pressNext(frame); });
    GuiTest::flush();
    EXPECT_NE(GuiTest::findTopLevel("Model Creation"), nullptr);
    EXPECT_TRUE(LMMdata::m_FirstColumnRowNames);
    // The index counts the offered columns: Yield is third in the file but has index 1 here.
    EXPECT_EQ(LMMdata::getDependent(), 1u);
    EXPECT_EQ(LMMdata::getRandom(), (std::vector<bool>{true, false}));
    // Clears the Model Creation window too, so that the next round cannot find it in place of its
    // own.
    GuiTest::destroyAllWindows();
  }
  TestFiles::removeAll(dir);
}

// Only the first column is taken as row names; an empty title elsewhere is
// refused, named by its place in the file.
TEST_F(ClassifyFrameTest, EmptyTitleBesideRowNamesIsRefusedByItsPlaceInTheFile) {
  const std::string dir = TestFiles::makeTempDir();
  // The first and third titles are empty. The first becomes the row names, so the other empty one
  // is second among the offered columns, yet the message must call it column 3.
  TestFiles::writeFile(dir + "/d.csv", "\"\",\"Batch\",\"\",\"Yield\"\n\"1\",\"A\",2,1545\n");
  auto* select = new SelectFrame("PELVOX");
  select->Show();
  ModalExpect::withoutDialogs([&] { select->openDataFile(dir + "/d.csv"); });
  GuiTest::flush();
  auto* frame = dynamic_cast<ClassifyFrame*>(GuiTest::findTopLevel("Classify Variables"));
  ASSERT_NE(frame, nullptr);
  // Batch, the column without a title and Yield: the empty title is offered and is refused only at
  // Next.
  EXPECT_EQ(frame->m_VariableCount, 3u);
  wxTEST_DIALOG(pressNext(frame),
                ExpectBox("Column title error",
                          "Column 3 has no title.\nPlease change it in the first line of the data file and "
                          "choose the file again.",
                          wxOK | wxICON_ERROR));
  GuiTest::flush();
  EXPECT_EQ(GuiTest::findTopLevel("Model Creation"), nullptr);
  TestFiles::removeAll(dir);
}

TEST_F(ClassifyFrameTest, NextTakesEveryOtherUnusualTitle) {
  // Blanks, brackets, an R keyword, a backquote, a backslash and leading signs are all names R can
  // use when they are quoted, so Next must take them.
  ClassifyFrame* frame = open({"reaction time", "\"subj\"", "x[1]", "if",
                               "Gr\xC3\xB6\xC3\x9F"
                               "e",
                               "a`b", "c\\d", "#n", "$v", ".x", "_u"});
  withoutDialogs([&] { pressNext(frame); });
  GuiTest::flush();
  EXPECT_NE(GuiTest::findTopLevel("Model Creation"), nullptr);
  // The participant is the second column, and its name is handed over with its quotes as they
  // stand in the title.
  EXPECT_EQ(LMMdata::getRandomString(), (std::vector<std::string>{"\"subj\""}));
}

}  // namespace
