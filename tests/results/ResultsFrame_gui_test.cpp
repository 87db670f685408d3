// The Results window on result files written by the test: its layout and
// place on the screen, the texts of its boxes and summary windows, the plot
// viewers it starts, and that it reads the files of its own comparison.
#include <signal.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/mimetype.h>
#include <wx/process.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "results/ReportView.h"
#include "results/ResultsFrame.h"
#include "results/ResultsGuiTest.h"
#include "results/TextWindow.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/OnScreen.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

using ModalExpect::ExpectBox;

namespace {

const long kInformation = wxOK | wxICON_INFORMATION;

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void restoreEnvironment(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

// The programs registered for file types are those of `dataFolder` (XDG
// data folders) for as long as this lives; the toolkit reads them afresh.
class RegisteredPrograms {
 public:
  explicit RegisteredPrograms(const std::string& dataFolder)
      : m_Home(environment("XDG_DATA_HOME")), m_Dirs(environment("XDG_DATA_DIRS")) {
    setenv("XDG_DATA_HOME", dataFolder.c_str(), 1);
    setenv("XDG_DATA_DIRS", dataFolder.c_str(), 1);
    reread();
  }
  ~RegisteredPrograms() {
    restoreEnvironment("XDG_DATA_HOME", m_Home);
    restoreEnvironment("XDG_DATA_DIRS", m_Dirs);
    reread();
  }
  RegisteredPrograms(const RegisteredPrograms&) = delete;
  RegisteredPrograms& operator=(const RegisteredPrograms&) = delete;

 private:
  static void reread() {
    wxTheMimeTypesManager->ClearData();
    wxTheMimeTypesManager->Initialize();
  }
  std::optional<std::string> m_Home;
  std::optional<std::string> m_Dirs;
};

// The search path starts with `folder` for as long as this lives.
class SearchPathFirst {
 public:
  explicit SearchPathFirst(const std::string& folder, bool onlyThis = false) : m_Old(environment("PATH")) {
    const std::string path = onlyThis || !m_Old ? folder : folder + ":" + *m_Old;
    setenv("PATH", path.c_str(), 1);
  }
  ~SearchPathFirst() { restoreEnvironment("PATH", m_Old); }
  SearchPathFirst(const SearchPathFirst&) = delete;
  SearchPathFirst& operator=(const SearchPathFirst&) = delete;

 private:
  std::optional<std::string> m_Old;
};

class ResultsFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    m_OldAssertHandler = wxSetAssertHandler(ResultsGuiTest::failOnAssert);
    TestFiles::resetDataStore();
    m_Dir = TestFiles::makeTempDir();
    m_UserFolder = std::make_unique<ResultsGuiTest::UserFolder>(m_Dir);
    LMMdata::m_InputFilePath = m_Dir + "/data.csv";
    LMMdata::BackslashToVirgule();
    m_Frame = new ResultsFrame(1, nullptr, ResponseKind::Measurement);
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
  // Presses Comparison and expects its window with this text.
  void pressExpectingComparison(const std::string& text) {
    EXPECT_EQ(text, ResultsGuiTest::pressForWindowText(m_Frame, CommandId::Comparison, "Comparison 1"));
  }
  // Presses a summary button and expects its window with this text.
  void pressExpectingSummary(int id, const std::string& text) {
    const std::string title =
        id == CommandId::SummaryA ? "Model A summary, comparison 1" : "Model B summary, comparison 1";
    EXPECT_EQ(text, ResultsGuiTest::pressForWindowText(m_Frame, id, title));
  }

  std::string m_Dir;
  std::unique_ptr<ResultsGuiTest::UserFolder> m_UserFolder;
  wxAssertHandler_t m_OldAssertHandler = nullptr;
  ResultsFrame* m_Frame = nullptr;
};

TEST_F(ResultsFrameTest, LayoutTitleAndButtonsAreFixed) {
  ResultsFrame* third = ResultsFrame::open(3, m_Frame, ResponseKind::Measurement);
  GuiTest::flush();
  EXPECT_EQ("Results 3", third->GetTitle());
  EXPECT_EQ(3u, third->getComparison());
  EXPECT_EQ(m_Frame, third->GetParent());
  EXPECT_EQ(nullptr, third->GetMenuBar());
  EXPECT_FALSE(third->GetIcon().IsOk());
  ASSERT_NE(nullptr, third->GetStatusBar());
  EXPECT_EQ(1, third->GetStatusBar()->GetFieldsCount());
  EXPECT_EQ("View Results", third->GetStatusBar()->GetStatusText());
  EXPECT_GE(third->GetSize().x, 850);
  EXPECT_GE(third->GetSize().y, 250);

  struct Button {
    int id;
    const char* label;
    const char* marked;  // with the letter Alt presses it by
    wxPoint position;
    wxSize size = {140, 30};
  };
  const Button buttons[] = {
      {CommandId::SummaryA, "Model A Summary", "Model &A Summary", {50, 50}},
      {CommandId::SummaryB, "Model B Summary", "Model &B Summary", {50, 100}},
      {CommandId::FittedVsResidualA, "Fitted vs Residual", "&Fitted vs Residual", {250, 50}},
      {CommandId::NormalityA, "Normality", "&Normality", {450, 50}},
      {CommandId::Comparison, "Comparison", "&Comparison", {650, 75}},
      {CommandId::FittedVsResidualB,
       "Model B Fitted vs Residual",
       "&Model B Fitted vs Residual",
       {250, 100},
       {190, 30}},
      {CommandId::NormalityB, "Model B Normality", "Model B N&ormality", {450, 100}, {190, 30}}};
  // A column starts at its place or, where the buttons left of it need
  // more room for their texts in the system's font, 10 pixels right of them.
  const auto rightOf = [&third](int top, int bottom) {
    return std::max(third->FindWindow(top)->GetRect().GetRight(),
                    third->FindWindow(bottom)->GetRect().GetRight()) +
           1 + 10;
  };
  const int secondColumn = std::max(450, rightOf(CommandId::FittedVsResidualA, CommandId::FittedVsResidualB));
  for (const Button& expected : buttons) {
    auto* button = dynamic_cast<wxButton*>(third->FindWindow(expected.id));
    ASSERT_NE(nullptr, button) << expected.label;
    EXPECT_EQ(expected.label, button->GetLabelText());
    EXPECT_EQ(expected.marked, button->GetLabel());
    wxPoint place = expected.position;
    if (place.x == 450) place.x = secondColumn;
    if (place.x == 650) place.x = std::max(650, rightOf(CommandId::NormalityA, CommandId::NormalityB));
    EXPECT_EQ(place, button->GetPosition()) << expected.label;
    EXPECT_EQ(GuiTest::dipsOrBest(button, expected.size), button->GetSize()) << expected.label;
  }

  // Copy and Report in a column of their own right of Comparison, in line
  // with the models' rows, as wide as the wider of them; 60 pixels to the
  // window's edge.
  const wxRect comparison = third->FindWindow(CommandId::Comparison)->GetRect();
  auto* copy = dynamic_cast<wxButton*>(third->FindWindow(CommandId::CopyResults));
  auto* report = dynamic_cast<wxButton*>(third->FindWindow(CommandId::ReportPage));
  ASSERT_TRUE(copy && report);
  EXPECT_EQ("Copy", copy->GetLabelText());
  EXPECT_EQ("Co&py", copy->GetLabel());
  EXPECT_EQ("Report", report->GetLabelText());
  EXPECT_EQ("&Report", report->GetLabel());
  EXPECT_EQ(wxPoint(comparison.GetRight() + 1 + 10, 50), copy->GetPosition());
  EXPECT_EQ(wxPoint(comparison.GetRight() + 1 + 10, 100), report->GetPosition());
  const int width =
      std::max(GuiTest::dipsOrBest(copy, {100, 30}).x, GuiTest::dipsOrBest(report, {100, 30}).x);
  EXPECT_EQ(wxSize(width, GuiTest::dipsOrBest(copy, {100, 30}).y), copy->GetSize());
  EXPECT_EQ(wxSize(width, GuiTest::dipsOrBest(report, {100, 30}).y), report->GetSize());
  EXPECT_EQ(report->GetRect().GetRight() + 1 + 60, third->GetClientSize().x);

  // The answer below every button, 10 pixels from the window's sides.
  wxWindow* view = third->reportView();
  ASSERT_NE(nullptr, view);
  const wxRect shown = view->GetRect();
  EXPECT_EQ(10, shown.x);
  EXPECT_EQ(third->GetClientSize().x - 10, shown.GetRight() + 1);
  for (int id :
       {CommandId::SummaryB, CommandId::FittedVsResidualB, CommandId::NormalityB, CommandId::ReportPage})
    EXPECT_GT(shown.y, third->FindWindow(id)->GetRect().GetBottom()) << id;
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
    pressExpectingComparison(c.shown);
  }
}

