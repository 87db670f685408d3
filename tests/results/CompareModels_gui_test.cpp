// Compare Models end to end, as a user: the data file chosen in the Select
// window, its columns classified, both models built from the menus, then
// Compare Models with real R and lme4, every box answered and read.
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>

#include "PelvoxConfig.h"
#include "app/CommandIds.h"
#include "app/SelectFrame.h"
#include "classify/ClassifyFrame.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "results/ErrorRFrame.h"
#include "results/ResultsFrame.h"
#include "results/ResultsGuiTest.h"
#include "rrun/ReportContent.h"
#include "support/GuiTest.h"
#include "support/HeadlessBrowser.h"
#include "support/ModalExpect.h"
#include "support/SeededUniform.h"
#include "support/TestFiles.h"

using ModalExpect::ExpectBox;
using namespace EndToEnd;

namespace {

// The buttons the question about R's folder is expected to offer. The tests below answer it with
// Yes, No and Cancel in turn, so a box lacking one of them would not match.
const long kQuestion = wxYES_NO | wxCANCEL;

// 12 participants, 8 trials each, a two-level condition and a covariate; the
// covariate's effect varies by participant, so a random slope is worth having.
std::string dataSet() {
  // The seed is fixed, so repeated calls give the same data. The export tests below rely on this
  // when they rewrite the text in another layout.
  SeededUniform draw(12345);
  auto uniform = [&draw] { return draw.centred(); };
  std::ostringstream csv;
  csv << "y,participant,cond,cov\n" << std::fixed << std::setprecision(4);
  for (int p = 1; p <= 12; ++p) {
    const double intercept = 2.0 * uniform();
    const double slope = 0.5 + 1.6 * uniform();
    for (int trial = 0; trial < 8; ++trial) {
      // Odd trials are treated, which gives 4 "trt" and 4 "ctl" rows per participant.
      const bool treated = trial % 2 == 1;
      const double cov = trial + uniform();
      const double y = 3.0 + intercept + (treated ? 0.8 : 0.0) + slope * cov + uniform();
      // Participant 3 is written as p03. A stream keeps its fill character until told otherwise,
      // so it is put back to a space after the number.
      csv << y << ",p" << std::setw(2) << std::setfill('0') << p << std::setfill(' ') << std::setw(0) << ","
          << (treated ? "trt" : "ctl") << "," << cov << "\n";
    }
  }
  return csv.str();
}

// Returns what the command wrote to standard output. The text is empty if the pipe could not be
// opened, and the exit status is dropped, so a caller has to judge success from the text itself,
// as the comma counts below do, or from files the command leaves.
std::string runCommand(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// What R's own anova says for the two models: df, statistic and p value as R
// prints them, joined by commas.
std::string anovaByR(const std::string& dataPath, const std::string& dir, const std::string& slopeBar) {
  // The script goes beside the data and is overwritten by the next call. slopeBar is put straight
  // into model A's formula: "|" gives (cov|participant), with slope and intercept correlated, and
  // "||" gives (cov||participant), without the correlation.
  const std::string script = dir + "/expected.R";
  // Both fits use REML = FALSE because the likelihood-ratio test is made on maximum-likelihood
  // fits. anova puts the smaller model first, so the test's numbers stand in row 2.
  TestFiles::writeFile(script,
                       "suppressMessages(library(lme4))\n"
                       "d <- read.csv(\"" +
                           dataPath +
                           "\")\n"
                           "d$cond <- as.factor(d$cond)\n"
                           "a <- lmer(y ~ cond + cov + (cov" +
                           slopeBar +
                           "participant), data = d, REML = FALSE)\n"
                           "b <- lmer(y ~ cond + cov + (1|participant), data = d, REML = FALSE)\n"
                           "lrt <- anova(a, b)\n"
                           "cat(lrt[2, \"Df\"], lrt[2, \"Chisq\"], lrt[2, \"Pr(>Chisq)\"], sep = \",\")\n");
  // R's error output is discarded, so a script that fails shows up as a text without its two
  // commas. Callers check for those before they use the numbers.
  return runCommand("Rscript --vanilla '" + script + "' 2>/dev/null");
}

// Gives an empty text for a null frame or one with no status bar, so the caller's comparison fails
// with a message instead of the test crashing.
std::string statusText(wxFrame* frame) {
  return frame && frame->GetStatusBar() ? frame->GetStatusBar()->GetStatusText().utf8_string() : "";
}

// The question's whole text with the guessed folder filled in. Tests pass the folder that holds at
// the time of the press, which one of them replaces with an empty one.
std::string guessQuestion(const std::string& folder) {
  return "Pelvox does not know where R is installed for this user.\n"
         "Would you like Pelvox to proceed and guess that R has been installed at\n" +
         folder +
         " ? [Click YES]\n\n"
         "Otherwise, would you like to stop and show Pelvox where you have installed R ? [Click NO]\n"
         "In the Model Creation window, you can tell Pelvox where R is installed via File->Advanced->Where "
         "is R "
         "installed?\n";
}

// Starts each of its tests with the same data.csv ready to be chosen. The report check lives here
// because its text depends on the data path and on the comparison's number.
class CompareModelsTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    useData("data.csv", dataSet());
  }

