// The manual-run window on a laptop's 1366x768 screen (the display's size is
// set for this case in tests/CMakeLists.txt): no wider than the work area,
// its texts wrapped within it, DONE and CANCEL on the screen.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include <memory>
#include <string>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/ErrorRFrame.h"
#include "results/ResultsGuiTest.h"
#include "support/GuiTest.h"
#include "support/OnScreen.h"
#include "support/TestFiles.h"

namespace {

// Opens the manual-run window directly on a Model Creation window, with no press of Compare Models
// and no run of R, then compares rectangles in screen coordinates. The data store is filled by
// hand first, and the geometry is read only once the window has been placed.
TEST(ManualRunOnALaptopTest, FitsTheWorkAreaWithItsTextsAndButtonsOnScreen) {
  ASSERT_EQ(wxDisplay(0u).GetGeometry().GetSize(), wxSize(1366, 768)) << "the display was not made this size";
  TestFiles::resetDataStore();
  GuiTest::resetModelFrameStatics();
  const std::string dir = TestFiles::makeTempDir();
  {
    // The block ends this object's life before the folder it was given is removed.
    ResultsGuiTest::UserFolder user(dir);
    TestFiles::writeFile(dir + "/data.csv", "y,participant,cond\n");
    LMMdata::read(dir + "/data.csv");
    LMMdata::Classified(1, 0, {false, true, false}, {false, false, false});
    // Set by hand, since no comparison has been started here to number it.
    LMMdata::m_IComparison = 1;
    auto* model = new ModelFrame();
    model->Show();
    auto* manual = new ModelFrame::ErrorRFrame(model);
    manual->CreateStatusBar(1);
    manual->Show();
    ASSERT_TRUE(OnScreen::waitUntilPlaced(manual));
    GuiTest::screenshot(GuiTest::screenshotDir() + "/manual-run-1366.png");

    // The client area leaves out space the desktop reserves, such as panels, so it can be smaller
    // than 1366x768.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(manual->GetScreenRect()))
        << manual->GetScreenRect().width << "x" << manual->GetScreenRect().height;
    // Moved to screen coordinates to match GetScreenRect(); a text overrunning the window's inner
    // edge fails even if it is still on the screen.
    const wxRect client(manual->ClientToScreen(wxPoint(0, 0)), manual->GetClientSize());
    for (wxWindow* child : GuiTest::controlsPanel(manual)->GetChildren())
      EXPECT_TRUE(client.Contains(child->GetScreenRect())) << child->GetClassInfo()->GetClassName();
    for (int id : {CommandId::ManualRunDone, CommandId::ManualRunCancel})
      EXPECT_TRUE(area.Contains(manual->FindWindow(id)->GetScreenRect())) << id;
    GuiTest::destroyAllWindows();
  }
  TestFiles::removeAll(dir);
}

}  // namespace
