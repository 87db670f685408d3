// The progress strip on its own, on a real window: it stays away for the
// first moment of a run, then shows the progress file's count in its bar and
// text, pulses when there is none, and a real click on its Cancel asks once
// for the run to end. Into a sizer where the window has one.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>

#include "app/CommandIds.h"
#include "results/RunProgress.h"
#include "support/GuiTest.h"
#include "support/OnScreen.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace {

// Drives RunProgress on a plain frame without running R: the tests write the progress file
// themselves and call update() over and over, as a waiting caller would. What the strip shows is
// read back through its controls' command ids. The strip object is local to each test, so it is
// gone before TearDown destroys the frame it sits on. The last test needs no strip and checks how
// the file is read and the count is worded.
class RunProgressStripTest : public testing::Test {
 protected:
  void SetUp() override {
    m_Dir = TestFiles::makeTempDir();
    m_ProgressFile = m_Dir + "/rt.csv.3.Progress.txt";
    m_Frame = new wxFrame(nullptr, wxID_ANY, "Model Creation", wxPoint(50, 50), wxSize(700, 330));
    m_Frame->Show();
    // The click on Cancel uses screen positions, so the window must have stopped moving first.
    OnScreen::waitUntilPlaced(m_Frame);
  }
  void TearDown() override {
    GuiTest::destroyAllWindows();
    TestFiles::removeAll(m_Dir);
  }

  // Gives an empty text while there is no strip, so a polled condition is just false until it
  // appears.
  std::string text() const {
    auto* line = dynamic_cast<wxStaticText*>(m_Frame->FindWindow(CommandId::RunProgressText));
    return line ? line->GetLabel().utf8_string() : std::string();
  }
  // Null while there is no strip; the test uses it only after waiting for the strip.
  wxGauge* bar() const { return dynamic_cast<wxGauge*>(m_Frame->FindWindow(CommandId::RunProgressBar)); }

  // Calls the strip as the wait for R does, until `holds`.
  static bool updateUntil(RunProgress& progress, const std::string& what,
                          const std::function<bool()>& holds) {
    // Updates before each look, so the condition sees what that update did. False means the time
    // ran out.
    return WaitFor(what, [&] {
      progress.update();
      return holds();
    });
  }

  std::string m_Dir;
  std::string m_ProgressFile;
  // Not deleted here: the toolkit owns the frame, and TearDown destroys it with the other windows.
  wxFrame* m_Frame = nullptr;
};

TEST_F(RunProgressStripTest, CountsFromTheProgressFilePulsesWithoutOneAndCancelAsksOnce) {
  int cancels = 0;
  RunProgress progress(m_Frame, nullptr, m_ProgressFile, 3, [&] { ++cancels; });
  progress.update();
  EXPECT_EQ(nullptr, m_Frame->FindWindow(CommandId::RunCancel)) << "shown before its moment";

  ASSERT_TRUE(updateUntil(progress, "the strip", [&] { return m_Frame->FindWindow(CommandId::RunCancel); }));
  EXPECT_TRUE(
      updateUntil(progress, "the running text", [&] { return text() == "R is running comparison 3..."; }));

  TestFiles::writeFile(m_ProgressFile, "0 1000\n");
  EXPECT_TRUE(updateUntil(progress, "the bootstrap's start",
                          [&] { return text() == "Bootstrap: starting 1,000 simulations..."; }));
  EXPECT_EQ(bar()->GetValue(), 0);
  TestFiles::writeFile(m_ProgressFile, "340 1000\n");
  EXPECT_TRUE(
      updateUntil(progress, "the count", [&] { return text() == "Bootstrap: 340 of 1,000 simulations"; }));
  EXPECT_EQ(bar()->GetRange(), 1000);
  EXPECT_EQ(bar()->GetValue(), 340);
  TestFiles::writeFile(m_ProgressFile, "12345 100000\n");
  EXPECT_TRUE(updateUntil(progress, "a larger count",
                          [&] { return text() == "Bootstrap: 12,345 of 100,000 simulations"; }));
  // The bootstrap over, its file gone: the bar pulses again.
  TestFiles::removeAll(m_ProgressFile);
  EXPECT_TRUE(updateUntil(progress, "the text after the bootstrap",
                          [&] { return text() == "Bootstrap done; R is finishing comparison 3..."; }));

  // The strip lies within the window, below where its controls are.
  wxWindow* cancel = m_Frame->FindWindow(CommandId::RunCancel);
  const wxRect client(wxPoint(0, 0), m_Frame->GetClientSize());
  EXPECT_TRUE(client.Contains(cancel->GetParent()->GetRect())) << "strip outside the window";
  EXPECT_TRUE(progress.holds(cancel));
  EXPECT_FALSE(progress.holds(m_Frame));

  ASSERT_TRUE(OnScreen::pointAt(cancel, wxPoint(cancel->GetSize().x / 2, cancel->GetSize().y / 2)));
  wxUIActionSimulator().MouseClick();
  EXPECT_TRUE(WaitFor("Cancel's click", [&] { return cancels > 0; }));
  EXPECT_FALSE(cancel->IsEnabled());
  EXPECT_EQ(text(), "Cancelling: ending R and its workers...");
  wxUIActionSimulator().MouseClick();
  GuiTest::flush();
  EXPECT_EQ(cancels, 1);
}

