// Every window as keyboard users and Windows users expect it: its controls
// on a panel (the system's colour behind them, not the frame's), Tab and
// Shift+Tab moving through them in reading order, and Alt with a label's
// underlined letter pressing its button; no two labels of a window share a
// letter. Keys are real key presses through the display.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/ChildFrames.h"
#include "app/CommandIds.h"
#include "app/PelvoxApp.h"
#include "app/SelectFrame.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "model/ModelGuiTest.h"
#include "results/ErrorRFrame.h"
#include "results/ReportView.h"
#include "results/ResultsFrame.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/OnScreen.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace {

using ModalExpect::ExpectBox;

// One of the program's windows, made as the program makes it, and the
// controls Tab visits in it, in order.
struct WindowCase {
  // Becomes the end of the test's name in the instantiation below, so it must be unique and made
  // of letters and digits.
  std::string name;
  // Called inside the test body, once SetUp has cleared the old windows. The caller does not
  // delete the frame; TearDown destroys it with the rest.
  std::function<wxFrame*()> open;
  // Called with the frame that open returned. The pointers belong to that frame, and a null among
  // them stops the Tab test before a key is sent.
  std::function<std::vector<wxWindow*>(wxFrame*)> tabOrder;
};

// FindWindow also searches nested children, so controls on the panel are found from the frame. An
// id that is not there gives null.
wxWindow* byId(wxFrame* frame, int id) { return frame->FindWindow(id); }

// Keeps the order of the ids and leaves a null in the place of a missing control, so the result is
// as long as the list asked for.
std::vector<wxWindow*> byIds(wxFrame* frame, const std::vector<int>& ids) {
  std::vector<wxWindow*> found;
  for (int id : ids) found.push_back(byId(frame, id));
  return found;
}

ModelFrame* openModelWindow() {
  // Comes before the window is made, so that it opens on variables that already have their roles.
  ModelGuiTest::classify(ModelGuiTest::twoFixedTwoRandom());
  ModelFrame* frame = ModelGuiTest::newWindow();
  frame->CreateStatusBar();
  return frame;
}

wxFrame* openClassifyWindow() {
  TestFiles::resetDataStore();
  LMMdata::m_ColumnTitleVec = {"y", "participant", "cond"};
  // The count is set by hand and must equal the number of titles above.
  LMMdata::m_NVariables = 3;
  auto* frame = new ClassifyFrame("Classify Variables", nullptr);
  frame->CreateStatusBar();
  frame->Show();
  return frame;
}

// Row by row, each row's roles left to right, then what the response holds
// and Next.
std::vector<wxWindow*> classifyTabOrder(wxFrame* window) {
  // Expects the window that openClassifyWindow made; the result of the cast is used unchecked.
  auto* frame = dynamic_cast<ClassifyFrame*>(window);
  std::vector<wxWindow*> order;
  // Three variables give 3 * 4 role controls, then the choice and Next: 14 stops in all.
  for (unsigned v = 0; v < frame->m_VariableCount; ++v) {
    order.push_back(frame->m_RadioGroups[0].m_Buttons[v].m_Button);
    order.push_back(frame->m_RadioGroups[1].m_Buttons[v].m_Button);
    // The check boxes lie in one flat list, two to a variable: variable 1 has box 2 for other
    // random and box 3 for fixed covariate.
    order.push_back(frame->m_CheckBoxes[2 * v].m_CheckBox);
    order.push_back(frame->m_CheckBoxes[2 * v + 1].m_CheckBox);
  }
  order.push_back(frame->m_KindChoice);
  order.push_back(byId(frame, CommandId::ClassifyNext));
  return order;
}

wxFrame* openManualRunWindow() {
  // The manual run window is built on a model window, so two frames are open here and the tests
  // get the second.
  ModelFrame* model = openModelWindow();
  auto* manual = new ModelFrame::ErrorRFrame(model);
  manual->CreateStatusBar(1);
  manual->Show();
  return manual;
}

