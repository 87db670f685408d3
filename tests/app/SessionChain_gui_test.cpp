// Going back and forth in one session, as a user: from the Model Creation
// window back to the roles and on again with both models kept, another data
// file without quitting, and a comparison opened again later from its
// choices file, with real windows, real keys and, where a comparison runs,
// the real R and lme4.
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChildFrames.h"
#include "app/CommandIds.h"
#include "app/OpenComparison.h"
#include "app/PelvoxApp.h"
#include "app/SelectFrame.h"
#include "classify/ChoiceInput.h"
#include "classify/ClassifyFrame.h"
#include "data/ComparisonChoices.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/OnScreen.h"
#include "support/SeededUniform.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

using ModalExpect::ExpectBox;
using namespace EndToEnd;

namespace {

// 12 participants, 8 rows each, a two-level condition and a covariate, as
// in the walk-through.
std::string measurements() {
  // The seed is a constant, so each call builds the same data. The draws are taken in sequence,
  // intercept and slope once per participant, then two per row, so adding or moving a draw changes
  // the values that follow it.
  SeededUniform draw(4711);
  std::ostringstream csv;
  csv << "y,participant,cond,cov\n" << std::fixed << std::setprecision(4);
  for (int p = 1; p <= 12; ++p) {
    const double intercept = 2.0 * draw.centred();
    const double slope = 0.5 + 1.6 * draw.centred();
    for (int row = 0; row < 8; ++row) {
      const double cov = row + draw.centred();
      // The line the models should find: row 3 of a participant is odd, so it is "trt" and gets
      // 0.8 on top of 3.0 + intercept + slope * cov, while row 2 is "ctl" and gets nothing.
      // Intercept and slope differ by participant, which gives the random terms something to fit.
      const double y = 3.0 + intercept + (row % 2 ? 0.8 : 0.0) + slope * cov + draw.centred();
      csv << y << ",p" << p << "," << (row % 2 ? "trt" : "ctl") << "," << cov << "\n";
    }
  }
  return csv.str();
}

// Counts far more variable than a Poisson model allows: each row's rate is
// multiplied by a factor between 0 and 8.
std::string overdispersedCounts() {
  SeededUniform draw(99);
  std::ostringstream csv;
  csv << "y,participant,cond,cov\n" << std::fixed << std::setprecision(3);
  for (int p = 1; p <= 15; ++p) {
    const double participant = 1.0 + draw.centred();
    for (int row = 0; row < 10; ++row) {
      const double cov = row / 10.0 + draw.centred();
      // Two separate draws are multiplied, which crowds the rows towards zero and leaves a few far
      // up: 0.2 and 0.5 give 0.8, 0.9 and 0.9 give 6.48.
      const double spread = 8.0 * draw() * draw();
      // The cast cuts off the fraction, so the 0.5 added first rounds a positive value to the
      // nearest count. With participant 1.0, an odd row and spread 2.0, 4.0 * 1.5 * 2.0 + 0.5 =
      // 12.5 is written as 12.
      const int y = static_cast<int>(4.0 * participant * (row % 2 ? 1.5 : 1.0) * spread + 0.5);
      csv << y << ",p" << p << "," << (row % 2 ? "trt" : "ctl") << "," << cov << "\n";
    }
  }
  return csv.str();
}

// A null frame or one without a status bar gives an empty string, so a check on the text fails
// with a readable message and does not crash.
std::string statusOf(wxFrame* frame) {
  return frame && frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText().utf8_string() : "";
}

// Null when no such window is open or when it is of another class. Look the window up again after
// each Next, because Next replaces it and an older pointer is then stale.
ModelFrame* modelWindow() { return dynamic_cast<ModelFrame*>(GuiTest::findTopLevel("Model Creation")); }

ClassifyFrame* classifyWindow() {
  return dynamic_cast<ClassifyFrame*>(GuiTest::findTopLevel("Classify Variables"));
}

// The roles the Classify window shows, as role names per column.
std::vector<std::string> shownRoles(ClassifyFrame* classify) {
  // Every column starts as "factor", the word used here for a column without a role. Radio groups
  // are read next and check boxes last, so a ticked box would win over a radio button. The columns
  // y, participant, cond and cov with cond left alone give Response, Participant, factor, Fixed
  // Covariate.
  std::vector<std::string> roles(classify->m_VariableCount, "factor");
  for (const ClassifyFrame::MyRadioGroup& group : classify->m_RadioGroups)
    for (unsigned v = 0; v < classify->m_VariableCount; ++v)
      if (group.getValue(v)) roles[v] = ClassifyFrame::m_BoxNames[group.m_IBox];
  for (const ClassifyFrame::MyCheckBox& box : classify->m_CheckBoxes)
    if (box.getValue()) roles[box.getIVariable()] = ClassifyFrame::m_BoxNames[box.getIBox()];
  return roles;
}

// The role is an index into ClassifyFrame::m_BoxNames and the variable a column counted from 0, so
// (2, 2) is the random factor box of the third column and (3, 2) its Fixed Covariate box. The
// function returns void because ASSERT_TRUE needs that; a failed assertion leaves only this helper
// and the calling test goes on.
void clickCheckBox(ClassifyFrame* classify, unsigned role, unsigned variable) {
  for (ClassifyFrame::MyCheckBox& box : classify->m_CheckBoxes) {
    if (box.getIBox() != role || box.getIVariable() != variable) continue;
    ASSERT_TRUE(OnScreen::pointAt(box.m_CheckBox,
                                  wxPoint(box.m_CheckBox->GetSize().x / 2, box.m_CheckBox->GetSize().y / 2)));
    wxUIActionSimulator().MouseClick();
    // The simulated click only queues an event. The wait ends as soon as the column shows a role
    // other than "factor".
    ASSERT_TRUE(
        WaitFor("the tick to be handled", [&] { return shownRoles(classify)[variable] != "factor"; }));
  }
}

class SessionChainTest : public EndToEndTest {
 protected:
  // File and a menu item's letter, pressed on the keyboard of the active
  // window, as a user follows "File > Change Roles...".
  static void pressFileMenuItem(wxFrame* frame, char letter) {
    // Simulated keys go to whichever window has the keyboard focus, not to a given frame. The
    // frame therefore has to be placed, raised and active before the first key is sent.
    ASSERT_TRUE(OnScreen::waitUntilPlaced(frame));
    frame->Raise();
    ASSERT_TRUE(OnScreen::waitUntilActive(frame));
    wxUIActionSimulator keys;
    // Alt+F opens the File menu, and the flush lets it open before the letter that picks the item
    // is sent.
    keys.Char('f', wxMOD_ALT);
    GuiTest::flush();
    keys.Char(letter);
  }