  // Builds the report from the present state: the current comparison number and the warnings file
  // on disk. It is therefore right once the comparison's files have been written; called before a
  // run, it would look under the previous number.
  std::string expectedReport() const {
    std::string report =
        "\nSummaries, diagnostic figures and results saved in same folder as " + m_DataPath + "\n";
    // For comparison 1 this is the file ending in 1.Warning.txt. R may or may not warn about a
    // fit, so the extra sentence is expected just when that file exists.
    const std::string warnings = output(std::to_string(LMMdata::getIComparison()) + ".Warning.txt");
    if (TestFiles::exists(warnings))
      report += "\nNote that there may also be some warnings:details are in " + warnings;
    return report;
  }

  // Compare Models with the R location known; the "Results" box must carry
  // the report for this comparison's files.
  std::string compareSuccessfully(ModelFrame* model, unsigned expectedNumber) {
    // The press has to come first, since expectedReport() reads the number and the files that it
    // leaves.
    const std::string report = compareForReport(model, expectedNumber);
    EXPECT_EQ(expectedReport(), report);
    return report;
  }
};

// Follows one comparison through all the places where its result appears: the Results box, the
// Results window, the saved table, the summaries and the report page. The reference numbers come
// from a separate R run on the same data file.
TEST_F(CompareModelsTest, RandomSlopeAgainstRandomInterceptShowsRsOwnLikelihoodRatioTest) {
  const std::string shots = GuiTest::screenshotDir() + "/walkthrough-";
  ModelFrame* model = openModelCreation(shots);
  ASSERT_NE(nullptr, model);
  buildModelA(model);
  buildModelB(model);
  const std::vector<std::string> formulas = model->printModels();
  // An assertion that stops the test, because the next lines index both formulas.
  ASSERT_EQ(2u, formulas.size());
  EXPECT_NE(std::string::npos, formulas[0].find("(cov|participant)")) << formulas[0];
  EXPECT_NE(std::string::npos, formulas[1].find("(1|participant)")) << formulas[1];
  GuiTest::screenshot(shots + "3-model-creation.png");

  // No R location is stored yet: the guessed folder, R's home here, is accepted.
  std::string report;
  // Two boxes are expected in this order: the question, answered Yes, then the report. The report
  // is captured and compared afterwards, because the arguments here are evaluated before the
  // click, when the comparison has neither its number nor its files.
  wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels),
                ExpectBox("Proceed and guess where R is installed?",
                          guessQuestion(ModelFrame::m_GuessedRDirectory), kQuestion, wxID_YES)
                    .from(model),
                ExpectBox::capture("Results", kInformation, &report).from(model));
  GuiTest::flush();
  EXPECT_EQ(expectedReport(), report);
  // Answering Yes also stores the guessed folder as R's location.
  EXPECT_EQ(ModelFrame::m_GuessedRDirectory, LMMdata::m_RDirectory);

  auto* results = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 1"));
  ASSERT_NE(nullptr, results);
  EXPECT_EQ(model, results->GetParent());
  EXPECT_EQ("View Results", statusText(results));

  const std::string rSays = anovaByR(m_DataPath, m_DataDir, "|");
  // Three numbers joined by commas hold two commas. If the separate R run failed, the test stops
  // here and prints what R gave, rather than failing later on a puzzling text.
  ASSERT_EQ(2, std::count(rSays.begin(), rSays.end(), ',')) << rSays;
  const std::string comparison = pressForText(results, CommandId::Comparison, "Comparison");
  // R's numbers pass through the window's own formatting function, so this compares values and
  // cannot catch a wrong layout. The next line fixes the layout with a literal text.
  EXPECT_EQ(ResultsFrame::chiSquaredLine(rSays), comparison);
  // The 2 degrees of freedom are the two parameters model A has beyond model B: the variance of
  // the slope and its correlation with the intercept.
  EXPECT_EQ(0u, comparison.find("Chi-squared(2) = ")) << comparison;
  // Below the first line, lme4's whole table and the notes, as saved.
  std::string window;
  window = ResultsGuiTest::pressForWindowText(results, CommandId::Comparison, "Comparison 1");
  EXPECT_EQ(comparison + "\n" + TestFiles::readFile(output("1.Comparison.txt")), window);
  EXPECT_NE(std::string::npos,
            window.find("Model B is nested in model A, so the likelihood-ratio test applies."))
      << window;
  EXPECT_NE(std::string::npos, window.find("the corrected p value")) << window;

  const std::string summaryA = pressForText(results, CommandId::SummaryA, "Summary");
  const std::string summaryB = pressForText(results, CommandId::SummaryB, "Summary");
  EXPECT_NE(std::string::npos, summaryA.find("Linear mixed model fit by maximum likelihood")) << summaryA;
  EXPECT_NE(std::string::npos, summaryA.find("(cov | participant)")) << summaryA;
  EXPECT_NE(std::string::npos, summaryB.find("(1 | participant)")) << summaryB;
  // Would fail if both buttons showed the same model's summary.
  EXPECT_NE(summaryA, summaryB);

  GuiTest::screenshot(shots + "5-results-window.png");
  ResultsGuiTest::screenshotOfTextWindow(results, summaryA, "Model A summary, comparison 1",
                                         shots + "5-summary-window.png");
  ResultsGuiTest::screenshotOfBox(results, report, "Results", kInformation, shots + "4-results-box.png");
  ResultsGuiTest::screenshotOfTextWindow(results, window, "Comparison 1", shots + "6-comparison-window.png");

  // The report page, as a supervisor opens it: the window's headline, the
  // pictures embedded, nothing fetched from beside it.
  const std::string page = output("1.Report.html");
  // A missing browser fails the test rather than skipping it, so the page checks below cannot drop
  // out unnoticed.
  ASSERT_TRUE(HeadlessBrowser::available()) << HeadlessBrowser::kChromium << " is missing";
  const std::string dom = HeadlessBrowser::dom(page, m_DataDir);
  const ReportContent content = ReportContent::read(output("1.Report.txt"));
  ASSERT_FALSE(content.headline.empty());
  EXPECT_EQ(0u, content.headline.find("Model A fits better than model B: \xCF\x87\xC2\xB2(2) = "))
      << content.headline;
  // The headline is looked for in its HTML-escaped form, as the page's markup holds it.
  EXPECT_NE(std::string::npos, dom.find(ReportContent::escapeHtml(content.headline))) << dom;
  // Counts the pictures embedded as data in the page. A picture linked by file name would not be
  // counted, and the total would then fall short of the list in the report's text file.
  std::size_t pictures = 0;
  for (std::size_t at = dom.find("<img src=\"data:image/png;base64,"); at != std::string::npos;
       at = dom.find("<img src=\"data:image/png;base64,", at + 1))
    ++pictures;
  EXPECT_EQ(content.images().size(), pictures);
  EXPECT_GE(pictures, 5u);  // the effect of cond and both models' two diagnostic plots
  EXPECT_TRUE(HeadlessBrowser::screenshot(page, shots + "8-report.png", m_DataDir, 1000, 1600));
}