std::vector<wxWindow*> manualRunTabOrder(wxFrame* frame) {
  std::vector<wxWindow*> order;
  // Takes the text fields in the order of the panel's child list, which is also the order Tab
  // follows. Fields nested deeper than the panel itself are not picked up.
  for (wxWindow* child : GuiTest::controlsPanel(frame)->GetChildren())
    if (dynamic_cast<wxTextCtrl*>(child)) order.push_back(child);
  order.push_back(byId(frame, CommandId::ManualRunDone));
  order.push_back(byId(frame, CommandId::ManualRunCancel));
  return order;
}

// The order is the expectation itself: model A's three buttons, model B's three, then the
// comparison, copying and the report page.
const std::vector<int> kResultsTabOrder = {
    CommandId::SummaryA,   CommandId::FittedVsResidualA, CommandId::NormalityA,
    CommandId::SummaryB,   CommandId::FittedVsResidualB, CommandId::NormalityB,
    CommandId::Comparison, CommandId::CopyResults,       CommandId::ReportPage};

// The buttons, then the answer below them (its text can be selected and copied).
std::vector<wxWindow*> resultsTabOrder(wxFrame* frame) {
  std::vector<wxWindow*> order = byIds(frame, kResultsTabOrder);
  // The report view is reached through the frame and not by an id. It is the tenth and last stop,
  // so Tab from it must come round to Summary A.
  order.push_back(dynamic_cast<ResultsFrame*>(frame)->reportView());
  return order;
}

std::vector<WindowCase> windowCases() {
  // The table is built while the tests are registered, before a test body runs, so it holds
  // functions to call later and makes no window itself.
  return {
      {"Select", [] { return static_cast<wxFrame*>(PelvoxApp::openSelectWindow()); },
       [](wxFrame* f) { return byIds(f, {CommandId::SelectFile}); }},
      {"Classify", openClassifyWindow, classifyTabOrder},
      {"ModelCreation", [] { return static_cast<wxFrame*>(openModelWindow()); },
       [](wxFrame* f) {
         return byIds(f, {CommandId::ModelAFixed, CommandId::ModelARandom, CommandId::ModelBFixed,
                          CommandId::ModelBRandom, CommandId::CompareModels});
       }},
      {"ResultsLinear",
       [] { return static_cast<wxFrame*>(ResultsFrame::open(1, nullptr, ResponseKind::Measurement)); },
       resultsTabOrder},
      {"ResultsTwoOutcomes",
       [] { return static_cast<wxFrame*>(ResultsFrame::open(1, nullptr, ResponseKind::TwoOutcomes)); },
       resultsTabOrder},
      {"ManualRun", openManualRunWindow, manualRunTabOrder},
  };
}

class WindowKeyboardTest : public testing::TestWithParam<WindowCase> {
 protected:
  void SetUp() override {
    // Windows go first, so that none is still alive while the statics and the data store under it
    // are reset.
    GuiTest::destroyAllWindows();
    GuiTest::resetModelFrameStatics();
    TestFiles::resetDataStore();
    ChildFrames::resetLastChild();
  }
  // Runs after a failed ASSERT too, which is why the tests can return early without destroying
  // their windows.
  void TearDown() override {
    GuiTest::destroyAllWindows();
    ChildFrames::resetLastChild();
    TestFiles::resetDataStore();
  }
};

// Goes depth first and puts a parent before its children. It appends to the list and does not
// clear it.
void collectControls(wxWindow* window, std::vector<wxWindow*>& found) {
  for (wxWindow* child : window->GetChildren()) {
    // A dialog or frame owned by the window is in its child list too, but it is a window of its
    // own with its own letters and layout.
    if (child->IsTopLevel()) continue;
    found.push_back(child);
    collectControls(child, found);
  }
}

// The letter a label is reached by with Alt, lower case, or 0.
char mnemonicOf(const wxString& label) {
  wxString text;
  // FindAccelIndex also fills text with the label without its ampersand, and the index counts in
  // that text: "Fixed &Covariate" gives 6 and so 'c'.
  const int at = wxControl::FindAccelIndex(label, &text);
  return at == wxNOT_FOUND ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
}

std::string nameOf(const wxWindow* window) {
  // FindFocus returns null when no control of the program has the focus, and the failure messages
  // pass that straight in.
  if (!window) return "(nothing)";
  const wxString label = wxControl::RemoveMnemonics(window->GetLabel());
  return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" + label.utf8_string() + "\"";
}

