// The Classify window's Response line on real controls under a window
// manager: each kind chosen with the mouse and the keys, the link and the
// trials column, what Next records into the data store and when it refuses.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/ChildFrames.h"
#include "app/CommandIds.h"
#include "app/SelectFrame.h"
#include "classify/ChoiceInput.h"
#include "classify/ClassifyFrame.h"
#include "classify/ClassifyWindowTest.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "model/ModelFrame.h"
#include "model/ModelGuiTest.h"
#include "model/PopupOnScreen.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/OnScreen.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace {

using ModalExpect::ExpectBox;
using ModalExpect::withoutDialogs;

// A file of accuracy data: correct answers out of attempts per block.
const std::vector<std::string> kTitles = {"Correct", "Subject", "Item", "Condition", "Attempts"};
// Both constants are zero-based positions in kTitles and must move with it. The tests use them as
// column numbers: for the role grid, for the buttons of a radio group and for the trials column
// the store returns.
constexpr unsigned kCondition = 3;
constexpr unsigned kAttempts = 4;

// Keeps the order on screen, so comparing the result with a vector checks the sequence of the
// items as well as their text.
std::vector<std::string> itemsOf(const wxChoice* choice) {
  std::vector<std::string> items;
  for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).utf8_string());
  return items;
}

// The match is case-sensitive and on the whole text. A missing item gives wxNOT_FOUND, which is
// -1, and callers pass the result straight on as the position to choose.
int indexOf(const wxChoice* choice, const std::string& text) {
  return choice->FindString(wxString::FromUTF8(text), true);
}

// Opens the real windows over the static data store in LMMdata. Each test opens a window first,
// works its controls with simulated input, and then reads either the frame's members or the store.
class ClassifyResponseKindTest : public ClassifyWindowTest {
 protected:
  // The window as the Select window opens it on a file with these titles.
  ClassifyFrame* open(const std::vector<std::string>& titles = kTitles) {
    // The titles and their count have to agree, and both are set before the frame is constructed,
    // so the window is built for these columns.
    LMMdata::m_ColumnTitleVec = titles;
    LMMdata::m_NVariables = static_cast<unsigned>(titles.size());
    // The Select window is the parent of the Classify window. wxWidgets owns both, so nothing
    // deletes them here, and destroying the parent takes the child with it.
    auto* select = new SelectFrame("PELVOX");
    select->Show();
    auto* frame = new ClassifyFrame("Classify Variables", select);
    // The status bar takes its height from the client area, and the layout test measures against
    // it, so the frame needs one here too.
    frame->CreateStatusBar();
    frame->SetStatusText("Please classify the variables");
    ChildFrames::setLastChild(frame);
    frame->Show();
    frame->Raise();
    // Simulated clicks aim at screen coordinates. These are dependable only once the window
    // manager has put the frame in its place.
    ModelGuiTest::waitUntilPlaced(frame);
    return frame;
  }

  // A real click on a check box of the role grid (role 2 other random, 3 fixed covariate).
  static void tick(ClassifyFrame* frame, unsigned role, unsigned variable) {
    // The box is found by role and column together: tick(frame, 2, 2) means role 2 for column 2,
    // which is Item in kTitles. If no box matches, nothing is clicked. The box must start
    // unticked, since a click on a ticked one would clear it and the wait below is for a set
    // value.
    for (auto& box : frame->m_CheckBoxes) {
      if (box.getIBox() != role || box.getIVariable() != variable) continue;
      wxUIActionSimulator mouse;
      // Aims 8 pixels in from the left edge at half height, where the tick square is, rather than
      // at the centre of a control that may be much wider than its square.
      mouse.MouseMove(box.m_CheckBox->GetScreenRect().GetLeftTop() +
                      wxPoint(8, box.m_CheckBox->GetSize().GetHeight() / 2));
      // Lets the pointer's move be handled before the button goes down, so the click arrives at
      // the new position.
      GuiTest::flush();
      mouse.MouseClick();
      WaitFor("the tick", [&box] { return box.getValue(); });
      GuiTest::flush();
    }
  }