TEST_F(RunProgressStripTest, GoesIntoTheWindowsSizerAndLeavesIt) {
  auto* panel = new wxPanel(m_Frame);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxButton(panel, wxID_ANY, "Compare Models"), 0, wxALL, 5);
  panel->SetSizer(column);
  m_Frame->SendSizeEvent();
  GuiTest::flush();
  {
    // The inner block ends the strip's life while panel and sizer live on, so its removal can be
    // checked.
    RunProgress progress(panel, column, m_ProgressFile, 1, [] {});
    ASSERT_TRUE(
        updateUntil(progress, "the strip", [&] { return m_Frame->FindWindow(CommandId::RunCancel); }));
    // The Compare Models button and the strip; after the block only the button is left.
    EXPECT_EQ(column->GetItemCount(), 2u);
    EXPECT_EQ(m_Frame->FindWindow(CommandId::RunCancel)->GetParent()->GetParent(), panel);
  }
  GuiTest::flush();
  EXPECT_EQ(column->GetItemCount(), 1u);
  EXPECT_EQ(nullptr, m_Frame->FindWindow(CommandId::RunCancel));
}

TEST_F(RunProgressStripTest, ProgressFileIsReadOnlyWhenWhole) {
  // A missing final newline and a count of zero are accepted. Refused are an empty file, a lone
  // number such as a half-written "340", a count above its total, a negative count, words and a
  // total of zero.
  const struct {
    const char* text;
    bool read;
  } cases[] = {{"340 1000\n", true},   {"0 19", true},       {"", false},          {"340", false},
               {"1001 1000\n", false}, {"-1 1000\n", false}, {"abc def\n", false}, {"5 0\n", false}};
  for (const auto& c : cases) {
    TestFiles::writeFile(m_ProgressFile, c.text);
    EXPECT_EQ(RunProgress::readCount(m_ProgressFile).has_value(), c.read) << c.text;
  }
  TestFiles::removeAll(m_ProgressFile);
  // A missing file gives the same empty result as an unreadable one.
  EXPECT_FALSE(RunProgress::readCount(m_ProgressFile));
  EXPECT_EQ(RunProgress::countText(0, 1000), "Bootstrap: 0 of 1,000 simulations");
  EXPECT_EQ(RunProgress::countText(999, 1234567), "Bootstrap: 999 of 1,234,567 simulations");
}

// The time left at the pace since the count was first seen, and the line
// beside the offered cluster.
TEST_F(RunProgressStripTest, TimeLeftIsTakenAtThePaceSinceTheFirstCount) {
  using std::chrono::seconds;
  const struct {
    unsigned firstDone;
    seconds since;
    unsigned done, total;
    std::optional<seconds> left;
  } cases[] = {
      {0, seconds(10), 100, 100000, seconds(9990)},  // 0.1 s each, 99,900 to go
      {20, seconds(6), 50, 1000, seconds(190)},      // 30 in 6 s
      {0, seconds(4), 100, 100000, std::nullopt},    // not yet kPaceOver
      {40, seconds(60), 40, 1000, std::nullopt},     // the count has not moved
      {0, seconds(10), 1000, 1000, seconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + " of " + std::to_string(c.total));
    EXPECT_EQ(RunProgress::timeLeft(c.firstDone, c.since, c.done, c.total), c.left);
  }
  const std::string tail = " left on this computer; a cluster shares the simulations out among many:";
  EXPECT_EQ(RunProgress::timeLeftText(seconds(9990)), "About 2 hours 47 minutes" + tail);
  EXPECT_EQ(RunProgress::timeLeftText(seconds(3600)), "About 1 hour" + tail);
  EXPECT_EQ(RunProgress::timeLeftText(seconds(660)), "About 11 minutes" + tail);
  EXPECT_EQ(RunProgress::timeLeftText(seconds(7230)), "About 2 hours 1 minute" + tail);
}

}  // namespace
