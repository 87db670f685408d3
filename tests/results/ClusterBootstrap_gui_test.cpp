// The bootstrap on a cluster through the real window: File > Bootstrap on
// a Cluster... writes the folder beside the data file and a box says how to
// copy, submit and come back; the folder's jobs are run there by the real R
// (tests/rrun/ClusterBootstrap_test.cpp runs them through Slurm); File >
// Open Cluster Result... opens the merged result in a Results window.
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "results/ResultsFrame.h"
#include "rrun/ComparisonHeadlines.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/SeededUniform.h"
#include "support/TestFiles.h"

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
                           "pelvox.sbatch", "submit.sh"})
    EXPECT_TRUE(TestFiles::exists(folder + "/" + file)) << file;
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

}  // namespace