  // Finds the button by its command id, so a change to its caption leaves the tests working.
  static void pressNext(ClassifyFrame* frame) { GuiTest::clickButton(frame, CommandId::ClassifyNext); }
};

TEST_F(ClassifyResponseKindTest, OpensWithTheLinearKindAndNothingMoreBelowTheRoles) {
  ClassifyFrame* frame = open();
  ASSERT_NE(frame->m_KindChoice, nullptr);
  std::vector<std::string> labels;
  // The one-argument label gives the wording for the default link. Comparing whole lists also
  // fixes the order, which matters because the tests choose a kind by passing its enum value as
  // the list position.
  for (ResponseKind::Kind kind : ResponseKind::kinds()) labels.push_back(ResponseKind::label(kind));
  EXPECT_EQ(itemsOf(frame->m_KindChoice), labels);
  EXPECT_EQ(frame->m_KindChoice->GetSelection(), 0);
  EXPECT_EQ(frame->chosenKind(), ResponseKind::Measurement);
  EXPECT_TRUE(frame->m_KindChoice->IsShownOnScreen());
  EXPECT_FALSE(frame->m_LinkChoice->IsShownOnScreen());
  EXPECT_FALSE(frame->m_TrialsChoice->IsShownOnScreen());
  // The links are already in the list while it is hidden; choosing a kind only has to show it.
  EXPECT_EQ(itemsOf(frame->m_LinkChoice), (std::vector<std::string>{"logit", "probit"}));
}

// The new line sits below the roles' boxes, clear of the Next button and
// inside the window above its status bar, whichever kind is shown.
TEST_F(ClassifyResponseKindTest, TheResponseLineStaysClearOfTheRolesAndNext) {
  // The title sets vary what the role boxes must make room for: five columns, then two with
  // one-letter names, then four with long or wide ones.
  for (const std::vector<std::string>& titles :
       {kTitles, std::vector<std::string>{"y", "p"},
        std::vector<std::string>{"Reaction_time_ms", "Participant", "WWW_Wide_MMM", "Number_of_attempts"}}) {
    SCOPED_TRACE(titles.front());
    ClassifyFrame* frame = open(titles);
    // Of the kinds, this one shows both the link and the trials, so all the controls measured
    // below are visible at once.
    chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::SuccessesOfTrials);
    wxWindow* next = frame->FindWindow(CommandId::ClassifyNext);
    ASSERT_NE(next, nullptr);
    int boxesBottom = 0;
    // Keeps the lowest bottom edge among the static boxes that are direct children of m_Rows.
    // Without any such box the bound would stay at 0.
    for (wxWindow* child : frame->m_Rows->GetChildren())
      if (dynamic_cast<wxStaticBox*>(child))
        boxesBottom = std::max(boxesBottom, child->GetRect().GetBottom());
    // The client rectangle starts at (0, 0) because the controls are converted to client
    // coordinates before the containment check. The Next button and the status bar are compared in
    // screen coordinates instead, so each check has both sides in one system.
    const wxRect client(wxPoint(0, 0), frame->GetClientSize());
    const wxRect status = frame->GetStatusBar()->GetScreenRect();
    for (wxWindow* control :
         {static_cast<wxWindow*>(frame->m_KindChoice), static_cast<wxWindow*>(frame->m_LinkChoice),
          static_cast<wxWindow*>(frame->m_TrialsLabel), static_cast<wxWindow*>(frame->m_TrialsChoice)}) {
      const wxRect onScreen = control->GetScreenRect();
      const wxRect inFrame(frame->ScreenToClient(onScreen.GetPosition()), onScreen.GetSize());
      EXPECT_GT(inFrame.GetTop(), boxesBottom) << control->GetName();
      EXPECT_TRUE(client.Contains(inFrame)) << control->GetName();
      EXPECT_FALSE(onScreen.Intersects(next->GetScreenRect())) << control->GetName();
      EXPECT_FALSE(onScreen.Intersects(status)) << control->GetName();
      EXPECT_TRUE(control->IsShownOnScreen()) << control->GetName();
    }
    EXPECT_FALSE(frame->m_KindChoice->GetScreenRect().Intersects(frame->m_LinkChoice->GetScreenRect()));
    // Destroying the Select window removes the Classify window too. Top-level windows are deleted
    // later, from the event loop, so the flush gives that a chance to happen before the next set
    // of titles opens its own pair.
    frame->GetParent()->Destroy();
    GuiTest::flush();
  }
}

