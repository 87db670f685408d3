// A long comparison as a user meets it, on real R and lme4: with the
// small-sample test on and a pair of models that gets the bootstrap, the
// Model Creation window shows the progress strip once R has run a moment,
// its bar counts the simulations up, and a real click on its Cancel ends R
// and its workers, says so in a box and leaves no result. The next press,
// not cancelled, runs to its end and opens its Results window as always.
// Closing the window while R runs (Alt+F4, through the window manager) asks
// first: Yes cancels the comparison and closes the window, No lets it run to
// its end.
#include <signal.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "results/RunProgress.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/OnScreen.h"
#include "support/ProcessScan.h"
#include "support/SeededUniform.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

using ModalExpect::ExpectBox;
using namespace EndToEnd;

namespace {

constexpr unsigned kManySimulations = 6000;

// 16 participants of 10 reaction times, as a ";" spreadsheet with decimal
// commas and quoted titles writes them.
std::string reactionTimes() {
  SeededUniform uniform(777);
  auto comma = [](double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << value;
    std::string s = text.str();
    s.replace(s.find('.'), 1, ",");
    return s;
  };
  std::string csv = "\"y\";\"participant\";\"cond\";\"cov\"\n";
  for (int p = 1; p <= 16; ++p) {
    const double intercept = 60.0 * (uniform() - 0.5);
    const double slope = 4.0 * (uniform() - 0.5);
    for (int trial = 0; trial < 10; ++trial) {
      const bool treated = trial % 2 == 1;
      const double cov = (trial % 5) + uniform();
      const double y =
          500.0 + intercept + (treated ? 12.0 : 0.0) + (5.0 + slope) * cov + 30.0 * (uniform() - 0.5);
      csv += comma(y) + ";p" + std::to_string(p) + ";" + (treated ? "trt" : "ctl") + ";" + comma(cov) + "\n";
    }
  }
  return csv;
}

// The middle of a control on the screen.
wxPoint screenMiddle(wxWindow* control) {
  const wxSize size = control->GetSize();
  return control->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

// What the test saw of the strip while R ran, tick by tick of its own timer
// (the press runs inside the click's handling, so the test acts on events).
struct Watch {
  std::vector<int> values;       // the bar's value, as it changed
  std::set<std::string> texts;   // the strip's lines
  std::set<pid_t> rGroups;       // process groups of this program's R children
  bool othersTookInput = false;  // Compare Models enabled while the strip showed
  bool stripCutOff = false;      // Cancel not wholly inside the window
  bool pointed = false;
  bool clicked = false;
  bool held = false;  // R's groups stopped, so that the run cannot end before the click
};

// Stops (SIGSTOP) or continues (SIGCONT) every process of R's groups.
void signalGroups(const std::set<pid_t>& groups, int signal) {
  for (const pid_t group : groups) ::killpg(group, signal);
}

class RunProgressTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    useData("rt.csv", reactionTimes());
    LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  }

  // Model A with a correlated random slope, model B with a random
  // intercept: the slope's variance and covariance get the bootstrap.
  ModelFrame* openWithBootstrapPair(unsigned simulations) {
    ModelFrame* model = openModelCreation();
    if (!model) return nullptr;
    GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, CommandId::SmallSampleTest, true);
    EXPECT_TRUE(LMMdata::m_SmallSampleTest);
    LMMdata::setBootstrapSimulations(simulations);
    buildModelA(model);
    buildModelB(model);
    return model;
  }

  // One tick: records the strip, and once its bar has moved twice holds R
  // (so that the run cannot end first), points at Cancel and then clicks
  // it, as a person does; once clicked, R goes on and takes the cancel.
  static void tick(ModelFrame* model, Watch& watch) {
    if (watch.clicked) {
      if (watch.held) signalGroups(watch.rGroups, SIGCONT);
      watch.held = false;
      return;
    }
    for (const ProcessScan::Entry& e : ProcessScan::all())
      if (e.parent == ::getpid() && e.state != 'Z') watch.rGroups.insert(e.group);
    auto* cancel = dynamic_cast<wxButton*>(model->FindWindow(CommandId::RunCancel));
    auto* bar = dynamic_cast<wxGauge*>(model->FindWindow(CommandId::RunProgressBar));
    auto* text = dynamic_cast<wxStaticText*>(model->FindWindow(CommandId::RunProgressText));
    if (!cancel || !bar || !text || !cancel->IsShownOnScreen()) return;
    watch.othersTookInput = watch.othersTookInput || model->FindWindow(CommandId::CompareModels)->IsEnabled();
    const wxRect client(model->ClientToScreen(wxPoint(0, 0)), model->GetClientSize());
    watch.stripCutOff = watch.stripCutOff || !client.Contains(cancel->GetScreenRect());
    watch.texts.insert(text->GetLabel().utf8_string());
    if (watch.values.empty() || watch.values.back() != bar->GetValue())
      watch.values.push_back(bar->GetValue());
    const auto moved = std::count_if(watch.values.begin(), watch.values.end(), [](int v) { return v > 0; });
    if (moved < 2) return;
    if (!watch.held) signalGroups(watch.rGroups, SIGSTOP);
    watch.held = true;
    wxUIActionSimulator pointer;
    if (!watch.pointed) {
      GuiTest::screenshot(GuiTest::screenshotDir() + "/run_progress.png");
      pointer.MouseMove(screenMiddle(cancel));
      watch.pointed = true;
    } else if (cancel->GetScreenRect().Contains(wxGetMousePosition())) {
      pointer.MouseClick();
      watch.clicked = true;
    }
  }
};

