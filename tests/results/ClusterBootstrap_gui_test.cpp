// The bootstrap on a cluster through the real window: File > Bootstrap on
// a Cluster... writes the folder beside the data file and a box says how to
// copy, submit and come back; the folder's jobs are run there by the real R
// (tests/rrun/ClusterBootstrap_test.cpp runs them through Slurm); File >
// Open Cluster Result... opens the merged result in a Results window. A
// bootstrap that has long to run offers the cluster in its progress strip,
// and a real click there writes the running comparison's folder.
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <regex>
#include <sstream>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "results/ResultsFrame.h"
#include "results/RunProgress.h"
#include "rrun/ClusterFolder.h"
#include "rrun/ComparisonHeadlines.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/OnScreen.h"
#include "support/SeededUniform.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

using namespace EndToEnd;

namespace {

// 12 participants of 8 reaction times, as a ";" spreadsheet with decimal
// commas writes them.
std::string reactionTimes() {
  SeededUniform uniform(5151);
  std::ostringstream csv;
  csv << "y;participant;cond;cov\n" << std::fixed << std::setprecision(2);
  for (int p = 1; p <= 12; ++p) {
    const double participant = 60.0 * (uniform() - 0.5);
    const double slope = 8.0 * (uniform() - 0.5);
    for (int trial = 0; trial < 8; ++trial) {
      const bool treated = trial % 2 == 1;
      const double cov = (trial % 4) + uniform();
      std::ostringstream y, c;
      y << std::fixed << std::setprecision(2)
        << 500.0 + participant + (treated ? 12.0 : 0.0) + (5.0 + slope) * cov + 40.0 * (uniform() - 0.5);
      c << std::fixed << std::setprecision(2) << cov;
      std::string yText = y.str(), cText = c.str();
      yText.replace(yText.find('.'), 1, ",");
      cText.replace(cText.find('.'), 1, ",");
      csv << yText << ";p" << p << ";" << (treated ? "trt" : "ctl") << ";" << cText << "\n";
    }
  }
  return csv.str();
}

void chooseCommand(ModelFrame* model, int id) { GuiTest::chooseMenuItem(model, nullptr, id, false); }

// The folder's jobs as Slurm would run them, one after the other.
void runTheJobs(const std::string& folder, unsigned shares) {
  std::string command = "cd '" + folder + "' && Rscript fit.R";
  for (unsigned share = 1; share <= shares; ++share)
    command += " && Rscript share.R " + std::to_string(share);
  command += " && Rscript merge.R";
  const std::string transcript = folder + "/jobs.out";
  ASSERT_EQ(std::system((command + " > '" + transcript + "' 2>&1").c_str()), 0)
      << TestFiles::readFile(transcript);
}

class ClusterBootstrapGuiTest : public EndToEndTest {};

// The middle of a control on the screen.
wxPoint screenMiddle(wxWindow* control) {
  const wxSize size = control->GetSize();
  return control->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

// Points at a shown button, then clicks it once the pointer is there, as a
// person does; true once clicked.
bool pointThenClick(wxWindow* button, bool& pointed) {
  if (!button || !button->IsShownOnScreen() || !button->IsEnabled()) return false;
  wxUIActionSimulator pointer;
  if (!pointed) {
    pointer.MouseMove(screenMiddle(button));
    pointed = true;
    return false;
  }
  if (!button->GetScreenRect().Contains(wxGetMousePosition())) return false;
  pointer.MouseClick();
  return true;
}

// What the test saw and did while the long bootstrap ran, tick by tick of
// its own timer (the press runs inside the click's handling).
struct LongRun {
  std::string offeredLine;  // the strip's line when the cluster was offered
  bool offerPointed = false, offerClicked = false, folderBoxAnswered = false;
  bool cancelPointed = false, cancelClicked = false;
};

TEST_F(ClusterBootstrapGuiTest, TheFolderIsWrittenAndItsMergedResultOpensInAResultsWindow) {
  useData("rt.csv", reactionTimes());
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, CommandId::SmallSampleTest, true);
  LMMdata::setBootstrapSimulations(39);
  buildModelA(model);
  buildModelB(model);

  std::string told;
  wxTEST_DIALOG(chooseCommand(model, CommandId::ClusterBootstrap),
                ModalExpect::ExpectBox::capture("Bootstrap on a cluster", kInformation, &told).from(model));
  const std::string folder = output("1.cluster");
  EXPECT_NE(told.find(folder), std::string::npos) << told;
  EXPECT_NE(told.find("Rscript check.R"), std::string::npos) << told;
  EXPECT_NE(told.find("bash submit.sh"), std::string::npos) << told;
  EXPECT_NE(told.find("File > Open Cluster Result..."), std::string::npos) << told;
  for (const char* file : {"rt.csv", "rt.csv.1.Choices", "comparison.R", "share.R", "merge.R", "check.R",
                           "pelvox.sbatch", "submit.sh", "first-simulations.txt"})
    EXPECT_TRUE(TestFiles::exists(folder + "/" + file)) << file;
  // Never run here: Pelvox's short run measured the first simulations.
  EXPECT_NE(told.find("measured by Pelvox's short run on this computer when it wrote this folder"),
            std::string::npos)
      << told;
  ResultsGuiTest::screenshotOfBox(model, told, "Bootstrap on a cluster", kInformation,
                                  GuiTest::screenshotDir() + "/cluster-bootstrap-box.png");

  ASSERT_NO_FATAL_FAILURE(runTheJobs(folder, 2));
  // The file dialog's answer cannot be given to the toolkit's own dialog
  // from a test: the command is cancelled there, and the folder it would
  // have chosen is opened as its answer is.
  wxTEST_DIALOG(chooseCommand(model, CommandId::OpenClusterResult),
                wxExpectModal<wxFileDialog>("", wxID_CANCEL));
  EXPECT_EQ(nullptr, GuiTest::findTopLevel("Results 1"));
  wxTEST_DIALOG(model->openClusterResult(folder), ModalExpect::noBox());
  GuiTest::flush();
  auto* results = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 1"));
  ASSERT_NE(nullptr, results);
  EXPECT_EQ(TestFiles::readFile(output("1.Result")), TestFiles::readFile(folder + "/rt.csv.1.Result"));
  const std::string comparison =
      ResultsGuiTest::pressForWindowText(results, CommandId::Comparison, "Comparison 1");
  EXPECT_EQ(comparison.rfind("Chi-squared(", 0), 0u) << comparison;
  EXPECT_NE(comparison.find("(39 simulations, seed "), std::string::npos) << comparison;
  EXPECT_NE(comparison.find("refitted in 2 shares on a cluster"), std::string::npos) << comparison;
}

// 100,000 simulations on one worker take this design's two refits each for
// a quarter of an hour or more: the strip offers the cluster once the pace
// is known, and its button writes the folder of the running comparison, with
// the desktop's first simulations; the run is then cancelled.
TEST_F(ClusterBootstrapGuiTest, ALongBootstrapsStripOffersTheClusterAndItsClickWritesTheFolder) {
  useData("rt.csv", reactionTimes());
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, CommandId::SmallSampleTest, true);
  LMMdata::setBootstrapSimulations(100000);
  LMMdata::setBootstrapWorkers(1);
  buildModelA(model);
  buildModelB(model);
  wxWindow* compare = model->FindWindow(CommandId::CompareModels);
  ASSERT_NE(nullptr, compare);