// One row of the table further down: what the user chooses, which controls must then show, and the
// formula that must come out in the Model Creation window.
struct KindCase {
  const char* name;
  ResponseKind::Kind kind;
  bool probit;  // the link's choice moved to probit
  // A column number in kTitles, not a position in the trials list; nullopt means the test leaves
  // the trials alone and expects none recorded.
  std::optional<unsigned> trials;
  bool linkShown;
  bool trialsShown;
  // Model A in the Model Creation window after Condition and a random intercept for Subject.
  const char* modelA;
};

// Collects the names from the first entry of m_TermInfo and leaves out the random terms.
// Duplicates are kept, so a count of 1 below also proves that a term is not offered twice.
std::vector<std::string> fixedTermNames(ModelFrame* models) {
  std::vector<std::string> names;
  for (const ModelFrame::TermInfoForMenu& item : models->m_TermInfo[0])
    if (!item.m_Info.m_IsRandom) names.push_back(item.m_Info.m_Name);
  return names;
}

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class ClassifyKindChoiceTest : public ClassifyResponseKindTest,
                               public testing::WithParamInterface<KindCase> {};

// Follows one choice the whole way: from the controls, through Next into the store, and on to the
// model text that the next window builds from it.
TEST_P(ClassifyKindChoiceTest, ChosenWithMouseAndKeysAndRecordedByNext) {
  const KindCase& c = GetParam();
  ClassifyFrame* frame = open();
  tick(frame, 2, 2);  // Item is another random factor
  chooseWithMouseAndKeys(frame->m_KindChoice, c.kind);
  EXPECT_EQ(frame->chosenKind(), c.kind);
  EXPECT_EQ(frame->m_LinkChoice->IsShownOnScreen(), c.linkShown);
  EXPECT_EQ(frame->m_TrialsChoice->IsShownOnScreen(), c.trialsShown);
  // Where the case does not ask for probit, the link is left untouched and logit is expected in
  // the store, even for Measurement and Count, which show no link at all.
  if (c.probit) chooseWithMouseAndKeys(frame->m_LinkChoice, ResponseKind::Probit);
  // The column is looked up by title because the list leaves out the response. Attempts is column
  // 4, but with Correct as the response it stands at position 3.
  if (c.trials)
    chooseWithMouseAndKeys(frame->m_TrialsChoice, indexOf(frame->m_TrialsChoice, kTitles[*c.trials]));

  // A refusal by Next would come as a message box, so the press is made where no dialog is
  // expected.
  withoutDialogs([&] { pressNext(frame); });
  GuiTest::flush();
  ASSERT_NE(GuiTest::findTopLevel("Model Creation"), nullptr);
  EXPECT_EQ(LMMdata::getResponseKind(), c.kind);
  EXPECT_EQ(LMMdata::getLink(), c.probit ? ResponseKind::Probit : ResponseKind::Logit);
  EXPECT_EQ(LMMdata::getTrials(), c.trials);
  // Only Item was ticked. Subject is a random factor from the start, without any click by the
  // test.
  EXPECT_EQ(LMMdata::getRandomString(), (std::vector<std::string>{"Subject", "Item"}));

  // The trials are a number beside the response, not a factor of the models.
  auto* models = dynamic_cast<ModelFrame*>(GuiTest::findTopLevel("Model Creation"));
  ASSERT_NE(models, nullptr);
  const std::vector<std::string> fixed = fixedTermNames(models);
  // With trials chosen, Attempts must be gone from the fixed terms. For the other kinds it is an
  // ordinary column and must be offered exactly once.
  EXPECT_EQ(std::count(fixed.begin(), fixed.end(), "Attempts"), c.trials ? 0 : 1);
  EXPECT_EQ(std::count(fixed.begin(), fixed.end(), "Condition"), 1);
  ModelGuiTest::choose(models, {ModelGuiTest::Choice::Fixed, 0, "", "Condition"});
  ModelGuiTest::choose(models, {ModelGuiTest::Choice::Intercept, 0, "Subject", ""});
  EXPECT_EQ(ModelGuiTest::textA(models), std::string("Model A is : ") + c.modelA);
  // The chosen kind changes only the text around the model. The stored formula is the same in
  // every case, without the response or the glmer call.
  EXPECT_EQ(models->printModels()[0], "Condition + (1|Subject)");
}

