// The Results window's plot buttons fit the kind of response its comparison
// fitted: their texts, their room, the files a click opens, and that each
// window keeps its own comparison's kind.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/mimetype.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "model/ModelFrame.h"
#include "model/ModelGuiTest.h"
#include "results/ErrorRFrame.h"
#include "results/ResultsFrame.h"
#include "results/ResultsGuiTest.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace {

using ModalExpect::ExpectBox;

// Opens Results windows for different kinds of response and checks their plot buttons. The fixture
// loads a small data.csv from a temporary folder into LMMdata's store, and the tests build on
// that. The parameterised test opens a window straight from a kind, measures its buttons, then
// clicks each plot button with no PDF viewer to be found, so that a box gives away the file path.
// The other test goes through ModelFrame and ErrorRFrame and changes the stored kind between
// windows. The order of kPlotButtons is shared: the expected texts and the file names are matched
// to it by index.
const int kPlotButtons[] = {CommandId::FittedVsResidualA, CommandId::NormalityA, CommandId::FittedVsResidualB,
                            CommandId::NormalityB};

// The texts come back in the order of kPlotButtons, without the mnemonic marks. The frame must
// hold all four buttons, as each one found is used at once.
std::vector<std::string> plotButtonTexts(wxWindow* frame) {
  std::vector<std::string> texts;
  for (int id : kPlotButtons)
    texts.push_back(wxControl::RemoveMnemonics(frame->FindWindow(id)->GetLabel()).utf8_string());
  return texts;
}