TEST_F(ResultsFrameTest, ComparisonShowsTheTableAndNotesBelowTheFirstLine) {
  TestFiles::writeFile(file("1.Result"), "1,4.3,0.038\n");
  TestFiles::writeFile(file("1.Comparison.txt"),
                       "    npar    AIC\nlmm.model_2 4 10.5\n\nModel B is nested in model A.\n");
  pressExpectingComparison(
      "Chi-squared(1) = 4.3, p = 0.038\n\n    npar    AIC\nlmm.model_2 4 10.5\n\nModel B is nested in model "
      "A.\n");
}

TEST_F(ResultsFrameTest, SummariesAreShownInFullIncludingALastLineWithoutLineEnd) {
  TestFiles::writeFile(file("1.lmm.model_1.summary.txt"), "Linear mixed model A\n  REML 12.5\n\nlast line A");
  TestFiles::writeFile(file("1.lmm.model_2.summary.txt"), "Linear mixed model B\n");
  pressExpectingSummary(CommandId::SummaryA, "Linear mixed model A\n  REML 12.5\n\nlast line A\n");
  pressExpectingSummary(CommandId::SummaryB, "Linear mixed model B\n");
}

TEST_F(ResultsFrameTest, MissingFilesAreNamedInTheBoxes) {
  pressExpectingSummary(CommandId::SummaryA,
                        "ERROR: Could not open " + file("1.lmm.model_1.summary.txt") + "\n");
  pressExpectingSummary(CommandId::SummaryB,
                        "ERROR: Could not open " + file("1.lmm.model_2.summary.txt") + "\n");
  pressExpectingComparison("ERROR: Could not open results file:" + file("1.Result") + "\n");
}