// Measurement and Count take no link and appear once; the two binomial kinds appear with each
// link. In R, cbind takes successes and failures, hence Attempts - Correct: 3 correct out of 4
// attempts becomes the pair 3 and 1. The function at the end names the cases, and googletest
// requires those names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClassifyKindChoiceTest,
    testing::Values(
        KindCase{"Measurement", ResponseKind::Measurement, false, std::nullopt, false, false,
                 "Condition + (1|Subject)"},
        KindCase{"TwoOutcomesLogit", ResponseKind::TwoOutcomes, false, std::nullopt, true, false,
                 "glmer(Correct ~ Condition + (1|Subject), family = binomial(link = \"logit\"))"},
        KindCase{"TwoOutcomesProbit", ResponseKind::TwoOutcomes, true, std::nullopt, true, false,
                 "glmer(Correct ~ Condition + (1|Subject), family = binomial(link = \"probit\"))"},
        KindCase{"SuccessesOfTrialsLogit", ResponseKind::SuccessesOfTrials, false, kAttempts, true, true,
                 "glmer(cbind(Correct, Attempts - Correct) ~ Condition + (1|Subject), family = "
                 "binomial(link = \"logit\"))"},
        KindCase{"SuccessesOfTrialsProbit", ResponseKind::SuccessesOfTrials, true, kAttempts, true, true,
                 "glmer(cbind(Correct, Attempts - Correct) ~ Condition + (1|Subject), family = "
                 "binomial(link = \"probit\"))"},
        KindCase{"Count", ResponseKind::Count, false, std::nullopt, false, false,
                 "glmer(Correct ~ Condition + (1|Subject), family = poisson(link = \"log\"))"}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// With the list closed, the arrow keys step through the kinds of a focused
// choice, and the line below follows.
TEST_F(ClassifyResponseKindTest, ArrowKeysOnTheFocusedChoiceStepThroughTheKinds) {
  // The window opens on Measurement, so three presses of Down pass through the remaining kinds in
  // list order.
  ClassifyFrame* frame = open();
  frame->m_KindChoice->SetFocus();
  ASSERT_TRUE(WaitFor("the choice to have the focus",
                      [frame] { return wxWindow::FindFocus() == frame->m_KindChoice; }));
  wxUIActionSimulator keys;
  for (ResponseKind::Kind kind :
       {ResponseKind::TwoOutcomes, ResponseKind::SuccessesOfTrials, ResponseKind::Count}) {
    // One press, then a wait for its effect. The assertion stops the test at the first missed
    // step, since every later press would otherwise be compared with the wrong kind.
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(WaitFor("the next kind", [frame, kind] { return frame->chosenKind() == kind; }))
        << ResponseKind::label(kind);
    GuiTest::flush();
    EXPECT_EQ(frame->m_LinkChoice->IsShownOnScreen(), ResponseKind::takesLink(kind));
    EXPECT_EQ(frame->m_TrialsChoice->IsShownOnScreen(), ResponseKind::takesTrials(kind));
  }
}

// Next has to check everything before it writes anything. The window shows SuccessesOfTrials here,
// yet the store must still say Measurement and hold no random factors.
TEST_F(ClassifyResponseKindTest, SuccessesWithoutATrialsColumnAreRefusedAndNothingIsRecorded) {
  ClassifyFrame* frame = open();
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::SuccessesOfTrials);
  // Choosing the kind does not pick a trials column by itself; the refusal below depends on that.
  ASSERT_EQ(frame->chosenTrials(), std::nullopt);
  wxTEST_DIALOG(pressNext(frame),
                ExpectBox("Classification error", "Please choose the column that holds the number of trials.",
                          wxOK | wxICON_ERROR));
  GuiTest::flush();
  // The very same frame must still be open, so the user can correct the choice without starting
  // again.
  EXPECT_EQ(GuiTest::findTopLevel("Classify Variables"), frame);
  EXPECT_EQ(GuiTest::findTopLevel("Model Creation"), nullptr);
  EXPECT_EQ(LMMdata::getResponseKind(), ResponseKind::Measurement);
  EXPECT_TRUE(LMMdata::getRandom().empty());
}