// Guards against windows that read the latest comparison instead of their own: the first window's
// texts are taken before the second run and asked for again after it.
TEST_F(CompareModelsTest, EachPressOpensItsOwnResultsWindowThatKeepsItsComparison) {
  // With the location stored beforehand, the press asks nothing about R and the Results box is the
  // one box to expect.
  LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  buildModelA(model);
  buildModelB(model);
  compareSuccessfully(model, 1);
  auto* first = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 1"));
  ASSERT_NE(nullptr, first);
  const std::string firstComparison = pressForText(first, CommandId::Comparison, "Comparison");
  const std::string firstSummary = pressForText(first, CommandId::SummaryA, "Summary");

  // Comparison 2: model A's slope made uncorrelated.
  tick(model, model->m_RandomMenus.at(0), {"participant", "Correlated slopes?"}, false);
  compareSuccessfully(model, 2);
  auto* second = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 2"));
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2u, resultsWindows().size());
  // The second opens offset from the first, both beside the Model Creation window.
  EXPECT_EQ(first->GetPosition() + wxPoint(30, 30), second->GetPosition());
  EXPECT_FALSE(model->GetScreenRect().Intersects(first->GetScreenRect()));

  const std::string secondComparison = pressForText(second, CommandId::Comparison, "Comparison");
  // Without the correlation, model A has one parameter more than model B instead of two, so the
  // reference is computed with "||" and the line must differ from the first window's.
  EXPECT_EQ(ResultsFrame::chiSquaredLine(anovaByR(m_DataPath, m_DataDir, "||")), secondComparison);
  EXPECT_NE(firstComparison, secondComparison);
  // The buttons are pressed again now that comparison 2 has written its files; the first window
  // must still show comparison 1.
  EXPECT_EQ(firstComparison, pressForText(first, CommandId::Comparison, "Comparison"));
  EXPECT_EQ(firstSummary, pressForText(first, CommandId::SummaryA, "Summary"));
}