// A plot R did not make is said to be missing, with R's reason when the
// Error file of this comparison gives one; no viewer is asked to show it.
TEST_F(ResultsFrameTest, PlotThatWasNotMadeIsSaidToBeMissingAndWhy) {
  const std::string transcript = file("1.Rout");
  const std::string rStopped =
      "R stopped before the comparison was complete:\nModel B could not be fitted: singular\n";
  const std::string notRun =
      "R has not written it: the script of this comparison was not run, or not to its "
      "end. R's transcript of a run is in " +
      transcript + "\n";
  struct Case {
    const char* what;
    bool stopped;  // the script was run and stopped, its reason in the Error file
  };
  for (const Case& c : {Case{"never run", false}, Case{"stopped in R", true}}) {
    SCOPED_TRACE(c.what);
    if (c.stopped) {
      TestFiles::writeFile(file("1.R"), "# the script\n");
      std::filesystem::last_write_time(
          file("1.R"), std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
      TestFiles::writeFile(file("1.Error.txt"), "Model B could not be fitted: singular\n");
    }
    for (const auto& [id, tail] :
         {std::pair<int, const char*>{CommandId::FittedVsResidualA, "1.lmm.model_1.linearity.pdf"},
          std::pair<int, const char*>{CommandId::NormalityA, "1.lmm.model_1.normality.pdf"},
          std::pair<int, const char*>{CommandId::FittedVsResidualB, "1.lmm.model_2.linearity.pdf"},
          std::pair<int, const char*>{CommandId::NormalityB, "1.lmm.model_2.normality.pdf"}}) {
      SCOPED_TRACE(tail);
      pressExpecting(id, "Plot",
                     "The plot was not made: there is no file\n" + file(tail) + "\n\n" +
                         (c.stopped ? rStopped : notRun));
    }
  }
}

TEST_F(ResultsFrameTest, ReadsTheFilesOfItsOwnComparisonAfterLaterRuns) {
  TestFiles::writeFile(file("1.Result"), "1,4.3,0.038\n");
  TestFiles::writeFile(file("3.Result"), "3,9.9,0.019\n");
  TestFiles::writeFile(file("1.lmm.model_1.summary.txt"), "first\n");
  TestFiles::writeFile(file("3.lmm.model_1.summary.txt"), "third\n");
  LMMdata::m_IComparison = 3;
  pressExpectingComparison("Chi-squared(1) = 4.3, p = 0.038\n");
  pressExpectingSummary(CommandId::SummaryA, "first\n");
}

// --- summaries in a text window, used for real

// A summary as lme4 prints it, with tables, taller and wider than any screen.
std::string longSummary() {
  std::ostringstream text;
  text << "Linear mixed model fit by maximum likelihood  ['lmerMod']\n"
       << "Formula: y ~ cond * cov * block + (cov | participant)\n\n"
       << "Fixed effects:\n"
       << "                      Estimate Std. Error t value\n";
  for (int row = 0; row < 300; ++row)
    text << "cond" << row << ":cov:block     " << 1000 + row << ".25     0.1" << row % 10 << "  " << row
         << ".5\n";
  text << std::string(400, '-') << "\nend of summary\n";
  return text.str();
}

std::string clipboardText() {
  wxClipboardLocker locked;
  if (!locked) return {};
  wxTextDataObject data;
  return wxTheClipboard->GetData(data) ? data.GetText().utf8_string() : std::string();
}

TextWindow* openTextWindow() {
  for (wxTopLevelWindow* window : GuiTest::topLevelWindows())
    if (auto* text = dynamic_cast<TextWindow*>(window)) return text;
  return nullptr;
}

class SummaryWindowTest : public ResultsFrameTest {
 protected:
  // Presses Model A Summary and, while its window is really shown, runs
  // `use`, which is to close it. A window still open afterwards is a
  // failure and is closed.
  void pressAndUse(const std::function<void(TextWindow*)>& use) {
    GuiTest::clickButton(m_Frame, CommandId::SummaryA);
    TextWindow* window = openTextWindow();
    ASSERT_NE(nullptr, window) << "no summary window";
    EXPECT_FALSE(window->IsModal());
    // Without a window manager (plain Xvfb) the keyboard goes to the
    // window under the pointer.
    OnScreen::pointAt(window->textControl(), wxPoint(20, 20));
    OnScreen::waitUntilActive(window);
    use(window);
    if (!WaitFor("the summary window to close", [] { return openTextWindow() == nullptr; })) {
      ADD_FAILURE() << "the summary window did not close";
      window->Destroy();
    }
    GuiTest::flush();
    EXPECT_EQ(nullptr, openTextWindow());
  }
};

TEST_F(SummaryWindowTest, LongSummaryIsShownWholeInAFixedFontWithinTheScreen) {
  const std::string summary = longSummary();
  TestFiles::writeFile(file("1.lmm.model_1.summary.txt"), summary);
  pressAndUse([&](TextWindow* window) {
    EXPECT_EQ("Model A summary, comparison 1", window->GetTitle());
    EXPECT_EQ(m_Frame, window->GetParent());
    EXPECT_EQ(summary, window->getText().utf8_string());
    EXPECT_TRUE(window->textControl()->GetFont().IsFixedWidth());
    EXPECT_FALSE(window->textControl()->IsEditable());
    EXPECT_TRUE(window->HasFlag(wxRESIZE_BORDER));
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(screen.Contains(window->GetScreenRect())) << "window beyond the screen";
    const wxSize text = window->textControl()->GetTextExtent(wxString(400, '-'));
    EXPECT_LT(window->GetSize().GetWidth(), text.GetWidth()) << "the longest line needs scrolling";
    EXPECT_TRUE(window->FindWindow(wxID_CLOSE)->IsShownOnScreen());
    GuiTest::screenshot(GuiTest::screenshotDir() + "/summary_window_long.png");

    // Resized by the user, the text follows the window.
    const wxSize before = window->textControl()->GetSize();
    window->SetSize(window->GetSize() - wxSize(200, 200));
    WaitFor("the text to follow the window's size",
            [&] { return window->textControl()->GetSize() == before - wxSize(200, 200); });
    EXPECT_EQ(before - wxSize(200, 200), window->textControl()->GetSize());
    OnScreen::pointAt(window->textControl(), wxPoint(20, 20));
    OnScreen::waitUntilActive(window);
    wxUIActionSimulator().Char(WXK_ESCAPE);
  });
}

// Closed by the keyboard or the mouse, as the user chooses.
TEST_F(SummaryWindowTest, ClosesWithEscapeOrItsCloseButton) {
  TestFiles::writeFile(file("1.lmm.model_1.summary.txt"), "Random effects:\n Groups Name Variance\n");
  const std::vector<std::pair<const char*, std::function<void(TextWindow*)>>> ways = {
      {"Escape", [](TextWindow*) { wxUIActionSimulator().Char(WXK_ESCAPE); }},
      {"Close button",
       [](TextWindow* window) {
         wxWindow* close = window->FindWindow(wxID_CLOSE);
         ASSERT_NE(nullptr, close);
         EXPECT_EQ("&Close", close->GetLabel());
         ASSERT_TRUE(OnScreen::pointAt(close, wxPoint(close->GetSize().x / 2, close->GetSize().y / 2)));
         wxUIActionSimulator().MouseClick();
       }},
  };
  for (const auto& [way, close] : ways) {
    SCOPED_TRACE(way);
    pressAndUse(close);
  }
}

TEST_F(SummaryWindowTest, TextCanBeSelectedAndCopied) {
  const std::string summary =
      "Fixed effects:\n            Estimate Std. Error t value\n(Intercept)   3.1416     0.2718   11.56\n";
  TestFiles::writeFile(file("1.lmm.model_1.summary.txt"), summary);
  if (wxTheClipboard->Open()) {
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
  }
  pressAndUse([&](TextWindow*) {
    wxUIActionSimulator keys;
    keys.Char('a', wxMOD_CONTROL);
    keys.Char('c', wxMOD_CONTROL);
    EXPECT_TRUE(WaitFor("the summary on the clipboard", [&] { return clipboardText() == summary; }))
        << clipboardText();
    keys.Char(WXK_ESCAPE);
  });
}

// --- where Results windows open

// A stand-in for the Model Creation window at the given place.
wxFrame* modelWindowAt(const wxRect& rect) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Model Creation", rect.GetPosition(), rect.GetSize());
  frame->Show();
  GuiTest::flush();
  return frame;
}