// Waits until the control has the keyboard. wxGTK does not see the focus
// of a choice (it is on the native combo box's own button), so a choice
// shows that it has the keyboard by taking the Down key to its next item;
// Up puts it back.
bool hasKeyboard(wxWindow* control) {
  auto* choice = dynamic_cast<wxChoice*>(control);
  if (!choice)
    return WaitFor("the focus on " + nameOf(control), [control] { return wxWindow::FindFocus() == control; });
  // Down must not be sent while the previous control still has the focus, or that control would
  // take the key. Null is accepted because that is how a focused choice can look.
  if (!WaitFor("the focus to leave the control before the choice",
               [choice] { return wxWindow::FindFocus() == choice || wxWindow::FindFocus() == nullptr; }))
    return false;
  // Needs an item after the selected one: from item 0, Down must give 1 and Up must give 0 again.
  const int before = choice->GetSelection();
  wxUIActionSimulator keys;
  keys.Char(WXK_DOWN);
  const bool moved = WaitFor("the choice to take Down", [&] { return choice->GetSelection() == before + 1; });
  // Sent even when Down was not seen to work, so that a Down handled late is undone; the failure
  // is still returned through moved.
  keys.Char(WXK_UP);
  return moved && WaitFor("the choice to take Up", [&] { return choice->GetSelection() == before; });
}

TEST_P(WindowKeyboardTest, ControlsSitOnOnePanelFillingTheWindow) {
  wxFrame* frame = GetParam().open();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(OnScreen::waitUntilPlaced(frame));

  std::vector<wxWindow*> direct;
  // The status bar is the frame's own child and lies outside the client area, so it does not count
  // as a control beside the panel.
  for (wxWindow* child : frame->GetChildren())
    if (!child->IsTopLevel() && child != frame->GetStatusBar()) direct.push_back(child);
  // Has to be an ASSERT, because front() below needs an element.
  ASSERT_EQ(direct.size(), 1u) << "the frame holds controls of its own";
  wxWindow* panel = direct.front();
  EXPECT_NE(dynamic_cast<wxPanel*>(panel), nullptr) << nameOf(panel);
  // This style is what makes a panel pass the focus on from child to child when Tab is pressed.
  EXPECT_TRUE(panel->HasFlag(wxTAB_TRAVERSAL));
  // The frame sizes its only child when it handles its size events, so the sizes are polled and
  // not compared once.
  EXPECT_TRUE(WaitFor(
      "the panel to fill the window",
      [&] { return panel->GetPosition() == wxPoint(0, 0) && panel->GetSize() == frame->GetClientSize(); }))
      << "panel " << panel->GetSize().x << "x" << panel->GetSize().y << ", client "
      << frame->GetClientSize().x << "x" << frame->GetClientSize().y;

  std::vector<wxWindow*> controls;
  collectControls(panel, controls);
  EXPECT_FALSE(controls.empty());
  const wxRect client(wxPoint(0, 0), panel->GetClientSize());
  for (wxWindow* control : controls) {
    // GetRect is relative to the control's parent, so it can be compared with the panel's area
    // only for direct children.
    if (!control->IsShown() || control->GetParent() != panel) continue;
    EXPECT_TRUE(client.Contains(control->GetRect())) << nameOf(control) << " reaches beyond the window";
  }
}

