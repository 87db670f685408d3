// The Results window on result files written by the test: its layout, the
// texts of its boxes, and that it reads the files of its own comparison.
#include <wx/button.h>
#include <wx/statusbr.h>

#include <cstdlib>
#include <memory>

#include "data/LMMdata.h"
#include "results/ResultsFrame.h"
#include "results/ResultsGuiTest.h"
#include "support/GuiTest.h"
#include "support/TestFiles.h"

using ResultsGuiTest::ExpectBox;

namespace {

const long kInformation = wxOK | wxICON_INFORMATION;

class ResultsFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    m_OldAssertHandler = wxSetAssertHandler(ResultsGuiTest::failOnAssert);
    TestFiles::resetDataStore();
    m_Dir = TestFiles::makeTempDir();
    m_UserFolder = std::make_unique<ResultsGuiTest::UserFolder>(m_Dir);
    LMMdata::m_InputFilePath = m_Dir + "/data.csv";
    LMMdata::BackslashToVirgule();
    m_Frame = new ResultsFrame(1, nullptr);
    m_Frame->Show();
  }
  void TearDown() override {
    wxSetAssertHandler(m_OldAssertHandler);
    m_UserFolder.reset();
    GuiTest::destroyAllWindows();
    TestFiles::removeAll(m_Dir);
  }
  std::string file(const std::string& tail) const { return m_Dir + "/data.csv." + tail; }

  // Presses a button and expects one information box with this text.
  void pressExpecting(int id, const std::string& caption, const std::string& text) {
    wxTEST_DIALOG(GuiTest::clickButton(m_Frame, id), ExpectBox(caption, text, kInformation).from(m_Frame));
  }

  std::string m_Dir;
  std::unique_ptr<ResultsGuiTest::UserFolder> m_UserFolder;
  wxAssertHandler_t m_OldAssertHandler = nullptr;
  ResultsFrame* m_Frame = nullptr;
};

TEST_F(ResultsFrameTest, LayoutTitleAndButtonsAreFixed) {
  ResultsFrame* third = ResultsFrame::open(3, m_Frame);
  GuiTest::flush();
  EXPECT_EQ("Results 3", third->GetTitle());
  EXPECT_EQ(3u, third->getComparison());
  EXPECT_EQ(m_Frame, third->GetParent());
  EXPECT_EQ(nullptr, third->GetMenuBar());
  EXPECT_FALSE(third->GetIcon().IsOk());
  ASSERT_NE(nullptr, third->GetStatusBar());
  EXPECT_EQ(1, third->GetStatusBar()->GetFieldsCount());
  EXPECT_EQ("View Results", third->GetStatusBar()->GetStatusText());
  EXPECT_EQ(wxSize(850, 250), third->GetSize());

  struct Button {
    int id;
    const char* label;
    wxPoint position;
  };
  const Button buttons[] = {{144, "Model A Summary", {50, 50}},
                            {145, "Model B Summary", {50, 100}},
                            {146, "Fitted vs Residual", {250, 50}},
                            {147, "Normality", {450, 50}},
                            {148, "Comparison", {650, 75}}};
  for (const Button& expected : buttons) {
    auto* button = dynamic_cast<wxButton*>(third->FindWindow(expected.id));
    ASSERT_NE(nullptr, button) << expected.label;
    EXPECT_EQ(expected.label, button->GetLabel());
    EXPECT_EQ(expected.position, button->GetPosition()) << expected.label;
    EXPECT_EQ(wxSize(140, 30), button->GetSize()) << expected.label;
  }
}

TEST_F(ResultsFrameTest, ComparisonPutsTheFirstLineIntoWords) {
  struct Case {
    const char* content;
    const char* shown;
  };
  const Case cases[] = {
      {"1,4.3,0.038\n2,5,6\nanything\n", "Chi-squared(1) = 4.3, p = 0.038\n"},
      {"1,4.3,0.038", "Chi-squared(1) = 4.3, p = 0.038\n"},
      {"2,11.25,0.0036,7\n", "Chi-squared(2) = 11.25, p = 0.0036, p = 7\n"},
      {"no commas here\n", "Chi-squared(no commas here\n"},
      {"", "Chi-squared(\n"},
      {"\n1,2,3\n", "Chi-squared(\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    TestFiles::writeFile(file("1.Result"), c.content);
    pressExpecting(148, "Comparison", c.shown);
  }
}

TEST_F(ResultsFrameTest, SummariesAreShownInFullIncludingALastLineWithoutLineEnd) {
  TestFiles::writeFile(file("1.lmm.model_1.summary.txt"), "Linear mixed model A\n  REML 12.5\n\nlast line A");
  TestFiles::writeFile(file("1.lmm.model_2.summary.txt"), "Linear mixed model B\n");
  pressExpecting(144, "Summary", "Linear mixed model A\n  REML 12.5\n\nlast line A\n");
  pressExpecting(145, "Summary", "Linear mixed model B\n");
}

TEST_F(ResultsFrameTest, MissingFilesAreNamedInTheBoxes) {
  pressExpecting(144, "Summary", "ERROR: Could not open " + file("1.lmm.model_1.summary.txt") + "\n");
  pressExpecting(145, "Summary", "ERROR: Could not open " + file("1.lmm.model_2.summary.txt") + "\n");
  pressExpecting(148, "Comparison", "ERROR: Could not open results file:" + file("1.Result") + "\n");
}

TEST_F(ResultsFrameTest, ReadsTheFilesOfItsOwnComparisonAfterLaterRuns) {
  TestFiles::writeFile(file("1.Result"), "1,4.3,0.038\n");
  TestFiles::writeFile(file("3.Result"), "3,9.9,0.019\n");
  TestFiles::writeFile(file("1.lmm.model_1.summary.txt"), "first\n");
  TestFiles::writeFile(file("3.lmm.model_1.summary.txt"), "third\n");
  LMMdata::m_IComparison = 3;
  pressExpecting(148, "Comparison", "Chi-squared(1) = 4.3, p = 0.038\n");
  pressExpecting(144, "Summary", "first\n");
}

TEST_F(ResultsFrameTest, PlotWithoutAnyViewerNamesTheFile) {
  const std::string emptyDir = TestFiles::makeTempDir();
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", emptyDir.c_str(), 1);
  setenv("XDG_DATA_HOME", emptyDir.c_str(), 1);
  setenv("XDG_DATA_DIRS", emptyDir.c_str(), 1);
  const std::string plot = file("1.lmm.model_1.linearity.pdf");
  wxTEST_DIALOG(
      GuiTest::clickButton(m_Frame, 146),
      ExpectBox("Plot", "No program to show PDF files was found. The plot is saved as\n" + plot + "\n",
                kInformation));
  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_DIRS");
  TestFiles::removeAll(emptyDir);
}

}  // namespace