// Waits until the window manager has shown the window where it belongs.
void waitForPlace(wxTopLevelWindow* window, const wxPoint& place) {
  WaitFor("the window to be shown at its place",
          [window, place] { return window->IsShownOnScreen() && window->GetPosition() == place; });
  GuiTest::flush();
}

struct PlaceCase {
  const char* what;
  wxRect model;
  wxPoint first;  // where the first Results window opens
};

TEST_F(ResultsFrameTest, ResultsWindowsCascadeBesideTheModelCreationWindow) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  const PlaceCase cases[] = {
      {"room on the right", {50, 50, 700, 330}, {760, 50}},
      {"room below only", {850, 50, 800, 330}, {850, 390}},
      {"no room beside", {50, 50, screen.width - 100, screen.height - 100}, {100, 100}},
  };
  m_Frame->Destroy();
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    wxFrame* model = modelWindowAt(c.model);
    std::vector<ResultsFrame*> opened;
    for (unsigned n = 1; n <= 3; ++n)
      opened.push_back(ResultsFrame::open(n, model, ResponseKind::Measurement));
    for (std::size_t k = 0; k < opened.size(); ++k) {
      const int step = 30 * static_cast<int>(k);
      waitForPlace(opened[k], c.first + wxPoint(step, step));
      EXPECT_EQ(c.first + wxPoint(step, step), opened[k]->GetPosition()) << "window " << k + 1;
      EXPECT_TRUE(screen.Contains(opened[k]->GetScreenRect())) << "window " << k + 1;
      if (c.first != wxPoint(100, 100)) {
        EXPECT_FALSE(model->GetScreenRect().Intersects(opened[k]->GetScreenRect())) << "window " << k + 1;
      }
    }
    // A closed window's place is taken by the next one.
    opened[1]->Destroy();
    GuiTest::flush();
    ResultsFrame* fourth = ResultsFrame::open(4, model, ResponseKind::Measurement);
    waitForPlace(fourth, c.first + wxPoint(30, 30));
    EXPECT_EQ(c.first + wxPoint(30, 30), fourth->GetPosition());
    if (c.first == wxPoint(760, 50)) {
      GuiTest::screenshot(GuiTest::screenshotDir() + "/results_cascade.png");
    }
    model->Destroy();
    GuiTest::flush();
  }
}