  LongRun run;
  wxTimer ticks;
  ticks.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (!run.offerClicked) {
      auto* offer = model->FindWindow(CommandId::RunCluster);
      if (run.offeredLine.empty() && offer && offer->IsShownOnScreen()) {
        run.offeredLine = model->FindWindow(CommandId::RunTimeLeft)->GetLabel().utf8_string();
        GuiTest::screenshot(GuiTest::screenshotDir() + "/run-progress-offers-cluster.png");
      }
      run.offerClicked = pointThenClick(offer, run.offerPointed);
    } else if (run.folderBoxAnswered && !run.cancelClicked) {
      run.cancelClicked = pointThenClick(model->FindWindow(CommandId::RunCancel), run.cancelPointed);
    }
  });
  ticks.Start(50);
  std::string told;
  bool cancelledShown = false;
  wxTEST_DIALOG(
      {
        ASSERT_TRUE(OnScreen::pointAt(compare, wxPoint(compare->GetSize().x / 2, compare->GetSize().y / 2)));
        wxUIActionSimulator().MouseClick();
        WaitFor(
            "the box after Cancel", [&] { return cancelledShown; }, 300000);
      },
      ModalExpect::ExpectBox::capture("Bootstrap on a cluster", kInformation, &told)
          .from(model)
          .whenShown([&](wxMessageDialog*) { run.folderBoxAnswered = true; }),
      ModalExpect::ExpectBox::capture(RunProgress::kCancelledCaption, kInformation, nullptr)
          .from(model)
          .whenShown([&](wxMessageDialog*) { cancelledShown = true; }));
  ticks.Stop();
  GuiTest::flush();

  ASSERT_TRUE(run.offerClicked) << "the cluster was never offered";
  EXPECT_EQ(run.offeredLine.rfind("About ", 0), 0u) << run.offeredLine;
  EXPECT_NE(run.offeredLine.find(" left on this computer; a cluster shares the simulations out among many:"),
            std::string::npos)
      << run.offeredLine;
  const std::string folder = output("1.cluster");
  EXPECT_NE(told.find(folder), std::string::npos) << told;
  EXPECT_NE(told.find("Comparison 1 goes on running on this computer"), std::string::npos) << told;
  for (const char* file : {"rt.csv", "rt.csv.1.Choices", "comparison.R", "share.R", "merge.R",
                           "pelvox.sbatch", "submit.sh", "README.txt", "first-simulations.txt"})
    EXPECT_TRUE(TestFiles::exists(folder + "/" + file)) << file;
  // Time and memory from the desktop's own first simulations of this run.
  const std::string batch =
      std::regex_replace(TestFiles::readFile(folder + "/pelvox.sbatch"), std::regex("\n# "), " ");
  EXPECT_NE(batch.find("Time and memory from the first 3 simulations measured on this computer's run of "
                       "comparison 1:"),
            std::string::npos)
      << batch;
  EXPECT_EQ(TestFiles::readFile(folder + "/first-simulations.txt"),
            TestFiles::readFile(output("1.FirstSimulations.txt")));
  // Cancelled: no result; the folder stays for the cluster.
  EXPECT_FALSE(TestFiles::exists(output("1.Result")));
  EXPECT_EQ(nullptr, model->FindWindow(CommandId::RunCluster));
}

}  // namespace