// A column that holds a role cannot also hold the trials: Next says which
// role, and records nothing until the user changes one of them.
TEST_F(ClassifyResponseKindTest, ATrialsColumnWithARoleIsRefusedByName) {
  ClassifyFrame* frame = open();
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::SuccessesOfTrials);
  chooseWithMouseAndKeys(frame->m_TrialsChoice, indexOf(frame->m_TrialsChoice, "Condition"));
  // The 3 is the role, fixed covariate, and kCondition is the column, which happens to be 3 as
  // well.
  tick(frame, 3, kCondition);
  wxTEST_DIALOG(
      pressNext(frame),
      ExpectBox("Classification error",
                "The trials column \"Condition\" is also classified as Fixed Covariate. Please choose "
                "another trials column, or another role for this one.",
                wxOK | wxICON_ERROR));
  GuiTest::flush();
  EXPECT_EQ(GuiTest::findTopLevel("Model Creation"), nullptr);
  EXPECT_TRUE(LMMdata::getRandom().empty());

  // Only the trials column changes; the covariate tick on Condition stays. The second press in the
  // same window must then succeed, which shows that the refusal left nothing behind.
  chooseWithMouseAndKeys(frame->m_TrialsChoice, indexOf(frame->m_TrialsChoice, "Attempts"));
  withoutDialogs([&] { pressNext(frame); });
  GuiTest::flush();
  ASSERT_NE(GuiTest::findTopLevel("Model Creation"), nullptr);
  EXPECT_EQ(LMMdata::getTrials(), kAttempts);
  // One flag per column in title order. Only Condition, at position 3, was ticked as a covariate;
  // Attempts at position 4 stays false although it holds numbers.
  EXPECT_EQ(LMMdata::m_iContinuous, (std::vector<bool>{false, false, false, true, false}));
}

// The trials are offered from every column but the response; when the
// response moves, the list follows and the chosen column stays chosen.
TEST_F(ClassifyResponseKindTest, TheTrialsListFollowsTheResponse) {
  ClassifyFrame* frame = open();
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::SuccessesOfTrials);
  // Correct is absent because it is the response when the window opens.
  EXPECT_EQ(itemsOf(frame->m_TrialsChoice),
            (std::vector<std::string>{"Subject", "Item", "Condition", "Attempts"}));
  chooseWithMouseAndKeys(frame->m_TrialsChoice, indexOf(frame->m_TrialsChoice, "Attempts"));

  wxUIActionSimulator mouse;
  // Radio group 0 holds the response role, with one button per column, so the column number picks
  // the button.
  wxRadioButton* conditionAsResponse = frame->m_RadioGroups[0].m_Buttons[kCondition].m_Button;
  mouse.MouseMove(conditionAsResponse->GetScreenRect().GetLeftTop() +
                  wxPoint(8, conditionAsResponse->GetSize().GetHeight() / 2));
  GuiTest::flush();
  withoutDialogs([&] {
    mouse.MouseClick();
    // Inside the lambda a failed ASSERT returns from the lambda only; the checks after it still
    // run.
    ASSERT_TRUE(WaitFor("the list to follow the response", [frame] {
      return itemsOf(frame->m_TrialsChoice) ==
             std::vector<std::string>{"Correct", "Subject", "Item", "Attempts"};
    }));
  });
  // chosenTrials gives the column number, 4, while Attempts is at position 3 in the list both
  // before and after the move. The title is checked as well, so the number and the visible text
  // must agree.
  EXPECT_EQ(frame->chosenTrials(), kAttempts);
  EXPECT_EQ(frame->m_TrialsChoice->GetStringSelection(), "Attempts");
}