// Covers two ways a press can stop early. A model without random effects is refused before
// anything is written, while declining the guess stops after the script is written but before R is
// run.
TEST_F(CompareModelsTest, ModelWithoutRandomEffectsIsRefusedAndDeclinedGuessStopsAfterTheScript) {
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  tickFixedTerms(model, 0);
  tickFixedTerms(model, 1);
  const ExpectBox missing("Missing random effects",
                          "At least one model does not contain any random-effects terms", kError);
  // Neither model, then only model B, lacks random effects: one box each time.
  wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels), missing.from(model));
  tick(model, model->m_RandomMenus.at(0), {"participant", "slopes", "Fixed Main Effects", "cov"});
  wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels), missing.from(model));
  // A refused press uses up no comparison number and writes no script, so the next press that gets
  // through is still number 1.
  EXPECT_EQ(0u, LMMdata::getIComparison());
  EXPECT_FALSE(TestFiles::exists(output("1.R")));

  tick(model, model->m_RandomMenus.at(1), {"participant", "Intercept only"});
  LMMdata::m_ImageResolution = 0;  // so that the press is seen to set it
  const ExpectBox question("Proceed and guess where R is installed?",
                           guessQuestion(ModelFrame::m_GuessedRDirectory), kQuestion, wxID_NO);
  wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels), question.from(model));
  GuiTest::flush();
  // The number is taken and the script written before the question is asked, so both remain after
  // the answer No.
  EXPECT_EQ(1u, LMMdata::getIComparison());
  EXPECT_TRUE(TestFiles::exists(output("1.R")));
  // The script's pictures are made for the screen the window is on.
  EXPECT_EQ(static_cast<unsigned>(model->GetDPI().y), LMMdata::m_ImageResolution);
  // Files that a run of R would have left; their absence shows that R was not started.
  for (const char* tail : {"1.Rout", "1.Result", "1.lmm.model_1.summary.txt"})
    EXPECT_FALSE(TestFiles::exists(output(tail))) << tail;

  // Asked again under the next number; Cancel is a refusal too.
  wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels),
                ExpectBox("Proceed and guess where R is installed?",
                          guessQuestion(ModelFrame::m_GuessedRDirectory), kQuestion, wxID_CANCEL)
                    .from(model));
  GuiTest::flush();
  // The number moves on although comparison 1 was never run, so 1.R is not overwritten.
  EXPECT_EQ(2u, LMMdata::getIComparison());
  EXPECT_TRUE(TestFiles::exists(output("2.R")));
  EXPECT_FALSE(TestFiles::exists(output("2.Rout")));
  EXPECT_TRUE(resultsWindows().empty());
  EXPECT_TRUE(manualRunWindows().empty());
  // Neither refusal stores a location, which is why the second press asked again.
  EXPECT_EQ("_NOT_SET_", LMMdata::m_RDirectory);
}