  // Opens the Classify window over a Model Creation window that stays open. The lambda stores the
  // window it finds, so the pointer is set once the wait succeeds. EXPECT_TRUE is used because
  // ASSERT_TRUE cannot stand in a function that returns a value; on a timeout the result is null,
  // which callers must check.
  ClassifyFrame* changeRoles(ModelFrame* model) {
    pressFileMenuItem(model, 'r');
    ClassifyFrame* classify = nullptr;
    EXPECT_TRUE(
        WaitFor("the Classify window", [&classify] { return (classify = classifyWindow()) != nullptr; }));
    return classify;
  }

  // Presses Next and returns the Model Creation window found afterwards, or null if there is none.
  // By default no message box is expected; a caller that expects one, such as the list of terms
  // left out, passes it in.
  ModelFrame* pressNext(ClassifyFrame* classify, const ExpectBox& box = ModalExpect::noBox()) {
    wxTEST_DIALOG(GuiTest::clickButton(classify, CommandId::ClassifyNext), box);
    GuiTest::flush();
    return modelWindow();
  }
};

// The same fixture under a second suite name, used for the tests that start R, so that a test
// filter can run or skip them as a group.
class SessionChainRTest : public SessionChainTest {};

TEST_F(SessionChainTest, ChangeRolesComesBackToTheRolesAndKeepsEveryTermThatStillFits) {
  useData("rt.csv", measurements());
  ModelFrame* model = openModelCreation();
  ASSERT_NE(model, nullptr);
  buildModelA(model);
  buildModelB(model);
  // The formulas are kept as text because the window they come from is gone after Next.
  const std::vector<std::string> before = model->printModels();

  ClassifyFrame* classify = changeRoles(model);
  ASSERT_NE(classify, nullptr);
  EXPECT_EQ(shownRoles(classify),
            (std::vector<std::string>{"Response", "Participant", "factor", "Fixed Covariate"}));
  EXPECT_EQ(classify->chosenKind(), ResponseKind::Measurement);
  EXPECT_NE(modelWindow(), nullptr) << "the Model Creation window stays until Next";

  // Back on again unchanged: the same models, the old window gone.
  ModelFrame* again = pressNext(classify);
  ASSERT_NE(again, nullptr);
  // Next builds a new frame, it does not reuse the old one. Only the pointer value of the old
  // frame is compared here; it must not be dereferenced any more.
  EXPECT_NE(again, model);
  EXPECT_EQ(again->printModels(), before);
  EXPECT_EQ(GuiTest::findTopLevel("Classify Variables"), nullptr);
  EXPECT_EQ(statusOf(again), "The models keep every term that fits the roles");

  // cond becomes a random factor: its fixed terms leave both models, and a
  // box says so; the rest stays.
  classify = changeRoles(again);
  ASSERT_NE(classify, nullptr);
  // Role 2 on column 2 makes cond a random factor, so it can no longer serve as a fixed term.
  clickCheckBox(classify, 2, 2);
  std::string dropped;
  ModelFrame* third =
      pressNext(classify, ExpectBox::capture("Terms left out", wxOK | wxICON_INFORMATION, &dropped));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(dropped,
            "Not every term of the models fits the roles now, so these were left out:\n"
            "  model A: fixed term cond\n"
            "  model B: fixed term cond");
  // Only cond is lost. The cov term and the random terms, including the slope of cov by
  // participant in model A, use columns whose roles did not change. One term from each model makes
  // the 2 in the status line.
  EXPECT_EQ(third->printModels(),
            (std::vector<std::string>{"cov + (cov|participant)", "cov + (1|participant)"}));
  EXPECT_EQ(statusOf(third), "The models keep every term that fits the roles (2 term(s) left out)");
}

TEST_F(SessionChainTest, ClosingTheModelCreationWindowLeavesTheClassifyWindowOpen) {
  useData("rt.csv", measurements());
  ModelFrame* model = openModelCreation();
  ASSERT_NE(model, nullptr);
  buildModelA(model);
  const std::vector<std::string> before = model->printModels();
  ClassifyFrame* classify = changeRoles(model);
  ASSERT_NE(classify, nullptr);

  // The argument true forces the close, so a handler cannot veto it. The same Classify pointer
  // must still be found afterwards: it may not be destroyed along with the window it was opened
  // from.
  model->Close(true);
  GuiTest::flush();
  EXPECT_EQ(modelWindow(), nullptr);
  ASSERT_EQ(classifyWindow(), classify);
  EXPECT_TRUE(classify->IsShown());
  EXPECT_TRUE(wxTheApp->IsMainLoopRunning() || wxTheApp->GetTopWindow() != nullptr);

  // The window that showed the models is gone, so they can only come back from what was kept
  // outside it.
  ModelFrame* again = pressNext(classify);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->printModels(), before);