// A tall Model Creation window at the screen's right edge leaves room only
// on its left, where the Results windows then go, clear of it.
TEST_F(ResultsFrameTest, ResultsWindowsGoLeftOfATallModelCreationWindowAtTheScreensRight) {
  const wxRect screen = wxDisplay(0u).GetClientArea();
  m_Frame->Destroy();
  wxFrame* model = modelWindowAt({screen.GetRight() - 700, screen.y + 50, 700, screen.height - 100});
  ResultsFrame* first = ResultsFrame::open(1, model, ResponseKind::Measurement);
  const wxPoint expected(model->GetRect().GetLeft() - 10 - first->GetSize().x, model->GetRect().GetTop());
  ASSERT_GE(expected.x, screen.x) << "the test's screen is too narrow for this case";
  waitForPlace(first, expected);
  EXPECT_EQ(expected, first->GetPosition());
  EXPECT_FALSE(model->GetScreenRect().Intersects(first->GetScreenRect()));
  EXPECT_TRUE(screen.Contains(first->GetScreenRect()));
  model->Destroy();
  GuiTest::flush();
}

// --- plots: real viewer processes written by the test

// How the plot reaches a viewer: the program registered for PDF files, the
// desktop's opener (xdg-open) when none is registered, or neither.
enum class Route { Registered, RegisteredButMissing, DesktopOpener, Nothing };