// Takes the manual way from start to end: the window that opens, DONE pressed too early, the line
// run by hand, DONE again, and finally CANCEL and the close box. PATH is switched back and forth
// because the test itself needs programs that Pelvox must not find.
TEST_F(CompareModelsTest, RThatCannotBeStartedOpensTheManualRunWindow) {
  // R is neither in the guessed folder nor anywhere on the search path.
  const std::string noR = TestFiles::makeTempDir();
  ModelFrame::m_GuessedRDirectory = noR;
  // The search path is now a single empty folder. This holds for the whole process, so the test's
  // own Rscript and screenshot calls fail too until the old path is put back.
  setenv("PATH", noR.c_str(), 1);
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  buildModelA(model);
  buildModelB(model);

  // Presses Compare Models and returns the last manual-run window, or null if none is open. Pass
  // true while no R location is stored, so that the question is expected and answered Yes; pass
  // false afterwards, when any box at all is a failure.
  auto pressAnsweringYes = [&](bool asked) {
    if (asked) {
      wxTEST_DIALOG(
          GuiTest::clickButton(model, CommandId::CompareModels),
          ExpectBox("Proceed and guess where R is installed?", guessQuestion(noR), kQuestion, wxID_YES)
              .from(model));
    } else {
      wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels), ModalExpect::noBox());
    }
    GuiTest::flush();
    const std::vector<ModelFrame::ErrorRFrame*> windows = manualRunWindows();
    return windows.empty() ? nullptr : windows.back();
  };

  ModelFrame::ErrorRFrame* manual = pressAnsweringYes(true);
  ASSERT_NE(nullptr, manual);
  EXPECT_TRUE(resultsWindows().empty());
  // The folder is stored although R could not be started from it, so the later presses in this
  // test ask no question.
  EXPECT_EQ(noR, LMMdata::m_RDirectory);
  LMMdata::m_RDirectory = "_NOT_SET_";  // as at the next start of the program
  // The member was just reset, so the folder can only come back from where the setting is kept
  // between runs of the program.
  EXPECT_TRUE(LMMdata::getRDirectory());
  EXPECT_EQ(noR, LMMdata::m_RDirectory);

  EXPECT_EQ("Error running R", manual->GetTitle());
  EXPECT_EQ(model, manual->GetParent());
  EXPECT_EQ("Instructions on how to run R manually", statusText(manual));
  EXPECT_EQ(wxPoint(50, 400), manual->GetPosition());
  EXPECT_EQ(wxSize(1500, 600), manual->GetSize());
  wxTextCtrl* command = nullptr;
  std::vector<std::string> labels;
  ASSERT_NE(nullptr, GuiTest::controlsPanel(manual));
  // Labels are gathered in the order of the panel's children, and the comparison below is with the
  // whole list. A further label, or the two in another order, would fail.
  for (wxWindow* child : GuiTest::controlsPanel(manual)->GetChildren()) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) command = text;
    if (auto* label = dynamic_cast<wxStaticText*>(child)) labels.push_back(label->GetLabel().utf8_string());
  }
  ASSERT_NE(nullptr, command);
  EXPECT_EQ("source(\"" + m_DataPath + ".1.R\",local = FALSE,echo = TRUE,print.eval = TRUE,verbose = FALSE)",
            command->GetValue().utf8_string());
  EXPECT_FALSE(command->IsEditable());
  EXPECT_EQ((std::vector<std::string>{ModelFrame::ErrorRFrame::instructionsText(),
                                      ModelFrame::ErrorRFrame::nextStepsText()}),
            labels);
  // Checked twice: without the ampersand for the word the user reads, and with it below for the
  // letter that reaches the button from the keyboard.
  EXPECT_EQ("DONE", wxControl::RemoveMnemonics(manual->FindWindow(CommandId::ManualRunDone)->GetLabel()));
  EXPECT_EQ("CANCEL", wxControl::RemoveMnemonics(manual->FindWindow(CommandId::ManualRunCancel)->GetLabel()));
  EXPECT_EQ("&DONE", manual->FindWindow(CommandId::ManualRunDone)->GetLabel());
  EXPECT_EQ("&CANCEL", manual->FindWindow(CommandId::ManualRunCancel)->GetLabel());
  setenv("PATH", m_OldPath.c_str(), 1);  // the picture is taken by a program on the path
  GuiTest::screenshot(GuiTest::screenshotDir() + "/walkthrough-7-manual-run.png");
  setenv("PATH", noR.c_str(), 1);

  // DONE before the line was run: a box says how to run it, the window stays.
  std::string noResultYet;
  // No script has run yet, so there is nothing to show. The box has to repeat the exact line from
  // the text field, and the window must stay open for a second try.
  wxTEST_DIALOG(GuiTest::clickButton(manual, CommandId::ManualRunDone),
                ExpectBox::capture("No result yet", kInformation, &noResultYet).from(manual));
  GuiTest::flush();
  EXPECT_NE(std::string::npos, noResultYet.find(command->GetValue().utf8_string() + "\n")) << noResultYet;
  EXPECT_EQ(1u, manualRunWindows().size());
  EXPECT_TRUE(resultsWindows().empty());

  // The line pasted into R, as the window says; then DONE: the Results box,
  // exactly one Results window, for this comparison, and the window goes.
  const std::string pasted = m_DataDir + "/pasted.R";
  TestFiles::writeFile(pasted, command->GetValue().utf8_string() + "\n");
  setenv("PATH", m_OldPath.c_str(), 1);  // R for the user and for lme4's own answer
  // R's output is thrown away here; whether the run worked shows in the files it leaves, which
  // DONE reads next.
  runCommand("Rscript '" + pasted + "' >/dev/null 2>&1");
  const std::string rSays = anovaByR(m_DataPath, m_DataDir, "|");
  // R is out of reach again before DONE is pressed, so the result has to come from the files of
  // the pasted run and not from a new start of R.
  setenv("PATH", noR.c_str(), 1);
  wxTEST_DIALOG(GuiTest::clickButton(manual, CommandId::ManualRunDone),
                ExpectBox("Results", expectedReport(), kInformation).from(manual));
  GuiTest::flush();
  EXPECT_TRUE(manualRunWindows().empty());
  ASSERT_EQ(1u, resultsWindows().size());
  EXPECT_EQ("Results 1", resultsWindows().front()->GetTitle());
  EXPECT_EQ("View Results", statusText(resultsWindows().front()));
  ASSERT_EQ(2, std::count(rSays.begin(), rSays.end(), ',')) << rSays;
  EXPECT_EQ(ResultsFrame::chiSquaredLine(rSays),
            pressForText(resultsWindows().front(), CommandId::Comparison, "Comparison"));
  // Closed so that the check at the end, that no Results window is open, speaks for CANCEL and the
  // close box alone.
  resultsWindows().front()->Close();
  GuiTest::flush();

  // CANCEL and the close box leave nothing behind.
  ModelFrame::ErrorRFrame* second = pressAnsweringYes(false);
  ASSERT_NE(nullptr, second);
  GuiTest::clickButton(second, CommandId::ManualRunCancel);
  GuiTest::flush();
  ModelFrame::ErrorRFrame* third = pressAnsweringYes(false);
  ASSERT_NE(nullptr, third);
  third->Close();
  GuiTest::flush();
  EXPECT_TRUE(manualRunWindows().empty());
  EXPECT_TRUE(resultsWindows().empty());
  // One number for each of the three presses of Compare Models. DONE, CANCEL and closing the
  // window take none.
  EXPECT_EQ(3u, LMMdata::getIComparison());
  TestFiles::removeAll(noR);
}