  // File > Exit quits the program: the Classify window opened from it goes too.
  ASSERT_NE(changeRoles(again), nullptr);
  // The menu event is sent straight to the frame. wxWidgets deletes closed frames later, when
  // pending events are handled, so the list of windows is checked only after the flush.
  wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
  again->ProcessWindowEvent(quit);
  GuiTest::flush();
  EXPECT_TRUE(GuiTest::topLevelWindows().empty());
}

TEST_F(SessionChainTest, OpenDataFileChoosesAnotherFileWithoutQuitting) {
  useData("first.csv", measurements());
  const std::string second = m_DataDir + "/second.csv";
  // Semicolons separate the columns and the comma in 512,3 is a decimal comma. Splitting at commas
  // would give other titles than the four checked below.
  TestFiles::writeFile(second, "rt;subject;word;frequency\n512,3;s1;cat;12\n");
  ModelFrame* model = openModelCreation();
  ASSERT_NE(model, nullptr);
  buildModelA(model);

  pressFileMenuItem(model, 'd');
  SelectFrame* select = nullptr;
  ASSERT_TRUE(WaitFor("the Select window", [&select] {
    return (select = dynamic_cast<SelectFrame*>(GuiTest::findTopLevel("PELVOX"))) != nullptr;
  }));
  wxTEST_DIALOG(GuiTest::clickButton(select, CommandId::SelectFile),
                ModalExpect::ExpectFileDialog(wxString::FromUTF8(second)).untilChosen());
  GuiTest::flush();
  EXPECT_EQ(modelWindow(), nullptr) << "the first file's Model Creation window is closed";
  ClassifyFrame* classify = classifyWindow();
  ASSERT_NE(classify, nullptr);
  EXPECT_EQ(LMMdata::getColumnTitleVec(), (std::vector<std::string>{"rt", "subject", "word", "frequency"}));
  ModelFrame* next = pressNext(classify);
  ASSERT_NE(next, nullptr);
  // Both formulas are empty, so nothing of model A for the first file has leaked into the second.
  // There is one fixed menu for each of the two models.
  EXPECT_EQ(next->printModels(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(next->m_FixedMenus.size(), 2u);
  EXPECT_EQ(GuiTest::findTopLevel("PELVOX"), nullptr);
}

// A choices file that cannot be opened says why, and the store and the
// windows stay as they were.
TEST_F(SessionChainTest, DamagedForeignOrOutdatedChoicesAreRefusedWithTheirReason) {
  useData("rt.csv", measurements());
  ModelFrame* model = openModelCreation();
  ASSERT_NE(model, nullptr);
  buildModelA(model);
  buildModelB(model);
  LMMdata::writeChoices();  // as a press does beside its script
  // The choices are read back under number 0, as no comparison has run yet. This text is the sound
  // starting point from which three of the four cases below are made.
  const std::string good = TestFiles::readFile(ComparisonChoices::pathFor(m_DataPath, 0));
  ASSERT_NE(good, "");
  const std::vector<std::string> models = model->printModels();

  // One refused file: a label for the failure trace, the name and text to write, and a piece of
  // the reason the message box has to contain.
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    const char* reason;
  };
  std::string otherTitles = good;
  // Renames the title cov to duration wherever it stands as a whole field, that is, between a tab
  // and a tab or line end; longer words starting with cov are left alone. The 4 characters
  // replaced are the tab and the three letters, so the closing character stays. The search goes on
  // from the same place, where the new text no longer matches.
  for (const char* end : {"\t", "\n"})
    for (std::size_t at = otherTitles.find(std::string("\tcov") + end); at != std::string::npos;
         at = otherTitles.find(std::string("\tcov") + end, at))
      otherTitles.replace(at, 4, "\tduration");
  const Case cases[] = {
      {"damaged", "rt.csv.7.Choices", good.substr(0, good.size() - 4), "The file is damaged"},
      {"foreign", "rt.csv.8.Choices", "y,participant,cond,cov\n1,p1,a,2\n", "not a comparison choices file"},
      {"other titles", "rt.csv.9.Choices", otherTitles,
       "The column titles of the data file have changed since this comparison was made. No longer in the "
       "file: \"duration\". New in the file: \"cov\"."},
      {"another data file", "rt.csv.10.Choices",
       [&] {
         std::string text = good;
         // The 16 characters are "data file", a tab and "rt.csv": 9 + 1 + 6. If the entry were not
         // found, replace would throw on the npos position and the test would fail there.
         text.replace(text.find("data file\trt.csv"), 16, "data file\tother.csv");
         return text;
       }(),
       "written for the data file \"other.csv\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = m_DataDir + "/" + c.name;
    TestFiles::writeFile(path, c.text);
    std::string told;
    // Two dialogs are expected in this order: the file dialog, answered with the case's path, then
    // the error box, whose text goes into told.
    wxTEST_DIALOG(
        {
          wxCommandEvent open(wxEVT_MENU, CommandId::OpenComparison);
          model->ProcessWindowEvent(open);
        },
        ModalExpect::ExpectFileDialog(wxString::FromUTF8(path)).untilChosen(),
        ExpectBox::capture(OpenComparison::RefusedCaption, wxOK | wxICON_ERROR, &told).from(model));
    GuiTest::flush();
    EXPECT_NE(told.find(c.reason), std::string::npos) << told;
    EXPECT_NE(told.find("Nothing was changed."), std::string::npos) << told;
    // The same pointer means that the window was not rebuilt. The store is compared as well, since
    // a file read into it before being checked would leave traces such as the title duration or
    // another covariate flag.
    EXPECT_EQ(modelWindow(), model);
    EXPECT_EQ(model->printModels(), models);
    EXPECT_EQ(LMMdata::m_InputFilePath, m_DataPath);
    EXPECT_EQ(LMMdata::getColumnTitleVec(), (std::vector<std::string>{"y", "participant", "cond", "cov"}));
    EXPECT_EQ(LMMdata::m_iContinuous, (std::vector<bool>{false, false, false, true}));
  }
}

// The advice of a Poisson comparison of overdispersed counts, followed:
// File > Change Roles..., the negative binomial kind chosen, Next, and the
// next press fits glmer.nb with both models as they were.
TEST_F(SessionChainRTest, FollowingTheOverdispersionAdviceFitsTheNegativeBinomialKind) {
  useData("counts.csv", overdispersedCounts());
  // This test stops at the Classify window first, because the kind of response has to be chosen
  // before Next builds the models.
  ClassifyFrame* classify = chooseDataFile();
  ASSERT_NE(classify, nullptr);
  tickCovariate(classify);
  ASSERT_TRUE(OnScreen::waitUntilPlaced(classify));
  chooseWithMouseAndKeys(classify->m_KindChoice, ResponseKind::Count);
  ModelFrame* model = pressNext(classify);
  ASSERT_NE(model, nullptr);
  GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, CommandId::WorkOffline, true);
  LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  tickFixedTerms(model, 0);
  tick(model, model->m_RandomMenus.at(0), {"participant", "Intercept only"});
  tick(model, model->m_FixedMenus.at(1), {"Fixed Main Effects", "cov"}, true, true);
  tick(model, model->m_RandomMenus.at(1), {"participant", "Intercept only"});
  const std::vector<std::string> formulas = model->printModels();

  // The number is that of the comparison, and it also starts the names of its output files, such
  // as 1.Comparison.txt.
  const std::string report = compareForReport(model, 1);
  EXPECT_NE(report.find("the counts are overdispersed"), std::string::npos) << report;
  const std::string notes = TestFiles::readFile(output("1.Comparison.txt"));
  EXPECT_NE(notes.find("Classify"), std::string::npos) << notes;

  classify = changeRoles(model);
  ASSERT_NE(classify, nullptr);
  EXPECT_EQ(classify->chosenKind(), ResponseKind::Count);
  ASSERT_TRUE(OnScreen::waitUntilPlaced(classify));
  chooseWithMouseAndKeys(classify->m_KindChoice, ResponseKind::NegativeBinomialCount);
  model = pressNext(classify);
  ASSERT_NE(model, nullptr);
  // A change of kind alone touches no role, so every term still fits. pressNext was also called
  // without an expected box, so no list of terms left out may appear.
  EXPECT_EQ(model->printModels(), formulas);
  EXPECT_EQ(LMMdata::getResponseKind(), ResponseKind::NegativeBinomialCount);

  compareForReport(model, 2);
  const std::string transcript = TestFiles::readFile(output("2.Rout"));
  // The transcript shows that glmer.nb was called, the summary that the fitted family is negative
  // binomial, and the result file that the run got as far as writing a result.
  EXPECT_NE(transcript.find("glmer.nb("), std::string::npos);
  EXPECT_NE(TestFiles::readFile(output("2.lmm.model_1.summary.txt")).find("Negative Binomial"),
            std::string::npos);
  EXPECT_NE(TestFiles::readFile(output("2.Result")), "");
}

// A comparison saved, the program ended, the comparison opened again from
// its choices file as `pelvox rt.csv.1.Choices` does, and pressed: the same
// result line.
TEST_F(SessionChainRTest, AComparisonOpenedAgainFromItsChoicesGivesTheSameResult) {
  useData("rt.csv", measurements());
  ModelFrame* model = openModelCreation();
  ASSERT_NE(model, nullptr);
  LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  buildModelA(model);
  buildModelB(model);
  const std::vector<std::string> formulas = model->printModels();
  compareForReport(model, 1);
  const std::string choices = output("1.Choices");
  ASSERT_TRUE(TestFiles::exists(choices));
  const std::string result = TestFiles::readFile(output("1.Result"));
  ASSERT_NE(result, "");

  // The program ends: no window, the store as at start-up.
  GuiTest::destroyAllWindows();
  GuiTest::flush();
  // The R folder is carried across the reset, because the second comparison needs it to run R.
  const std::string rFolder = LMMdata::m_RDirectory;
  TestFiles::resetDataStore();
  GuiTest::resetModelFrameStatics();
  ChildFrames::m_Select = nullptr;
  ChildFrames::m_Classify = nullptr;
  LMMdata::m_RDirectory = rFolder;
  // With the counter back at 0, the number 1 in the status line and the number 2 of the next run
  // must come from opening the file, not from memory of the first run.
  LMMdata::m_IComparison = 0;

  PelvoxApp::openStartWindows(choices);
  GuiTest::flush();
  ModelFrame* again = modelWindow();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GuiTest::findTopLevel("PELVOX"), nullptr);
  EXPECT_EQ(again->printModels(), formulas);
  EXPECT_EQ(statusOf(again), "Comparison 1 opened again: press Compare Models to run it again");
  EXPECT_EQ((std::vector<bool>{false, false, false, true}), LMMdata::m_iContinuous);
  GuiTest::chooseMenuItem(again, ModelFrame::m_fileMenu, CommandId::WorkOffline, true);

  compareForReport(again, 2);
  EXPECT_EQ(TestFiles::readFile(output("2.Result")), result);
  // Equal text shows that writing, reading and writing again loses no choice, and that the
  // comparison's own number is not part of the text.
  EXPECT_EQ(TestFiles::readFile(output("2.Choices")), TestFiles::readFile(choices));
}