// For as long as it lives, the environment offers no program to show PDF
// files, so a press of a plot button names the file it would show.
class NoPdfViewer {
 public:
  explicit NoPdfViewer(const std::string& emptyFolder) {
    for (const char* name : {"PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      const char* value = std::getenv(name);
      // An unset variable is kept as nullopt, distinct from one set to an empty text, so that the
      // destructor can unset it again. The value is copied before setenv, which may invalidate the
      // pointer getenv returned.
      m_Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      setenv(name, emptyFolder.c_str(), 1);
    }
    reread();
  }
  // The variables go back first and the table is read after them; the other way round, later tests
  // would still find no viewer.
  ~NoPdfViewer() {
    for (const auto& [name, value] : m_Saved)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    reread();
  }
  NoPdfViewer(const NoPdfViewer&) = delete;
  NoPdfViewer& operator=(const NoPdfViewer&) = delete;

 private:
  // The manager keeps what it has loaded, so changing the environment alone would not hide a
  // viewer it already knows. Clearing first keeps old entries from staying beside the new ones.
  static void reread() {
    wxTheMimeTypesManager->ClearData();
    wxTheMimeTypesManager->Initialize();
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

class ResultsKindsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Installed before the rest of the set-up, so that a toolkit assertion there already counts as
    // a test failure.
    m_OldAssertHandler = wxSetAssertHandler(ResultsGuiTest::failOnAssert);
    TestFiles::resetDataStore();
    GuiTest::resetModelFrameStatics();
    m_Dir = TestFiles::makeTempDir();
    m_UserFolder = std::make_unique<ResultsGuiTest::UserFolder>(m_Dir);
    TestFiles::writeFile(m_Dir + "/data.csv", "correct;subject;cond;trials\n3;s1;a;4\n");
    LMMdata::read(m_Dir + "/data.csv");
    // Each list has one flag for each of the four columns; the only one set is at index 1,
    // subject. If this fails, the test body is skipped but TearDown still runs.
    ASSERT_TRUE(LMMdata::Classified(1, 0, {false, true, false, false}, {false, false, false, false}));
  }
  // The environment is restored and the windows are destroyed before the folder goes, so no window
  // outlives the files it was opened on.
  void TearDown() override {
    wxSetAssertHandler(m_OldAssertHandler);
    m_UserFolder.reset();
    GuiTest::destroyAllWindows();
    TestFiles::removeAll(m_Dir);
  }

  std::string m_Dir;
  std::unique_ptr<ResultsGuiTest::UserFolder> m_UserFolder;
  wxAssertHandler_t m_OldAssertHandler = nullptr;
};

// The name becomes part of both the test's name and the screenshot's file name, so it must be
// unique and hold only characters that suit both.
struct PlotCase {
  const char* name;
  ResponseKind::Kind kind;
  std::vector<std::string> texts;  // model A's two plots, then model B's
};

class ResultsPlotButtonsTest : public ResultsKindsTest, public testing::WithParamInterface<PlotCase> {};

// Each button is wide enough for its text and clear of the others, and a
// real click on it names the file it shows, the same file for every kind.
TEST_P(ResultsPlotButtonsTest, SayWhatTheyShowAndOpenTheModelsPlotFiles) {
  const PlotCase& c = GetParam();
  // Comparison number 2 is what the plot file names below begin with.
  ResultsFrame* frame = ResultsFrame::open(2, nullptr, c.kind);
  ModelGuiTest::waitUntilPlaced(frame);
  EXPECT_EQ(frame->getKind(), c.kind);
  EXPECT_EQ(plotButtonTexts(frame), c.texts);

  // Measurement is left out of this comparison with the toolkit's best size; its buttons are held
  // only to the text width check below.
  if (c.kind != ResponseKind::Measurement) {
    for (int id : kPlotButtons)
      EXPECT_GE(frame->FindWindow(id)->GetSize().x, frame->FindWindow(id)->GetBestSize().x);
  }
  // Holds the buttons already looked at, so each is compared with those before it: seven buttons
  // give 0+1+...+6 = 21 pairs.
  std::vector<wxRect> taken;
  const wxRect client(wxPoint(0, 0), frame->GetClientSize());
  for (int id :
       {CommandId::SummaryA, CommandId::SummaryB, CommandId::FittedVsResidualA, CommandId::NormalityA,
        CommandId::FittedVsResidualB, CommandId::NormalityB, CommandId::Comparison}) {
    auto* button = dynamic_cast<wxButton*>(frame->FindWindow(id));
    ASSERT_NE(button, nullptr) << id;
    SCOPED_TRACE(button->GetLabelText().utf8_string());
    // Asks for 16 pixels beyond the bare text, so a text 100 pixels wide needs a button of at
    // least 116.
    EXPECT_GE(button->GetSize().x, button->GetTextExtent(button->GetLabelText()).x + 16);
    // GetRect is relative to the button's parent, so this comparison relies on that parent
    // starting at the client area's origin.
    EXPECT_TRUE(client.Contains(button->GetRect()));
    for (const wxRect& other : taken) EXPECT_FALSE(other.Intersects(button->GetRect()));
    taken.push_back(button->GetRect());
  }

  EXPECT_TRUE(GuiTest::screenshot(GuiTest::screenshotDir() + "/results_" + c.name + ".png"));

  const std::string empty = m_Dir + "/no-programs";
  std::filesystem::create_directories(empty);
  // Stays in force to the end of the test, over all four clicks. Its folder lies inside m_Dir and
  // is removed with it.
  NoPdfViewer noViewer(empty);
  // In the order of kPlotButtons, with model_1 for A and model_2 for B: index 2,
  // FittedVsResidualB, goes with the linearity file of model_2.
  const char* const files[] = {"2.lmm.model_1.linearity.pdf", "2.lmm.model_1.normality.pdf",
                               "2.lmm.model_2.linearity.pdf", "2.lmm.model_2.normality.pdf"};
  for (std::size_t i = 0; i < std::size(kPlotButtons); ++i) {
    wxWindow* button = frame->FindWindow(kPlotButtons[i]);
    SCOPED_TRACE(button->GetLabel().utf8_string());
    TestFiles::writeFile(m_Dir + "/data.csv." + files[i], "%PDF-1.4\n");  // as R made it
    bool told = false;
    // The simulated click is only queued; it is handled when WaitFor runs events. The wait must
    // therefore be inside the macro, while the expectation that answers the box is in place. The
    // box sets told as it appears, which ends the wait once the box is answered.
    wxTEST_DIALOG(
        {
          wxUIActionSimulator mouse;
          mouse.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
          GuiTest::flush();
          mouse.MouseClick();
          WaitFor("the box naming the plot", [&told] { return told; });
        },
        ExpectBox("Plot", ResultsFrame::noViewerText(m_Dir + "/data.csv." + files[i]),
                  wxOK | wxICON_INFORMATION)
            .from(frame)
            .whenShown([&told](wxMessageDialog*) { told = true; }));
    EXPECT_TRUE(told);
  }
}

// The three kinds from SuccessesOfTrials on share their texts, and only Measurement speaks of
// normality. The last argument names each test after its case instead of its index.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ResultsPlotButtonsTest,
    testing::Values(PlotCase{"Measurement",
                             ResponseKind::Measurement,
                             {"Fitted vs Residual", "Normality", "Model B Fitted vs Residual",
                              "Model B Normality"}},
                    PlotCase{"TwoOutcomes",
                             ResponseKind::TwoOutcomes,
                             {"Binned Residuals", "Random Effects Quantiles", "Model B Binned Residuals",
                              "Model B Random Effects Quantiles"}},
                    PlotCase{"SuccessesOfTrials",
                             ResponseKind::SuccessesOfTrials,
                             {"Fitted vs Pearson Residual", "Random Effects Quantiles",
                              "Model B Fitted vs Pearson Residual", "Model B Random Effects Quantiles"}},
                    PlotCase{"Count",
                             ResponseKind::Count,
                             {"Fitted vs Pearson Residual", "Random Effects Quantiles",
                              "Model B Fitted vs Pearson Residual", "Model B Random Effects Quantiles"}},
                    PlotCase{"NegativeBinomialCount",
                             ResponseKind::NegativeBinomialCount,
                             {"Fitted vs Pearson Residual", "Random Effects Quantiles",
                              "Model B Fitted vs Pearson Residual", "Model B Random Effects Quantiles"}}),
    [](const testing::TestParamInfo<PlotCase>& info) { return std::string(info.param.name); });

