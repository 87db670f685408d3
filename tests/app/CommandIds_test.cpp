// The fixed identifiers of the program's controls and menu items, checked
// once: code and tests use the names, this table holds the numbers.

#include "app/CommandIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: the identifier as the code defines it beside the number it has to have.
// `what` appears only in the message of a failed check.
struct FixedId {
  const char* what;
  int id;
  int number;
};

}  // namespace

// Each name is checked against its number, not the numbers against each other, because several are
// shared. 134 is both ClassifyResponseKind and CompareModels, 130 both SelectFile and
// BootstrapSimulationsField, and 148 both Comparison and ManualRunDone. A number alone therefore
// does not tell which control is meant.
TEST(CommandIds, KeepTheirFixedNumbers) {
  // A name is covered only when it has a row here. To renumber an identifier, change its row too,
  // or this test fails.
  const std::vector<FixedId> table = {
      {"Select File", CommandId::SelectFile, 130},
      {"Classify radio buttons", CommandId::ClassifyRadioButton, 131},
      {"Classify check boxes", CommandId::ClassifyCheckBox, 132},
      {"Next", CommandId::ClassifyNext, 133},
      {"Classify response kind", CommandId::ClassifyResponseKind, 134},
      {"Classify link", CommandId::ClassifyLink, 135},
      {"Classify trials column", CommandId::ClassifyTrials, 136},
      {"Classify event", CommandId::ClassifyEvent, 137},
      {"Compare Models", CommandId::CompareModels, 134},
      {"Model A Fixed", CommandId::ModelAFixed, 135},
      {"Model A Random", CommandId::ModelARandom, 136},
      {"Model B Fixed", CommandId::ModelBFixed, 137},
      {"Model B Random", CommandId::ModelBRandom, 138},
      {"Model A formula text", CommandId::ModelAText, 139},
      {"Model B formula text", CommandId::ModelBText, 140},
      {"Work Offline", CommandId::WorkOffline, 141},
      {"Where is R installed?", CommandId::RDirectory, 142},
      {"Create folder for R packages", CommandId::CreateUserLibrary, 143},
      {"Bootstrap on a Cluster", CommandId::ClusterBootstrap, 123},
      {"Open Cluster Result", CommandId::OpenClusterResult, 124},
      {"Bootstrap simulations field", CommandId::BootstrapSimulationsField, 130},
      {"Bootstrap workers field", CommandId::BootstrapWorkersField, 131},
      {"Run progress bar", CommandId::RunProgressBar, 125},
      {"Run progress text", CommandId::RunProgressText, 126},
      {"Cancel the run", CommandId::RunCancel, 127},
      {"Bootstrap on a cluster (the run's strip)", CommandId::RunCluster, 119},
      {"Time left (the run's strip)", CommandId::RunTimeLeft, 118},
      {"Model A Summary", CommandId::SummaryA, 144},
      {"Model B Summary", CommandId::SummaryB, 145},
      {"Fitted vs Residual", CommandId::FittedVsResidualA, 146},
      {"Normality", CommandId::NormalityA, 147},
      {"Comparison", CommandId::Comparison, 148},
      {"Model B Fitted vs Residual", CommandId::FittedVsResidualB, 155},
      {"Model B Normality", CommandId::NormalityB, 156},
      {"Copy (Results)", CommandId::CopyResults, 157},
      {"Report (Results)", CommandId::ReportPage, 158},
      {"manual run DONE", CommandId::ManualRunDone, 148},
      {"manual run CANCEL", CommandId::ManualRunCancel, 149},
      {"See Minireview", CommandId::MiniReview, 150},
      {"first run-time menu item", CommandId::FirstRunTimeMenu, 151},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every number that changed,
  // each with its row's text.
  for (const FixedId& entry : table) EXPECT_EQ(entry.id, entry.number) << entry.what;
}