TEST_F(RunProgressTest, BarCountsTheBootstrapUpAndCancelEndsREveryWorkerAndLeavesNoResult) {
  ModelFrame* model = openWithBootstrapPair(kManySimulations);
  ASSERT_NE(nullptr, model);
  wxWindow* compare = model->FindWindow(CommandId::CompareModels);
  ASSERT_NE(nullptr, compare);
  const wxSize sizeBefore = model->GetClientSize();

  Watch watch;
  wxTimer ticks;
  ticks.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { tick(model, watch); });
  ticks.Start(50);
  bool boxShown = false;
  std::string box;
  wxTEST_DIALOG(
      {
        ASSERT_TRUE(OnScreen::pointAt(compare, wxPoint(compare->GetSize().x / 2, compare->GetSize().y / 2)));
        wxUIActionSimulator().MouseClick();
        WaitFor(
            "the box after Cancel", [&] { return boxShown; }, 300000);
      },
      ExpectBox::capture(RunProgress::kCancelledCaption, kInformation, &box)
          .from(model)
          .whenShown([&](wxMessageDialog*) {
            boxShown = true;
            GuiTest::screenshot(GuiTest::screenshotDir() + "/run_cancelled.png");
          }));
  ticks.Stop();
  if (watch.held) signalGroups(watch.rGroups, SIGCONT);
  GuiTest::flush();

  EXPECT_TRUE(watch.clicked) << "Cancel was never clicked";
  EXPECT_EQ(box, RunProgress::cancelledText(1));
  // The bar counted the simulations up, out of the number asked for.
  ASSERT_GE(watch.values.size(), 2u);
  EXPECT_TRUE(std::is_sorted(watch.values.begin(), watch.values.end()));
  EXPECT_LT(watch.values.back(), static_cast<int>(kManySimulations));
  for (const int value : watch.values) {
    if (value > 0) {
      EXPECT_EQ(1u, watch.texts.count(RunProgress::countText(value, kManySimulations)))
          << "no text for " << value;
    }
  }
  EXPECT_FALSE(watch.othersTookInput);
  // The window made room for the strip and got its size back after it.
  EXPECT_FALSE(watch.stripCutOff);
  EXPECT_EQ(sizeBefore, model->GetClientSize());
  // R and every worker it started have ended; the R prepared for the next
  // press is the program's only R.
  ASSERT_FALSE(watch.rGroups.empty());
  const pid_t next = model->preparedR() ? model->preparedR()->pid() : -1;
  for (const pid_t group : watch.rGroups) {
    if (group != next) {
      EXPECT_TRUE(ProcessScan::groupEnds(group)) << "R's group " << group << " lives on";
    }
  }
  // No result, and the window as before the press.
  EXPECT_FALSE(TestFiles::exists(output("1.Result")));
  EXPECT_FALSE(TestFiles::exists(output("1.Progress.txt")));
  EXPECT_EQ(nullptr, model->FindWindow(CommandId::RunCancel));
  EXPECT_TRUE(compare->IsEnabled());
  EXPECT_TRUE(resultsWindows().empty());
  EXPECT_EQ("Please create your models", model->GetStatusBar()->GetStatusText().utf8_string());

  // The next press, of few simulations, runs to its end as comparison 2.
  LMMdata::setBootstrapSimulations(39);
  const std::string report = compareForReport(model, 2);
  EXPECT_NE(report.find("(39 simulations, seed"), std::string::npos) << report;
  EXPECT_NE(nullptr, GuiTest::findTopLevel("Results 2"));
  EXPECT_EQ(1u, resultsWindows().size());
  EXPECT_TRUE(TestFiles::exists(output("2.Result")));
  EXPECT_FALSE(TestFiles::exists(output("1.Result")));
}