TEST_P(WindowKeyboardTest, NoTwoLabelsShareTheirAltLetterAndEveryButtonHasOne) {
  wxFrame* frame = GetParam().open();
  ASSERT_NE(frame, nullptr);
  std::map<char, std::string> letters;
  const auto take = [&letters](char letter, const std::string& what) {
    // Labels without a letter stay out of the map; otherwise the second of them would be reported
    // as a clash on letter 0.
    if (letter == 0) return;
    // emplace keeps the first holder of a letter and hands it back, so the message can name both
    // labels.
    const auto [at, added] = letters.emplace(letter, what);
    EXPECT_TRUE(added) << what << " and " << at->second << " share Alt+" << letter;
  };
  // Menu titles are opened with Alt as well, so they go into the same map as the labels. A window
  // may have no menu bar.
  if (wxMenuBar* bar = frame->GetMenuBar())
    for (std::size_t m = 0; m < bar->GetMenuCount(); ++m)
      take(mnemonicOf(bar->GetMenuLabel(m)), "menu " + bar->GetMenuLabelText(m).utf8_string());
  std::vector<wxWindow*> controls;
  collectControls(frame, controls);
  for (wxWindow* control : controls) {
    // Hidden controls cannot be reached by a letter, so they neither need one nor use one up.
    if (!control->IsShown()) continue;
    const bool labelled = dynamic_cast<wxButton*>(control) || dynamic_cast<wxStaticBox*>(control) ||
                          dynamic_cast<wxStaticText*>(control);
    if (!labelled) continue;
    const char letter = mnemonicOf(control->GetLabel());
    if (dynamic_cast<wxButton*>(control)) {
      // A letter is demanded of buttons alone; boxes and texts may go without, but must not clash
      // if they have one.
      EXPECT_NE(letter, 0) << nameOf(control) << " has no Alt letter";
    }
    take(letter, nameOf(control));
  }
}

