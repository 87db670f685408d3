// The manual-run window on its own: its texts, the command it offers and
// what DONE, CANCEL and the close box do.
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "PelvoxConfig.h"
#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "model/ModelFrame.h"
#include "results/ErrorRFrame.h"
#include "results/ResultsFrame.h"
#include "results/ResultsGuiTest.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/TestFiles.h"

namespace {

// Opens the manual-run window over a real Model Creation window and checks its controls and what
// its buttons leave behind. SetUp builds a small data set in a temporary folder and fills the
// static data store, from which openManualRun takes the comparison number. The tests then press
// buttons under a dialog expectation, flush the event queue and use windowsOfType to see which
// windows remain. As much of the state is static, it is reset before each test.
class ErrorRFrameTest : public testing::Test {
 protected:
  // The order matters: the folder must exist before UserFolder and the data file use it, and the
  // file must be written before LMMdata reads it. The model window comes last, over a store
  // already filled.
  void SetUp() override {
    m_OldAssertHandler = wxSetAssertHandler(ResultsGuiTest::failOnAssert);
    TestFiles::resetDataStore();
    GuiTest::resetModelFrameStatics();
    m_Dir = TestFiles::makeTempDir();
    m_UserFolder = std::make_unique<ResultsGuiTest::UserFolder>(m_Dir);
    TestFiles::writeFile(m_Dir + "/data.csv", "y,participant,cond\n");
    LMMdata::read(m_Dir + "/data.csv");
    // The flags follow the header's column order, so the single true, in second place, belongs to
    // participant.
    LMMdata::Classified(1, 0, {false, true, false}, {false, false, false});
    m_Model = new ModelFrame();
    m_Model->Show();
  }
  // Windows go before the folder is deleted, and m_UserFolder is released while the folder it was
  // given still exists.
  void TearDown() override {
    wxSetAssertHandler(m_OldAssertHandler);
    m_UserFolder.reset();
    GuiTest::destroyAllWindows();
    TestFiles::removeAll(m_Dir);
  }

  // The number is set before the window is built. Two DONE tests change it afterwards and still
  // expect comparison 1, so the window must keep its own number.
  ModelFrame::ErrorRFrame* openManualRun(unsigned comparison) {
    LMMdata::m_IComparison = comparison;
    auto* frame = new ModelFrame::ErrorRFrame(m_Model);
    frame->Show();
    return frame;
  }

  // Looks for one kind of window per call: ResultsFrame for true, the manual-run window for false.
  // A test that cares about both has to call it twice.
  static std::vector<wxTopLevelWindow*> windowsOfType(bool results) {
    std::vector<wxTopLevelWindow*> found;
    for (wxTopLevelWindow* window : GuiTest::topLevelWindows())
      if ((results && dynamic_cast<ResultsFrame*>(window)) ||
          (!results && dynamic_cast<ModelFrame::ErrorRFrame*>(window)))
        found.push_back(window);
    return found;
  }

