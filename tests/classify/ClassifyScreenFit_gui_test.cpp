// The Classify window fits the screen whatever the number of columns: on a
// laptop's 1366x768 screen and on one 1000 px high (the display's size is
// set for these cases in tests/CMakeLists.txt), 4, 25, 60 and 200 columns
// open within the work area, the rows scroll inside the window, and Next,
// the Response choice, Link and Trials stay on the screen.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/ChildFrames.h"
#include "app/CommandIds.h"
#include "classify/ClassifyFrame.h"
#include "classify/ClassifyWindowTest.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "support/GuiTest.h"
#include "support/OnScreen.h"
#include "support/WaitFor.h"

namespace {

// Each value is one run of the test below. The name is a bare pointer, so the text behind it has
// to outlive the test registration and every run.
struct ScreenCase {
  const char* name;
  wxSize screen;
  unsigned columns;
};

// A wide export: the response, the participant, then items and measures.
std::vector<std::string> titlesOf(unsigned columns) {
  // The first two titles are fixed and the loop fills the rest: 4 columns give reaction_time,
  // participant, item_rating_1 and item_rating_2.
  std::vector<std::string> titles = {"reaction_time", "participant"};
  for (unsigned i = 2; i < columns; ++i) titles.push_back("item_rating_" + std::to_string(i - 1));
  return titles;
}

class ClassifyFitsTheScreenTest : public ClassifyWindowTest,
                                  public testing::WithParamInterface<ScreenCase> {};

// Both rectangles must be in screen coordinates. An inner one that touches the outer's edges still
// counts as within.
bool within(const wxRect& outer, const wxRect& inner) { return outer.Contains(inner); }

TEST_P(ClassifyFitsTheScreenTest, OpensWithinTheWorkAreaWithNextAndTheResponseLineOnScreen) {
  const ScreenCase& c = GetParam();
  // All later checks compare with this display, so a case on another size stops here instead of
  // giving a result for the wrong screen.
  ASSERT_EQ(wxDisplay(0u).GetGeometry().GetSize(), c.screen) << "the display was not made this size";
  // The frame's constructor is passed no columns, so the shared data store has to hold the titles
  // and their count before it runs.
  LMMdata::m_ColumnTitleVec = titlesOf(c.columns);
  LMMdata::m_NVariables = c.columns;
  // Nothing in the test deletes the frame; the fixture's TearDown destroys all windows.
  auto* frame = new ClassifyFrame("Classify Variables", nullptr);
  frame->CreateStatusBar();
  frame->SetStatusText("Please classify the variables");
  ChildFrames::setLastChild(frame);
  frame->Show();
  ASSERT_TRUE(OnScreen::waitUntilPlaced(frame));

  // The kind with a link and a trials column, so that all four show.
  frame->m_KindChoice->SetSelection(ResponseKind::SuccessesOfTrials);
  // SetSelection sends no wxEVT_CHOICE, so the event a user's choice would cause is sent by hand
  // for the frame to react to the kind.
  wxCommandEvent chosen(wxEVT_CHOICE, CommandId::ClassifyResponseKind);
  chosen.SetEventObject(frame->m_KindChoice);
  frame->m_KindChoice->ProcessWindowEvent(chosen);
  GuiTest::flush();

  // The client area leaves out panels and taskbars, so it can be smaller than the screen size in
  // the case.
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxRect window = frame->GetScreenRect();
  wxWindow* next = frame->FindWindow(CommandId::ClassifyNext);
  ASSERT_NE(next, nullptr);
  std::cout << c.name << ": " << c.columns << " columns on " << c.screen.x << "x" << c.screen.y << ": window "
            << window.width << "x" << window.height << " at " << window.x << "," << window.y << ", Next at "
            << next->GetScreenRect().x << "," << next->GetScreenRect().y << "\n";
  EXPECT_TRUE(within(area, window)) << "window " << window.x << "," << window.y << " " << window.width << "x"
                                    << window.height;
  // The frame's inside in screen coordinates, without title bar and borders, so that it compares
  // directly with GetScreenRect below.
  const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
  for (wxWindow* control :
       {next, static_cast<wxWindow*>(frame->m_KindChoice), static_cast<wxWindow*>(frame->m_LinkChoice),
        static_cast<wxWindow*>(frame->m_TrialsChoice)}) {
    EXPECT_TRUE(control->IsShownOnScreen());
    EXPECT_TRUE(within(area, control->GetScreenRect())) << control->GetName();
    const wxRect r = control->GetScreenRect();
    EXPECT_TRUE(within(client, r)) << control->GetName() << " " << r.x << "," << r.y << " " << r.width << "x"
                                   << r.height << " in " << client.x << "," << client.y << " " << client.width
                                   << "x" << client.height;
    // The scrolled rows must end before these controls start, or they would cover them.
    EXPECT_FALSE(frame->m_Rows->GetScreenRect().Intersects(control->GetScreenRect())) << control->GetName();
  }

  // Every row can be reached: the last one scrolls into view.
  wxCheckBox* last = frame->m_CheckBoxes.back().m_CheckBox;
  const wxRect rows = frame->m_Rows->GetScreenRect();
  const bool scrolls = frame->m_Rows->GetVirtualSize().y > frame->m_Rows->GetClientSize().y;
  // Before any scrolling, the last row is out of sight exactly when the content is taller than its
  // pane.
  EXPECT_EQ(scrolls, !within(rows, last->GetScreenRect()));
  if (c.columns <= 4) {
    EXPECT_FALSE(scrolls) << "four columns fit without scrolling";
  }
  // Cases such as 60 columns at 1000 px have no fixed expectation here; only the agreement checked
  // above holds for them.
  if (c.columns >= 25 && c.screen.y <= 768) {
    EXPECT_TRUE(scrolls);
  }
  // Scroll counts in scroll units, not pixels, so the height in pixels asks for a position at or
  // past the end and wxWidgets stops at the last one.
  frame->m_Rows->Scroll(0, frame->m_Rows->GetVirtualSize().y);
  GuiTest::flush();
  EXPECT_TRUE(within(frame->m_Rows->GetScreenRect(), last->GetScreenRect()));
  EXPECT_TRUE(within(area, next->GetScreenRect()));

  // The picture is taken for one case only, with the rows scrolled back to the top.
  if (c.columns == 60 && c.screen.y == 1000) {
    frame->m_Rows->Scroll(0, 0);
    GuiTest::flush();
    GuiTest::screenshot(GuiTest::screenshotDir() + "/classify-60-columns-1000px.png");
  }
}

std::vector<ScreenCase> screenCases() {
  std::vector<ScreenCase> cases;
  for (unsigned columns : {4u, 25u, 60u, 200u}) {
    // Built once and never changed afterwards, so the c_str() pointers stored in the cases stay
    // valid.
    static const std::vector<std::string> names = [] {
      std::vector<std::string> all;
      for (const char* screen : {"Laptop", "Short"})
        for (const char* count : {"4", "25", "60", "200"}) all.push_back(std::string(screen) + count);
      return all;
    }();
    // Laptop names fill places 0 to 3 and Short names 4 to 7: 60 columns give at = 2, so names[2]
    // is Laptop60 and names[6] is Short60.
    const std::size_t at = columns == 4 ? 0 : columns == 25 ? 1 : columns == 60 ? 2 : 3;
    cases.push_back({names[at].c_str(), wxSize(1366, 768), columns});
    cases.push_back({names[4 + at].c_str(), wxSize(1600, 1000), columns});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Screens, ClassifyFitsTheScreenTest, testing::ValuesIn(screenCases()),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

}  // namespace