// The Model Creation window and the manual-run window give a Results window
// the kind that was fitted when it opens or when the script was written; a
// later kind in the store changes no window already made.
TEST_F(ResultsKindsTest, EachWindowKeepsTheKindOfItsOwnComparison) {
  auto* model = new ModelFrame();
  model->Show();
  // The kind and the comparison number must both be in the store before a window is made, since
  // newResultsFrame takes no arguments.
  ASSERT_TRUE(LMMdata::setResponseKind(ResponseKind::TwoOutcomes, ResponseKind::Logit, std::nullopt));
  LMMdata::m_IComparison = 1;
  model->newResultsFrame();
  // Must be made before the store moves on to Count and comparison 2, because it is this window's
  // memory of comparison 1 that is tested at the end.
  auto* manualRun = new ModelFrame::ErrorRFrame(model);  // for comparison 1, two outcomes
  manualRun->Show();

  // Changes the store while the first two windows are open; if they looked the kind up there
  // later, the checks below would see Count's texts.
  ASSERT_TRUE(LMMdata::setResponseKind(ResponseKind::Count, ResponseKind::Logit, std::nullopt));
  LMMdata::m_IComparison = 2;
  model->newResultsFrame();
  GuiTest::flush();

  auto* first = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 1"));
  auto* second = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 2"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(plotButtonTexts(first)[0], "Binned Residuals");
  EXPECT_EQ(plotButtonTexts(second)[0], "Fitted vs Pearson Residual");
  EXPECT_EQ(first->GetStatusBar()->GetStatusText(),
            "View Results: Two outcomes (logistic), fitted with lme4's glmer");
  EXPECT_EQ(second->GetStatusBar()->GetStatusText(),
            "View Results: Count (Poisson), fitted with lme4's glmer");

  // Windows are looked up by title, so the first "Results 1" has to go before the manual run opens
  // another. Destroy puts off the deletion of a top-level window, and the flush lets it happen.
  first->Destroy();
  GuiTest::flush();
  // Comparison 1's script was run by hand to its end.
  TestFiles::writeFile(LMMdata::printPath(LMMdata::Input, -1, 1), "# the script\n");
  // The store is now at comparison 2, so the paths name comparison 1 explicitly.
  TestFiles::writeFile(LMMdata::printPath(LMMdata::Result, -1, 1), "1,2,0.3\n");
  wxTEST_DIALOG(GuiTest::clickButton(manualRun, CommandId::ManualRunDone),
                ExpectBox::capture("Results", wxOK | wxICON_INFORMATION, nullptr).from(manualRun));
  GuiTest::flush();
  auto* fromManualRun = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 1"));
  ASSERT_NE(fromManualRun, nullptr);
  // The store still says Count here, so TwoOutcomes can only have come from the manual-run window.
  EXPECT_EQ(fromManualRun->getKind(), ResponseKind::TwoOutcomes);
  EXPECT_EQ(plotButtonTexts(fromManualRun)[1], "Random Effects Quantiles");
  EXPECT_EQ(plotButtonTexts(fromManualRun)[0], "Binned Residuals");
}

}  // namespace