// Closing the window while R runs, as a user does with Alt+F4: the window
// manager's request reaches the window, which asks before it does anything.
struct CloseCase {
  const char* what;
  unsigned simulations;
  int answer;
};

class CloseDuringRunTest : public RunProgressTest, public ::testing::WithParamInterface<CloseCase> {};

bool isOpen(const wxTopLevelWindow* window) {
  const std::vector<wxTopLevelWindow*> open = GuiTest::topLevelWindows();
  return std::find(open.begin(), open.end(), window) != open.end();
}

TEST_P(CloseDuringRunTest, AsksFirstAndDoesWhatTheAnswerSays) {
  const CloseCase& c = GetParam();
  ModelFrame* model = openWithBootstrapPair(c.simulations);
  ASSERT_NE(nullptr, model);
  wxWindow* compare = model->FindWindow(CommandId::CompareModels);
  ASSERT_NE(nullptr, compare);

  // Alt+F4 once R runs, then the R processes this program starts meanwhile.
  bool closeSent = false;
  std::set<pid_t> rGroups;
  wxTimer ticks;
  ticks.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!isOpen(model)) return;
    for (const ProcessScan::Entry& e : ProcessScan::all())
      if (e.parent == ::getpid() && e.state != 'Z') rGroups.insert(e.group);
    const bool running = model->GetStatusBar()->GetStatusText().StartsWith("R is running comparison 1");
    if (running && !closeSent) {
      wxUIActionSimulator().Char(WXK_F4, wxMOD_ALT);
      closeSent = true;
    }
  });
  ticks.Start(50);
  bool asked = false;
  std::string report;
  const auto ask = ExpectBox(RunProgress::kCloseCaption, RunProgress::closeQuestion(1),
                             wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, c.answer)
                       .from(model)
                       .whenShown([&](wxMessageDialog*) {
                         asked = true;
                         GuiTest::screenshot(GuiTest::screenshotDir() + "/close_during_run.png");
                       });
  if (c.answer == wxID_YES) {
    wxTEST_DIALOG(
        {
          ASSERT_TRUE(
              OnScreen::pointAt(compare, wxPoint(compare->GetSize().x / 2, compare->GetSize().y / 2)));
          wxUIActionSimulator().MouseClick();
          WaitFor(
              "the window to close", [&] { return !isOpen(model); }, 300000);
        },
        ask);
  } else {
    wxTEST_DIALOG(
        {
          ASSERT_TRUE(
              OnScreen::pointAt(compare, wxPoint(compare->GetSize().x / 2, compare->GetSize().y / 2)));
          wxUIActionSimulator().MouseClick();
          WaitFor(
              "the Results window", [&] { return GuiTest::findTopLevel("Results 1") != nullptr; }, 300000);
        },
        ask, ExpectBox::capture("Results", kInformation, &report).from(model));
  }
  ticks.Stop();
  GuiTest::flush();

  EXPECT_TRUE(closeSent);
  EXPECT_TRUE(asked) << "the window closed without asking";
  ASSERT_FALSE(rGroups.empty());
  if (c.answer == wxID_YES) {
    // R and its workers ended, no result; the window is gone.
    EXPECT_FALSE(isOpen(model));
    for (const pid_t group : rGroups) EXPECT_TRUE(ProcessScan::groupEnds(group)) << "R's group " << group;
    EXPECT_FALSE(TestFiles::exists(output("1.Result")));
    EXPECT_FALSE(TestFiles::exists(output("1.Progress.txt")));
  } else {
    // The comparison ran to its end, with the simulations asked for.
    ASSERT_TRUE(isOpen(model));
    EXPECT_NE(report.find("(" + std::to_string(c.simulations) + " simulations, seed"), std::string::npos)
        << report;
    EXPECT_TRUE(TestFiles::exists(output("1.Result")));
    EXPECT_EQ(1u, resultsWindows().size());
    EXPECT_TRUE(compare->IsEnabled());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseDuringRunTest,
                         ::testing::Values(CloseCase{"Yes_cancels_and_closes", kManySimulations, wxID_YES},
                                           CloseCase{"No_lets_it_run_to_its_end", 600, wxID_NO}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.what; });

}  // namespace