// The kind's label follows the link chosen, in the list and as chosen.
TEST_F(ClassifyResponseKindTest, TheKindsLabelNamesTheProbitLinkOnceItIsChosen) {
  ClassifyFrame* frame = open();
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::TwoOutcomes);
  EXPECT_EQ(frame->m_KindChoice->GetStringSelection().utf8_string(), "Two outcomes (logistic)");
  chooseWithMouseAndKeys(frame->m_LinkChoice, ResponseKind::Probit);
  EXPECT_EQ(frame->m_KindChoice->GetStringSelection().utf8_string(), "Two outcomes (probit)");
  // The labels were rewritten in place, and the selection must survive that: the text differs but
  // the kind is the same.
  EXPECT_EQ(frame->chosenKind(), ResponseKind::TwoOutcomes);
  std::vector<std::string> probitLabels;
  for (ResponseKind::Kind kind : ResponseKind::kinds())
    probitLabels.push_back(ResponseKind::label(kind, ResponseKind::Probit));
  EXPECT_EQ(itemsOf(frame->m_KindChoice), probitLabels);
  // The link outlasts a change of kind, so the new kind shows its probit wording at once. Going
  // back to logit restores each kind's own word, "binomial" here and "logistic" for two outcomes.
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::SuccessesOfTrials);
  EXPECT_EQ(frame->m_KindChoice->GetStringSelection().utf8_string(), "Successes out of trials (probit)");
  chooseWithMouseAndKeys(frame->m_LinkChoice, ResponseKind::Logit);
  EXPECT_EQ(frame->m_KindChoice->GetStringSelection().utf8_string(), "Successes out of trials (binomial)");
  const std::string path = GuiTest::screenshotDir() + "/classify_probit_label.png";
  // Puts the window back to two outcomes with probit, the state the picture is meant to show.
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::TwoOutcomes);
  chooseWithMouseAndKeys(frame->m_LinkChoice, ResponseKind::Probit);
  EXPECT_TRUE(GuiTest::screenshot(path));
}

// Adds a real file behind the window, needed because the events offered are values read from the
// response column, which titles alone cannot supply.
class ClassifyEventTest : public ClassifyResponseKindTest {
 protected:
  // The Classify window on a file as a spreadsheet in a ";" country saves
  // it (a BOM, quoted titles, decimal commas), read as the Select window reads it.
  ClassifyFrame* openOnFile(const std::string& rows) {
    // A fresh directory for each call, remembered in m_Dir so that TearDown can remove it. The
    // caller gives only the data rows; the header is written here and has the same titles as
    // kTitles, so kCondition and kAttempts stay valid.
    m_Dir = TestFiles::makeTempDir();
    const std::string path = m_Dir + "/accuracy.csv";
    TestFiles::writeFile(path,
                         "\xEF\xBB\xBF\"Correct\";\"Subject\";\"Item\";\"Condition\";\"Attempts\"\n" + rows);
    LMMdata::read(path);
    // The titles come from what was read, not from kTitles, so a byte order mark or quotes left on
    // a title would show up in the window.
    return open(LMMdata::getColumnTitleVec());
  }
  // The base class finishes first and the files go last. A test that never opened a file leaves
  // m_Dir empty, and then there is nothing to remove.
  void TearDown() override {
    ClassifyResponseKindTest::TearDown();
    if (!m_Dir.empty()) TestFiles::removeAll(m_Dir);
  }
  std::string m_Dir;
};

