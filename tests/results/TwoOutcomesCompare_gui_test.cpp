// A comparison of accuracy (correct or error) end to end, as a user makes it:
// the kind chosen in the Classify window, both models built from the menus,
// Compare Models with real R and lme4, and the Results window read. Its
// screenshots are the README's walk-through of a two-outcomes comparison.
#include <wx/choice.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "app/CommandIds.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "results/ResultsFrame.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/SeededUniform.h"
#include "support/TestFiles.h"

using namespace EndToEnd;

namespace {

// 20 participants of 16 trials: correct more often in the treated condition
// and with a larger covariate, participants differing in their accuracy.
std::string accuracyData() {
  // One draw per participant, then one for cov and one for the outcome of each trial; another
  // order of calls gives other data.
  SeededUniform uniform(2718);
  std::ostringstream csv;
  csv << "y,participant,cond,cov\n" << std::fixed << std::setprecision(3);
  for (int p = 1; p <= 20; ++p) {
    const double participant = 3.0 * (uniform() - 0.5);
    for (int trial = 0; trial < 16; ++trial) {
      const bool treated = trial % 2 == 1;
      // The division is by 4.0 because whole numbers would leave only 0 and 1. The steps run from
      // 0 to 1.75, and the small random part keeps repeated steps from being equal.
      const double cov = (trial % 8) / 4.0 + 0.1 * uniform();
      // eta is the log odds of a correct answer. For a participant effect of 0 and a cov of 1, a
      // treated trial has 0.2 + 0.9 + 0.5 = 1.6, a probability of about 0.83; a control trial has
      // 0.7, about 0.67.
      const double eta = 0.2 + participant + (treated ? 0.9 : 0.0) + 0.5 * cov;
      const bool correct = uniform() < 1.0 / (1.0 + std::exp(-eta));
      csv << (correct ? "correct" : "error") << ",p" << p << "," << (treated ? "trt" : "ctl") << "," << cov
          << "\n";
    }
  }
  return csv.str();
}

// Fits the two models in a separate R, without the program's own script, and returns the degrees
// of freedom, chi-squared and p-value joined by commas. The formulas must stay those the test
// ticks in the menus, and nAGQ matters too, since it changes the likelihoods that are compared.
// anova() puts the smaller model first, so the test is in row 2. The outcome becomes 1 for
// "correct", so both models give the probability of that word.
std::string glmerByHand(const std::string& dataPath, const std::string& dir) {
  const std::string script = dir + "/by-hand.R";
  TestFiles::writeFile(script,
                       "suppressMessages(library(lme4))\n"
                       "d <- read.csv(\"" +
                           dataPath +
                           "\")\n"
                           "d$y <- as.numeric(d$y == \"correct\")\n"
                           "a <- glmer(y ~ cond + cov + (1|participant), d, family = binomial, nAGQ = 10)\n"
                           "b <- glmer(y ~ cov + (1|participant), d, family = binomial, nAGQ = 10)\n"
                           "t <- anova(a, b)\n"
                           "cat(t[2, \"Df\"], t[2, \"Chisq\"], t[2, \"Pr(>Chisq)\"], sep = \",\")\n");
  std::string output;
  // R's messages are dropped, and a pipe that cannot be opened leaves the output empty; the caller
  // notices either failure by counting the commas.
  if (FILE* pipe = popen(("Rscript --vanilla '" + script + "' 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    // fread() does not end the buffer with a zero, so exactly the n bytes read are appended.
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

class TwoOutcomesCompareTest : public EndToEndTest {};

TEST_F(TwoOutcomesCompareTest, AccuracyIsALogisticModelFromTheClassifyWindowToTheResults) {
  const std::string shots = GuiTest::screenshotDir() + "/walkthrough-logistic-";
  useData("accuracy.csv", accuracyData());
  LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  ClassifyFrame* classify = chooseDataFile();
  ASSERT_NE(nullptr, classify);
  tickCovariate(classify);
  ASSERT_NE(nullptr, classify->m_KindChoice);
  // SetSelection() changes the choice without sending an event, so the event a user's pick would
  // send is built and processed by hand below.
  classify->m_KindChoice->SetSelection(classify->m_KindChoice->FindString("Two outcomes (logistic)"));
  wxCommandEvent chosen(wxEVT_CHOICE, CommandId::ClassifyResponseKind);
  chosen.SetEventObject(classify->m_KindChoice);
  chosen.SetInt(classify->m_KindChoice->GetSelection());
  classify->ProcessWindowEvent(chosen);
  // A label that FindString() did not find would leave the wrong kind chosen, and everything after
  // this would test another sort of model.
  ASSERT_EQ(ResponseKind::TwoOutcomes, classify->chosenKind());
  settleAnimations();
  GuiTest::screenshot(shots + "2-classify.png");
  wxTEST_DIALOG(GuiTest::clickButton(classify, CommandId::ClassifyNext), ModalExpect::noBox());
  GuiTest::flush();
  // Before the click only the window's own choice was checked; this checks that Next has passed it
  // on to the stored settings.
  EXPECT_EQ(ResponseKind::TwoOutcomes, LMMdata::getResponseKind());

  auto* model = dynamic_cast<ModelFrame*>(GuiTest::findTopLevel("Model Creation"));
  ASSERT_NE(nullptr, model);
  GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, CommandId::WorkOffline, true);
  tickFixedTerms(model, 0);
  // Model B leaves cond out, as the second glmer() formula in glmerByHand() does, so the
  // comparison tests cond alone.
  tick(model, model->m_FixedMenus.at(1), {"Fixed Main Effects", "cov"}, true, true);
  tick(model, model->m_RandomMenus.at(0), {"participant", "Intercept only"});
  tick(model, model->m_RandomMenus.at(1), {"participant", "Intercept only"});
  GuiTest::screenshot(shots + "3-model-creation.png");

  const std::string report = compareForReport(model, 1);
  EXPECT_FALSE(TestFiles::exists(output("1.Warning.txt"))) << TestFiles::readFile(output("1.Warning.txt"));
  auto* results = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 1"));
  ASSERT_NE(nullptr, results);
  EXPECT_EQ("View Results: Two outcomes (logistic), fitted with lme4's glmer",
            results->GetStatusBar()->GetStatusText().utf8_string());

  // R reads the same data file as the program, so a difference in the numbers can come only from
  // the fitting or the reporting.
  const std::string byHand = glmerByHand(m_DataPath, m_DataDir);
  // Three values have two commas. A failed run of R stops here with its output shown, before its
  // text is taken for a result.
  ASSERT_EQ(2, std::count(byHand.begin(), byHand.end(), ',')) << byHand;
  // The reference goes through chiSquaredLine() too, so both sides are rounded and worded alike
  // and can be compared as text.
  EXPECT_EQ(ResultsFrame::chiSquaredLine(byHand), pressForText(results, CommandId::Comparison, "Comparison"));
  std::string window;
  window = ResultsGuiTest::pressForWindowText(results, CommandId::Comparison, "Comparison 1");
  EXPECT_NE(std::string::npos, window.find("the models give the probability of \"correct\"")) << window;
  const std::string summary = pressForText(results, CommandId::SummaryA, "Summary");
  EXPECT_NE(std::string::npos, summary.find("Generalized linear mixed model fit by maximum likelihood"))
      << summary;
  EXPECT_NE(std::string::npos, summary.find("Family: binomial  ( logit )")) << summary;
  // The size only rules out a missing or nearly empty figure; what the plots show is not checked.
  for (const char* plot : {"1.lmm.model_1.linearity.pdf", "1.lmm.model_1.normality.pdf"})
    EXPECT_GT(TestFiles::readFile(output(plot)).size(), 1000u) << plot;

  // The numbers in the file names give the order of the walk-through, not the order in which the
  // pictures are taken; the box and the Comparison window are pictured from the texts read above.
  GuiTest::screenshot(shots + "5-results-window.png");
  ResultsGuiTest::screenshotOfBox(results, report, "Results", kInformation, shots + "4-results-box.png");
  ResultsGuiTest::screenshotOfTextWindow(results, window, "Comparison 1", shots + "6-comparison-window.png");

  // A second press of the same models, through the R kept meanwhile, takes
  // both fits of the first and gives comparison 2 with the same numbers; its
  // Comparison says which fits it took.
  compareForReport(model, 2);
  // The files are compared as whole text, so the numbers must agree to the last digit written.
  EXPECT_EQ(TestFiles::readFile(output("1.Result")), TestFiles::readFile(output("2.Result")));
  // The second Comparison must be the first one followed by exactly these two notes, model A's
  // before model B's, so a change to their wording or blank lines has to be made here too.
  EXPECT_EQ(TestFiles::readFile(output("1.Comparison.txt")) +
                "\nModel A: the fit made in comparison 1 was used; data, formula and options are the same.\n"
                "\nModel B: the fit made in comparison 1 was used; data, formula and options are the same.\n",
            TestFiles::readFile(output("2.Comparison.txt")));
  ASSERT_NE(nullptr, GuiTest::findTopLevel("Results 2"));
}

}  // namespace
