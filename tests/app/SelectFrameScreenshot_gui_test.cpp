#include <gtest/gtest.h>

#include "AppGuiTest.h"
#include "support/ModalExpect.h"

namespace {

class SelectScreenshot : public AppGuiTest::SelectWindow {};

// Pictures for a person to look at: the Select window alone, then with the
// Classify window it opens.
TEST_F(SelectScreenshot, SelectWindowAndClassifyWindow) {
  m_Select->Move(0, 0);
  EXPECT_TRUE(GuiTest::screenshot(GuiTest::screenshotDir() + "/select-window.png"));

  const std::string path = writeData("rt.csv", "reaction_time;participant;item;condition;trial\n");
  wxTEST_DIALOG(pressSelectFile(), AppGuiTest::dataFileDialog(path).Describe("Open data file"));
  ASSERT_NE(classifyWindow(), nullptr);
  classifyWindow()->Move(660, 0);
  EXPECT_TRUE(GuiTest::screenshot(GuiTest::screenshotDir() + "/select-and-classify-windows.png"));
}

}  // namespace