// Tab from the first control visits every one in order and comes round to
// the first again; Shift+Tab goes back one at a time.
TEST_P(WindowKeyboardTest, TabAndShiftTabMoveInReadingOrder) {
  wxFrame* frame = GetParam().open();
  ASSERT_NE(frame, nullptr);
  const std::vector<wxWindow*> order = GetParam().tabOrder(frame);
  // Checked for the whole list first, since the loops below use the pointers without looking.
  for (wxWindow* control : order) ASSERT_NE(control, nullptr);
  ASSERT_TRUE(OnScreen::waitUntilPlaced(frame));
  // Simulated keys go to whichever window is active on the display, so the frame must be active
  // before the first one.
  frame->Raise();
  ASSERT_TRUE(OnScreen::waitUntilActive(frame));
  order.front()->SetFocus();
  ASSERT_TRUE(WaitFor("the first control to have the focus", [&] {
    return wxWindow::FindFocus() == order.front();
  })) << nameOf(wxWindow::FindFocus());

  wxUIActionSimulator keys;
  for (std::size_t step = 1; step <= order.size(); ++step) {
    // The remainder brings the last step back to index 0. With a single control, as in Select, Tab
    // must leave the focus where it is.
    wxWindow* expected = order[step % order.size()];
    keys.Char(WXK_TAB);
    EXPECT_TRUE(hasKeyboard(expected)) << "after " << step << " Tab presses the focus is on "
                                       << nameOf(wxWindow::FindFocus()) << ", not on " << nameOf(expected);
    // Stops at the first miss, because each later step counts from the place the focus should have
    // reached.
    if (HasFailure()) return;
  }
  // The focus is on the first control again, so the first Shift+Tab must wrap to the last. The
  // test comes before the decrement, so the body sees size - 1 down to 0 and the unsigned counter
  // ends cleanly.
  for (std::size_t step = order.size(); step-- > 0;) {
    keys.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(hasKeyboard(order[step]))
        << "after Shift+Tab the focus is on " << nameOf(wxWindow::FindFocus()) << ", not on "
        << nameOf(order[step]);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowKeyboardTest, testing::ValuesIn(windowCases()),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// Alt and a button's letter, as a user presses them, does what a click does.
class AltKeyTest : public WindowKeyboardTest {};

// Within one menu no two items share their letter, and every item the
// program names itself (not a column's title or a term) has one.
void expectLettersOfOwnItems(const wxMenu* menu, const std::string& path) {
  // One map for one menu: a submenu gets its own through the recursion and may use its parent's
  // letters again.
  std::map<char, std::string> letters;
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    // wxGTK shows a popup's title as its first item.
    if (item->IsSeparator() || !item->IsEnabled() || item->GetItemLabelText() == menu->GetTitle()) continue;
    const std::string text = item->GetItemLabelText().utf8_string();
    const char letter = mnemonicOf(item->GetItemLabel());
    // A plain item counts as named by the data if it can be ticked and is not one of the two fixed
    // texts. A submenu counts so unless it starts with "Fixed " or is "slopes". So a tickable
    // "cond" needs no letter, while "Intercept only" does.
    const bool dataNamed =
        !item->IsSubMenu() ? item->IsCheckable() && text != "Intercept only" && text != "Correlated slopes?"
                           : text.rfind("Fixed ", 0) != 0 && text != "slopes";
    if (!dataNamed) {
      EXPECT_NE(letter, 0) << path << " > " << text << " has no Alt letter";
    }
    // Names from the data may go without a letter, but one that has a letter must not clash
    // either.
    if (letter != 0) {
      const auto [at, added] = letters.emplace(letter, text);
      EXPECT_TRUE(added) << path << ": " << text << " and " << at->second << " share " << letter;
    }
    if (item->IsSubMenu()) expectLettersOfOwnItems(item->GetSubMenu(), path + " > " + text);
  }
}

TEST_F(AltKeyTest, EveryMenuOfTheModelCreationWindowHasLettersOfItsOwn) {
  // The fixture is borrowed for its SetUp and TearDown; as a TEST_F this has no parameter, so
  // GetParam must not be called here.
  ModelFrame* frame = openModelWindow();
  wxMenuBar* bar = frame->GetMenuBar();
  for (std::size_t m = 0; m < bar->GetMenuCount(); ++m)
    expectLettersOfOwnItems(bar->GetMenu(m), bar->GetMenuLabelText(m).utf8_string());
  // The two models' effect menus are held by the frame and are checked apart from the menu bar.
  for (std::size_t model = 0; model < 2; ++model) {
    expectLettersOfOwnItems(frame->m_FixedMenus[model], "Fixed-effects");
    expectLettersOfOwnItems(frame->m_RandomMenus[model], "Random-effects");
  }
}

TEST_F(AltKeyTest, AltCPressesCompareModels) {
  ModelFrame* frame = openModelWindow();
  ASSERT_TRUE(OnScreen::waitUntilPlaced(frame));
  frame->Raise();
  ASSERT_TRUE(OnScreen::waitUntilActive(frame));
  bool told = false;
  // The key arrives through the display, so the block waits until the box is up; without the wait
  // it could end before a dialog was shown. No terms were chosen in the new window, hence this
  // message.
  wxTEST_DIALOG(
      {
        wxUIActionSimulator().Char('c', wxMOD_ALT);
        WaitFor("the box Compare Models shows", [&told] { return told; });
      },
      ExpectBox("Missing random effects", "At least one model does not contain any random-effects terms",
                wxOK | wxICON_ERROR)
          .from(frame)
          .whenShown([&told](wxMessageDialog*) { told = true; }));
  EXPECT_TRUE(told) << "Alt+C did not press Compare Models";
  // The refused press must not count as a comparison.
  EXPECT_EQ(LMMdata::getIComparison(), 0u);
}

TEST_F(AltKeyTest, AltAndTheLetterOfAResultsButtonPressesIt) {
  const std::string dir = TestFiles::makeTempDir();
  // The folder is new and empty, so there is no plot for the button to find.
  LMMdata::m_InputFilePath = dir + "/data.csv";
  ResultsFrame* frame = ResultsFrame::open(1, nullptr, ResponseKind::Measurement);
  ASSERT_TRUE(OnScreen::waitUntilPlaced(frame));
  frame->Raise();
  ASSERT_TRUE(OnScreen::waitUntilActive(frame));
  // No plot was made, so the press says so in a box naming the file.
  const std::string plot = LMMdata::printPath(LMMdata::Normality, 1, 1);
  // Set by the hook when the box appears; this ends the wait inside the block.
  bool told = false;
  wxTEST_DIALOG(
      {
        wxUIActionSimulator().Char('n', wxMOD_ALT);
        WaitFor("the box the Normality button shows", [&told] { return told; });
      },
      ExpectBox("Plot", ResultsFrame::plotNotMadeText(plot, "", LMMdata::printPath(LMMdata::Output, -1, 1)),
                wxOK | wxICON_INFORMATION)
          .from(frame)
          .whenShown([&told](wxMessageDialog*) { told = true; }));
  EXPECT_TRUE(told) << "Alt+N did not press Normality";
  TestFiles::removeAll(dir);
}

}  // namespace