  std::string m_Dir;
  std::unique_ptr<ResultsGuiTest::UserFolder> m_UserFolder;
  wxAssertHandler_t m_OldAssertHandler = nullptr;
  // Not deleted through this pointer; destroyAllWindows in TearDown takes the window down.
  ModelFrame* m_Model = nullptr;
};

TEST_F(ErrorRFrameTest, ShowsBothTextBlocksAndAReadOnlyCommand) {
  ModelFrame::ErrorRFrame* frame = openManualRun(1);
  const std::string instructions =
      std::string("Error trying to automatically run R\n\n") +
      "Please try to Run R manually:\n"
      "Once you have installed R (see " +
      PelvoxConfig::rProjectAddress +
      "),\n"
      "1) run R, for example,  by double clicking on the R icon on the desktop\n"
      "2) Copy and paste the line below into the \"R console\", then press enter.\n\n";
  const std::string nextSteps =
      std::string("Next, look at the output of the R Console; this may reveal the source of the error.\n") +
      "There may have been an incomplete model specified. For example, each model requires a random-effects "
      "part\n"
      "If there are NO errors during the \"manual\" run of R, this means that Pelvox was not able to find "
      "and/or "
      "was denied access to your installation of R.\n"
      "In the Model Creation window, you can tell Pelvox where R installed via File->Advanced->Where is R "
      "installed?\n\n"
      "If the manual run was successful,press \"DONE\" to continue and see the results.\n"
      "Otherwise, press \"CANCEL\", and refer to the latest TroubleshootingFAQ.pdf available at " +
      PelvoxConfig::helpPageAddress + "\n";

  // Labels are gathered in child order, so the comparison below fixes the number and order of the
  // text blocks as well as their wording.
  std::vector<std::string> labels;
  wxTextCtrl* command = nullptr;
  ASSERT_NE(nullptr, GuiTest::controlsPanel(frame));
  for (wxWindow* child : GuiTest::controlsPanel(frame)->GetChildren()) {
    if (auto* label = dynamic_cast<wxStaticText*>(child)) labels.push_back(label->GetLabel().utf8_string());
    if (auto* text = dynamic_cast<wxTextCtrl*>(child)) command = text;
  }
  EXPECT_EQ((std::vector<std::string>{instructions, nextSteps}), labels);
  ASSERT_NE(nullptr, command);
  EXPECT_EQ(
      "source(\"" + m_Dir + "/data.csv.1.R\",local = FALSE,echo = TRUE,print.eval = TRUE,verbose = FALSE)",
      command->GetValue().utf8_string());
  EXPECT_FALSE(command->IsEditable());
  // Read-only must still allow selection, because the user has to copy the whole line into R.
  command->SelectAll();
  EXPECT_EQ(command->GetValue(), command->GetStringSelection());
  EXPECT_EQ("Error running R", frame->GetTitle());
  EXPECT_EQ(nullptr, frame->GetMenuBar());
  // Both windows are looked up by literal id, so a changed id fails here just as a changed
  // position does.
  EXPECT_EQ(wxPoint(50, 480), frame->FindWindow(148)->GetPosition());
  EXPECT_EQ(wxPoint(350, 480), frame->FindWindow(149)->GetPosition());
}

TEST_F(ErrorRFrameTest, CommandNamesTheScriptAsAnRStringThatReadsBackExactly) {
  // The second path has both kinds of quote and the third a single backslash; inside a
  // double-quoted R string, the double quote and the backslash need escaping.
  for (const std::string path :
       {"/data/plain.csv.1.R", "/data/it's \"quoted\".csv.2.R", "/data/back\\slash.csv.3.R"}) {
    SCOPED_TRACE(path);
    const std::string command = ModelFrame::ErrorRFrame::sourceCommand(path);
    const std::string file = m_Dir + "/command.R";
    TestFiles::writeFile(file, command + "\n");
    const std::string rScript = m_Dir + "/read.R";
    // R only parses the command, so the script it names need not exist. e[[1]] is the function
    // called and e[[2]] its first argument: the first path should print
    // source|/data/plain.csv.1.R.
    TestFiles::writeFile(
        rScript, "e <- parse(\"" + file + "\")[[1]]\ncat(as.character(e[[1]]), e[[2]], sep = \"|\")\n");
    std::string readBack;
    // Needs Rscript on the PATH; without it readBack stays empty and the comparison fails.
    // --vanilla keeps startup files from adding output.
    if (FILE* pipe = popen(("Rscript --vanilla '" + rScript + "'").c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof buffer, pipe)) readBack += buffer;
      pclose(pipe);
    }
    EXPECT_EQ("source|" + path, readBack);
  }
}