// Days, ten numbers, left without a role: the Classify window's status line
// says so, ticking it as a covariate ends the hint, and left as it is, the
// Comparison says how it was fitted. A response of Y and N under the linear
// kind stops with a reason that names the two-outcomes kind.
TEST_F(SessionChainRTest, NumbersLeftAsAFactorAndTextUnderTheLinearKindAreExplained) {
  std::ostringstream csv;
  csv << "Reaction;Subject;Days;Answer\n";
  SeededUniform draw(7);
  // 8 subjects with 10 days each make 80 rows. Reaction grows by 10 a day, so day 3 lies around
  // 280. Answer is Y or N at random.
  for (int s = 1; s <= 8; ++s)
    for (int day = 0; day < 10; ++day)
      csv << std::fixed << std::setprecision(1) << 250 + 10 * day + 40 * draw.centred() << ";s" << s << ";"
          << day << ";" << (draw() < 0.5 ? "Y" : "N") << "\n";
  std::string text = csv.str();
  // Turns decimal points into decimal commas. This works on the whole text because no title or
  // label contains a point, and the semicolons keep the columns apart.
  for (char& c : text)
    if (c == '.') c = ',';
  useData("sleep.csv", text);
  ClassifyFrame* classify = chooseDataFile();
  ASSERT_NE(classify, nullptr);
  const std::string hint =
      "Days holds only numbers (10 values) and is a discrete factor: tick Fixed Covariate to fit it as a "
      "number";
  // The whole line is compared, including the 10 values, which are the days 0 to 9.
  ASSERT_TRUE(WaitFor("the hint", [&] { return statusOf(classify) == hint; })) << statusOf(classify);
  clickCheckBox(classify, 3, 2);
  EXPECT_TRUE(WaitFor("the plain status", [&] {
    return statusOf(classify) == "Please classify the variables";
  })) << statusOf(classify);
  clickCheckBox(classify, 3, 2);  // the tick taken back: a factor again
  EXPECT_TRUE(WaitFor("the hint again", [&] { return statusOf(classify) == hint; })) << statusOf(classify);

  ModelFrame* model = pressNext(classify);
  ASSERT_NE(model, nullptr);
  GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, CommandId::WorkOffline, true);
  LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  // Model A gets Days as a fixed term and model B none, so the note on its 10 levels must come
  // from model A.
  tick(model, model->m_FixedMenus.at(0), {"Fixed Main Effects", "Days"}, true, true);
  tick(model, model->m_RandomMenus.at(0), {"Subject", "Intercept only"});
  tick(model, model->m_RandomMenus.at(1), {"Subject", "Intercept only"});
  compareForReport(model, 1);
  const std::string notes = TestFiles::readFile(output("1.Comparison.txt"));
  EXPECT_NE(
      notes.find("Days was fitted as a factor of 10 levels; tick Fixed Covariate to fit it as a number"),
      std::string::npos)
      << notes;

  // Answer as the response, fitted as a measurement.
  classify = changeRoles(model);
  ASSERT_NE(classify, nullptr);
  // Group 0 holds the Response buttons and button 3 belongs to Answer, the fourth column. The
  // click lands 5 pixels inside the button's corner.
  ASSERT_TRUE(OnScreen::pointAt(classify->m_RadioGroups[0].m_Buttons[3].m_Button, wxPoint(5, 5)));
  wxUIActionSimulator().MouseClick();
  ASSERT_TRUE(
      WaitFor("Answer to become the response", [&] { return shownRoles(classify)[3] == "Response"; }));
  // A box may or may not appear here, and either is accepted, since this part checks only what
  // happens when R meets the text column.
  model = pressNext(classify, ExpectBox::any().Optional());
  ASSERT_NE(model, nullptr);
  tick(model, model->m_RandomMenus.at(0), {"Subject", "Intercept only"});
  tick(model, model->m_RandomMenus.at(1), {"Subject", "Intercept only"});
  std::string stopped;
  wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels),
                ExpectBox::capture("R stopped", wxOK | wxICON_ERROR, &stopped).from(model));
  // Answer holds Y and N while the kind was left as it was, so the fit cannot take the column as
  // numbers. The message must name both the column and the kind to choose.
  EXPECT_NE(stopped.find("Column 'Answer' must hold numbers"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("choose Two outcomes (logistic) as what the response holds"), std::string::npos)
      << stopped;
}

}  // namespace

namespace {

// The Select window opens in the middle of the screen's work area.
TEST_F(SessionChainTest, TheSelectWindowOpensCentredInTheWorkArea) {
  SelectFrame* select = PelvoxApp::openSelectWindow();
  // A window manager may place a window some time after it is shown, so its position is read only
  // once it has settled.
  ASSERT_TRUE(OnScreen::waitUntilPlaced(select));
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxRect window = select->GetScreenRect();
  EXPECT_TRUE(area.Contains(window));
  // Left and right margins are compared: in an area from 0 to 1919, a window from 560 to 1359 has
  // 560 on both sides. Moving the window by n pixels changes the difference by 2n, so this allows
  // a shift of 1 pixel, and the 40 below allows 20 vertically.
  EXPECT_LE(std::abs(window.GetLeft() - area.GetLeft() - (area.GetRight() - window.GetRight())), 2);
  EXPECT_LE(std::abs(window.GetTop() - area.GetTop() - (area.GetBottom() - window.GetBottom())), 40);
}

}  // namespace