// The response column holds "error", " correct " with spaces, an empty field, "correct" and
// "error". Trimmed and with the empty one left out, that makes two values. Condition has two as
// well, a and b, while Attempts has three: 4, 5 and 3.
const std::string kAccuracyRows =
    "error;s1;i1;a;4\n correct ;s1;i2;b;5\n;s2;i1;a;4\ncorrect;s2;i2;b;3\nerror;s3;i1;a;4\n";

// Two outcomes offer the response's two values, read from the file, the
// usual event chosen first; the user's choice is what Next records.
TEST_F(ClassifyEventTest, TheEventIsChosenAmongTheResponsesTwoValuesAndRecordedByNext) {
  ClassifyFrame* frame = openOnFile(kAccuracyRows);
  EXPECT_FALSE(frame->m_EventChoice->IsShownOnScreen());
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::TwoOutcomes);
  ASSERT_TRUE(frame->m_EventChoice->IsShownOnScreen());
  EXPECT_FALSE(frame->m_TrialsChoice->IsShownOnScreen());
  EXPECT_EQ(itemsOf(frame->m_EventChoice), (std::vector<std::string>{"error", "correct"}));
  // The preselected event is the second item of the list, so this also shows that the choice does
  // not simply fall on the first.
  EXPECT_EQ(frame->chosenEvent(), "correct");
  EXPECT_FALSE(frame->m_EventChoice->GetScreenRect().Intersects(frame->m_LinkChoice->GetScreenRect()));
  EXPECT_TRUE(wxRect(wxPoint(0, 0), frame->GetClientSize())
                  .Contains(frame->ScreenToClient(frame->m_EventChoice->GetScreenRect().GetBottomRight())));

  // Moves away from the preselected value, so the check on the store proves that the user's choice
  // was recorded and not the default.
  chooseWithMouseAndKeys(frame->m_EventChoice, indexOf(frame->m_EventChoice, "error"));
  EXPECT_EQ(frame->chosenEvent(), "error");
  const std::string path = GuiTest::screenshotDir() + "/classify_two_outcomes_event.png";
  EXPECT_TRUE(GuiTest::screenshot(path));
  withoutDialogs([&] { pressNext(frame); });
  GuiTest::flush();
  ASSERT_NE(GuiTest::findTopLevel("Model Creation"), nullptr);
  EXPECT_EQ(LMMdata::getResponseKind(), ResponseKind::TwoOutcomes);
  EXPECT_EQ(LMMdata::getEvent(), "error");
}

// A long value widens the window rather than run past its edge.
TEST_F(ClassifyEventTest, ALongValueStaysInsideTheWindow) {
  ClassifyFrame* frame =
      openOnFile("the participant answered correctly;s1;i1;a;4\nthe participant did not answer;s2;i1;a;4\n");
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::TwoOutcomes);
  ASSERT_EQ(frame->m_EventChoice->GetCount(), 2u);
  const wxRect onScreen = frame->m_EventChoice->GetScreenRect();
  const wxRect inFrame(frame->ScreenToClient(onScreen.GetPosition()), onScreen.GetSize());
  EXPECT_TRUE(wxRect(wxPoint(0, 0), frame->GetClientSize()).Contains(inFrame));
  // A child window is clipped by its parent, so the choice must also fit inside the options panel,
  // not just inside the frame. GetRect is relative to the panel's parent, hence the conversion
  // through that parent.
  EXPECT_TRUE(frame->m_KindOptions->GetRect().Contains(
      frame->m_KindOptions->GetParent()->ScreenToClient(onScreen.GetBottomRight())));
  EXPECT_EQ(frame->chosenEvent(), "the participant did not answer");
}