struct ViewerCase {
  const char* what;
  Route route;
  const char* ending;  // how the viewer's script ends
  bool userIsTold;     // the box naming the plot file appears
};

void PrintTo(const ViewerCase& c, std::ostream* out) { *out << c.what; }

class PlotViewerTest : public ResultsFrameTest, public testing::WithParamInterface<ViewerCase> {
 protected:
  void SetUp() override {
    ResultsFrameTest::SetUp();
    m_Programs = TestFiles::makeTempDir();
    m_Started = m_Programs + "/started";
  }
  void TearDown() override {
    ResultsFrameTest::TearDown();
    // The Results window is gone, so the end of a viewer left open tells nobody.
    for (long pid : m_ViewerPids) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      WaitFor("the killed viewer to end", [pid] { return !wxProcess::Exists(pid); });
    }
    TestFiles::removeAll(m_Programs);
  }

  // A viewer that writes its process id and the file it was given, then
  // ends as `ending` says.
  void writeViewer(const std::string& name, const std::string& ending) {
    const std::string path = m_Programs + "/" + name;
    TestFiles::writeFile(path, "#!/bin/sh\nprintf '%s\\n%s\\n' \"$$\" \"$1\" > '" + m_Started +
                                   ".part'\nmv '" + m_Started + ".part' '" + m_Started + "'\n" + ending +
                                   "\n");
    ::chmod(path.c_str(), 0755);
  }

  // The toolkit reads the command in lower case, so the viewer is named in
  // lower case and found on the search path.
  void registerViewer(const std::string& program) {
    ::mkdir((m_Programs + "/applications").c_str(), 0755);
    TestFiles::writeFile(m_Programs + "/applications/pelvox-test-viewer.desktop",
                         "[Desktop Entry]\nType=Application\nName=Test viewer\nExec=" + program +
                             " %f\nMimeType=application/pdf;\n");
  }

  // The viewer's process id and the file it was given, once it has started.
  std::optional<std::pair<long, std::string>> started() const {
    if (!TestFiles::exists(m_Started)) return std::nullopt;
    std::istringstream lines(TestFiles::readFile(m_Started));
    long pid = 0;
    std::string file;
    lines >> pid;
    lines.ignore();
    std::getline(lines, file);
    return std::make_pair(pid, file);
  }

  std::string m_Programs;
  std::string m_Started;
  std::vector<long> m_ViewerPids;
};