// DONE goes on only when this comparison's script was run to its end: its
// result file is there and not older than the script. Until then a box says
// how to run it, and the window stays.
TEST_F(ErrorRFrameTest, DoneWithoutAResultSaysHowToRunTheLineAndStays) {
  const std::string script = m_Dir + "/data.csv.1.R";
  const std::string command =
      "source(\"" + script + "\",local = FALSE,echo = TRUE,print.eval = TRUE,verbose = FALSE)";
  const std::string noResult =
      "There is no result of comparison 1 yet: its R script has not been run to its end.\n\n"
      "Please copy and paste this line into the \"R console\", press enter, and press "
      "\"DONE\" again once R has finished:\n" +
      command + "\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> files;  // tail and age in seconds
    std::string text;
  };
  // A larger age means an older file. With the script at 60, a result at 120 predates it and does
  // not count; an Error file at 30 is newer and is quoted, while one at 120 is ignored.
  const Case cases[] = {
      {"never run", {{"1.R", 60}}, noResult},
      {"result older than the script", {{"1.R", 60}, {"1.Result", 120}}, noResult},
      {"stopped in R",
       {{"1.R", 60}, {"1.Error.txt", 30}},
       noResult + "\nWhen it was last run, R stopped before the comparison was complete:\nModel A could not "
                  "be fitted\n"},
      {"an Error file older than the script", {{"1.R", 60}, {"1.Error.txt", 120}}, noResult},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [tail, age] : c.files) {
      const std::string path = m_Dir + "/data.csv." + tail;
      TestFiles::writeFile(path, tail == "1.Error.txt" ? "Model A could not be fitted\n" : "1,2,0.3\n");
      // Set after writing, since writing stamps the file with the current time.
      std::filesystem::last_write_time(
          path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age));
    }
    ModelFrame::ErrorRFrame* frame = openManualRun(1);
    LMMdata::m_IComparison = 2;  // a later comparison was run meanwhile
    wxTEST_DIALOG(GuiTest::clickButton(frame, CommandId::ManualRunDone),
                  ModalExpect::ExpectBox("No result yet", c.text, wxOK | wxICON_INFORMATION).from(frame));
    GuiTest::flush();
    // Comparing pointers shows that the same window stayed, not that a new one replaced it.
    EXPECT_EQ((std::vector<wxTopLevelWindow*>{frame}), windowsOfType(false));
    EXPECT_TRUE(windowsOfType(true).empty());
    // Destroy on a frame takes effect later, hence the flush; otherwise the next case could count
    // two windows. The files go too, or the second case's 1.Result would still be there in the
    // third.
    frame->Destroy();
    GuiTest::flush();
    for (const auto& file : c.files) std::remove((m_Dir + "/data.csv." + file.first).c_str());
  }
}

// Run to its end: the Results box as after a run by Pelvox, warnings named,
// then one Results window of this window's comparison, and the window goes.
TEST_F(ErrorRFrameTest, DoneAfterTheRunShowsTheResultsBoxAndOpensItsOwnComparison) {
  const std::string script = m_Dir + "/data.csv.1.R";
  TestFiles::writeFile(script, "# the script\n");
  // Dated a minute back so that the result written next is clearly newer than the script.
  std::filesystem::last_write_time(script,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
  TestFiles::writeFile(m_Dir + "/data.csv.1.Result", "1,4.3,0.038\n");
  // The presence of this file is what the note about warnings at the end of the expected report
  // refers to.
  TestFiles::writeFile(m_Dir + "/data.csv.1.Warning.txt", "model;warning\nA + (1|participant);boundary\n");
  ModelFrame::ErrorRFrame* frame = openManualRun(1);
  LMMdata::m_IComparison = 2;
  const std::string report = "\nSummaries, diagnostic figures and results saved in same folder as " + m_Dir +
                             "/data.csv\n\nNote that there may also be some warnings:details are in " +
                             m_Dir + "/data.csv.1.Warning.txt";
  wxTEST_DIALOG(GuiTest::clickButton(frame, CommandId::ManualRunDone),
                ModalExpect::ExpectBox("Results", report, wxOK | wxICON_INFORMATION).from(frame));
  GuiTest::flush();
  EXPECT_TRUE(windowsOfType(false).empty());
  const std::vector<wxTopLevelWindow*> results = windowsOfType(true);
  ASSERT_EQ(1u, results.size());
  // Titled 1 although the store now says 2.
  EXPECT_EQ("Results 1", results.front()->GetTitle());
  // The parent must be the model window: wxWidgets destroys children with their parent, so a child
  // of the manual-run window would vanish with it.
  EXPECT_EQ(m_Model, results.front()->GetParent());
}

// Each way out is flushed before the next window opens, so pending deletions finish first. Neither
// may open a Results window or take the Model Creation window along.
TEST_F(ErrorRFrameTest, CancelAndTheCloseBoxLeaveNothingBehind) {
  GuiTest::clickButton(openManualRun(1), CommandId::ManualRunCancel);
  GuiTest::flush();
  openManualRun(2)->Close();
  GuiTest::flush();
  EXPECT_TRUE(windowsOfType(false).empty());
  EXPECT_TRUE(windowsOfType(true).empty());
  EXPECT_NE(nullptr, GuiTest::findTopLevel("Model Creation"));
}

}  // namespace