// The list follows the response; a column of more than two values offers none.
TEST_F(ClassifyEventTest, TheEventsListFollowsTheResponse) {
  ClassifyFrame* frame = openOnFile(kAccuracyRows);
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::TwoOutcomes);
  ASSERT_EQ(itemsOf(frame->m_EventChoice), (std::vector<std::string>{"error", "correct"}));
  wxUIActionSimulator mouse;
  // Condition holds only a and b, so as the response it still has two outcomes to offer.
  wxRadioButton* conditionAsResponse = frame->m_RadioGroups[0].m_Buttons[kCondition].m_Button;
  mouse.MouseMove(conditionAsResponse->GetScreenRect().GetLeftTop() +
                  wxPoint(8, conditionAsResponse->GetSize().GetHeight() / 2));
  GuiTest::flush();
  mouse.MouseClick();
  ASSERT_TRUE(WaitFor("the list to follow the response", [frame] {
    return itemsOf(frame->m_EventChoice) == std::vector<std::string>{"a", "b"};
  }));
  EXPECT_EQ(frame->chosenEvent(), "b");
  // Attempts holds 4, 5 and 3, one value too many for two outcomes. The list must empty, the
  // control be disabled and the chosen event become an empty string, with nothing left over from
  // Condition.
  wxRadioButton* attemptsAsResponse = frame->m_RadioGroups[0].m_Buttons[kAttempts].m_Button;
  mouse.MouseMove(attemptsAsResponse->GetScreenRect().GetLeftTop() +
                  wxPoint(8, attemptsAsResponse->GetSize().GetHeight() / 2));
  GuiTest::flush();
  mouse.MouseClick();
  ASSERT_TRUE(WaitFor("the list to empty", [frame] { return frame->m_EventChoice->GetCount() == 0; }));
  EXPECT_FALSE(frame->m_EventChoice->IsEnabled());
  EXPECT_EQ(frame->chosenEvent(), "");
}

TEST_F(ClassifyResponseKindTest, Screenshot) {
  ClassifyFrame* frame = open();
  chooseWithMouseAndKeys(frame->m_KindChoice, ResponseKind::SuccessesOfTrials);
  chooseWithMouseAndKeys(frame->m_TrialsChoice, indexOf(frame->m_TrialsChoice, "Attempts"));
  const std::string path = GuiTest::screenshotDir() + "/classify_successes_of_trials.png";
  EXPECT_TRUE(GuiTest::screenshot(path));
  // Checks the file itself as well as the returned success.
  EXPECT_TRUE(TestFiles::exists(path));
}

}  // namespace

namespace {

// Alt and a letter reach their control wherever the keyboard is: Alt+N
// presses Next from the Response choice, as from a role button.
TEST_F(ClassifyResponseKindTest, AltNPressesNextFromTheResponseChoice) {
  ClassifyFrame* frame = open();
  frame->Raise();
  // Simulated keys go to whichever window is active, so the frame must be active, and the choice
  // focused, before Alt+N is sent.
  ASSERT_TRUE(OnScreen::waitUntilActive(frame));
  frame->m_KindChoice->SetFocus();
  ASSERT_TRUE(WaitFor("the Response choice to have the keyboard",
                      [frame] { return wxWindow::FindFocus() == frame->m_KindChoice; }));
  wxUIActionSimulator().Char('n', wxMOD_ALT);
  // Opening the next window takes a while after the key, so the test waits for it to appear
  // instead of looking once.
  EXPECT_TRUE(WaitFor("Next to open the Model Creation window",
                      [] { return GuiTest::findTopLevel("Model Creation") != nullptr; }));
  // A focused choice can take a typed letter as a search among its items. The kind must still be
  // the opening one, which shows that the key went to the button alone.
  EXPECT_EQ(LMMdata::getResponseKind(), ResponseKind::Measurement) << "the keys changed the kind";
}

}  // namespace