TEST_P(PlotViewerTest, PlotIsShownOrTheUserIsToldWhereItIs) {
  const ViewerCase& c = GetParam();
  std::unique_ptr<SearchPathFirst> path;
  switch (c.route) {
    case Route::Registered:
      writeViewer("pelvox-test-viewer", c.ending);
      registerViewer("pelvox-test-viewer");
      path = std::make_unique<SearchPathFirst>(m_Programs);
      break;
    case Route::RegisteredButMissing:
      registerViewer("pelvox-test-no-such-viewer");
      break;
    case Route::DesktopOpener:
      writeViewer("xdg-open", c.ending);
      path = std::make_unique<SearchPathFirst>(m_Programs);
      break;
    case Route::Nothing:
      path = std::make_unique<SearchPathFirst>(m_Programs, true);
      break;
  }
  RegisteredPrograms programs(m_Programs);

  for (const auto& [id, tail] :
       {std::pair<int, const char*>{CommandId::FittedVsResidualA, "1.lmm.model_1.linearity.pdf"},
        std::pair<int, const char*>{CommandId::NormalityA, "1.lmm.model_1.normality.pdf"},
        std::pair<int, const char*>{CommandId::FittedVsResidualB, "1.lmm.model_2.linearity.pdf"},
        std::pair<int, const char*>{CommandId::NormalityB, "1.lmm.model_2.normality.pdf"}}) {
    SCOPED_TRACE(tail);
    TestFiles::removeAll(m_Started);
    const std::string plot = file(tail);
    TestFiles::writeFile(plot, "%PDF-1.4\n%%EOF\n");  // as R's pdf() leaves it
    if (c.userIsTold) {
      bool told = false;
      wxTEST_DIALOG(
          {
            GuiTest::clickButton(m_Frame, id);
            WaitFor("the box naming the plot", [&told] { return told; });
          },
          ExpectBox("Plot", ResultsFrame::noViewerText(plot), kInformation)
              .from(m_Frame)
              .whenShown([&told](wxMessageDialog*) { told = true; }));
      EXPECT_TRUE(told);
    } else {
      wxTEST_DIALOG(
          {
            GuiTest::clickButton(m_Frame, id);
            ASSERT_TRUE(WaitFor("the viewer to start", [this] { return started().has_value(); }))
                << "viewer not started";
            const long pid = started()->first;
            m_ViewerPids.push_back(pid);
            // A viewer that ends is seen to end before anything is judged;
            // one that stays open is still running after the press.
            if (std::string(c.ending).find("exit") == 0)
              WaitFor("the viewer to end", [pid] { return !wxProcess::Exists(pid); });
            else
              EXPECT_TRUE(wxProcess::Exists(pid));
            GuiTest::flush();
          },
          ModalExpect::noBox());
      ASSERT_TRUE(started());
      EXPECT_EQ(plot, started()->second);
    }
    if (c.route == Route::Registered || c.route == Route::DesktopOpener) {
      EXPECT_TRUE(started()) << "the viewer ran";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Viewers, PlotViewerTest,
    testing::Values(ViewerCase{"registered viewer shows it", Route::Registered, "exit 0", false},
                    ViewerCase{"registered viewer stays open", Route::Registered, "exec sleep 300", false},
                    ViewerCase{"registered viewer fails", Route::Registered, "exit 1", true},
                    ViewerCase{"registered viewer cannot be started", Route::RegisteredButMissing, "", true},
                    ViewerCase{"desktop opener stays open", Route::DesktopOpener, "exec sleep 300", false},
                    ViewerCase{"desktop opener finds no PDF program", Route::DesktopOpener, "exit 3", true},
                    ViewerCase{"no viewer and no opener", Route::Nothing, "", true}),
    [](const testing::TestParamInfo<ViewerCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      return name;
    });

}  // namespace