TEST_F(CompareModelsTest, ScriptThatCannotBeWrittenIsReportedWithItsPath) {
  // No R location is stored either: the missing script is reported at once,
  // without asking about R first.
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  buildModelA(model);
  buildModelB(model);
  // The folder goes after the models are built, because the data had to be read from it first. The
  // script then has nowhere to be written.
  TestFiles::removeAll(m_DataDir);
  wxTEST_DIALOG(GuiTest::clickButton(model, CommandId::CompareModels),
                ExpectBox("ERROR",
                          "Could not write to " + m_DataPath +
                              ".1.R\n"
                              "Perhaps, Pelvox does not have permission to write in this folder\n"
                              "For help, please see the latest TroubleshootingFAQ.pdf available at " +
                              PelvoxConfig::helpPageAddress + "\n",
                          kError)
                    .from(model));
  GuiTest::flush();
  EXPECT_TRUE(resultsWindows().empty());
  EXPECT_TRUE(manualRunWindows().empty());
  // The failed press must not bring the folder back.
  EXPECT_FALSE(TestFiles::exists(m_DataDir));
  // The number is used up even though no script could be written.
  EXPECT_EQ(1u, LMMdata::getIComparison());
  // Nothing was asked about R, so nothing was stored.
  EXPECT_EQ("_NOT_SET_", LMMdata::m_RDirectory);
}

}  // namespace

namespace {

// The data set as R's write.csv writes it (quoted texts, "" over row names
// 1, 2, ...) or pandas' to_csv (nothing over an index 0, 1, ...).
struct RowNamesExport {
  // Names both the data file and the test case, so it must be unique and keep to letters, digits
  // and underscores, as GoogleTest requires.
  std::string name;
  // Writes one field the way the exporter does. isText is true for headers, row names and the two
  // text columns.
  std::function<std::string(const std::string& field, bool isText)> quote;
  // Written as it stands at the start of the header line, without passing through quote, so it
  // must already carry any quotation marks it needs.
  std::string indexTitle;
  int firstIndex;
};

// Puts a row name before each line and quotes the other fields. In the R form the header becomes
// "","y","participant","cond","cov", and a first row 3.1,p01,ctl,0.2 becomes
// "1",3.1,"p01","ctl",0.2. Lines are split at plain commas, so the input must have no quoted
// fields or commas inside a field, which holds for dataSet().
std::string withRowNames(const std::string& csv, const RowNamesExport& how) {
  std::istringstream lines(csv);
  std::ostringstream out;
  std::string line;
  int index = how.firstIndex;
  for (bool header = true; std::getline(lines, line); header = false) {
    // The index moves on for data rows alone, since the header takes the other branch; the first
    // data row therefore gets firstIndex.
    out << (header ? how.indexTitle : how.quote(std::to_string(index++), true));
    std::istringstream fields(line);
    std::string field;
    // participant and cond hold text
    for (int column = 0; std::getline(fields, field, ','); ++column)
      out << "," << how.quote(field, header || column == 1 || column == 2);
    out << "\n";
  }
  return out.str();
}

std::vector<RowNamesExport> rowNamesExports() {
  return {
      {"write_csv", [](const std::string& f, bool text) { return text ? "\"" + f + "\"" : f; }, "\"\"", 1},
      {"to_csv", [](const std::string& f, bool) { return f; }, "", 0}};
}

}  // namespace

// Derives from the general fixture and not from CompareModelsTest, so no data.csv is prepared; the
// test writes its own file in the exporter's layout.
class CompareModelsExportTest : public EndToEndTest, public testing::WithParamInterface<RowNamesExport> {};

// A file whose first column holds row names, as R and pandas write them by
// default, runs through the windows like any other and gives lme4's own test.
TEST_P(CompareModelsExportTest, FileWithRowNamesGivesLme4sOwnTest) {
  useData(GetParam().name + ".csv", withRowNames(dataSet(), GetParam()));
  LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  EXPECT_TRUE(LMMdata::m_FirstColumnRowNames);
  // y, participant, cond and cov; the column of row names is not counted as a variable.
  EXPECT_EQ(4u, LMMdata::m_NVariables);
  buildModelA(model);
  buildModelB(model);
  // The report's text is not compared here, as this test is about the numbers.
  compareForReport(model, 1);
  auto* results = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 1"));
  ASSERT_NE(nullptr, results);
  // R reads the very same file. Its column of row names does no harm there, because the formulas
  // name the variables they use.
  const std::string rSays = anovaByR(m_DataPath, m_DataDir, "|");
  ASSERT_EQ(2, std::count(rSays.begin(), rSays.end(), ',')) << rSays;
  EXPECT_EQ(ResultsFrame::chiSquaredLine(rSays), pressForText(results, CommandId::Comparison, "Comparison"));
}

// The cases are listed by exporter, ending in write_csv and to_csv, instead of by a bare index.
INSTANTIATE_TEST_SUITE_P(Exports, CompareModelsExportTest, testing::ValuesIn(rowNamesExports()),
                         [](const testing::TestParamInfo<RowNamesExport>& info) { return info.param.name; });
