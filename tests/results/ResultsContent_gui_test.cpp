// The Results window's answer, shown without a click, on content files and
// PNG pictures written by the test: read off the screen by OCR, thumbnails
// drawn and opened large by a real click, Copy read back from the clipboard
// by another program, the summaries side by side, and a report that is
// missing or damaged.
#include <dlfcn.h>
#include <wx/display.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/wfstream.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/CommandIds.h"
#include "data/LMMdata.h"
#include "results/ImageWindow.h"
#include "results/ReportView.h"
#include "results/ResultsFrame.h"
#include "results/ResultsGuiTest.h"
#include "results/TextWindow.h"
#include "support/GuiTest.h"
#include "support/ModalExpect.h"
#include "support/OnScreen.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace {

const long kInformation = wxOK | wxICON_INFORMATION;

// The pictures of the report: each a colour of its own, so that a thumbnail
// is told from another and from the white page.
struct Picture {
  const char* tail;
  const char* caption;
  wxColour colour;
};
const Picture kPictures[] = {
    {"1.effect_1.png", "Effect of cond (model A)", wxColour(200, 30, 30)},
    {"1.lmm.model_1.linearity.png", "Model A: fitted values against residuals", wxColour(30, 150, 30)},
    {"1.lmm.model_2.linearity.png", "Model B: fitted values against residuals", wxColour(30, 30, 200)},
};
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

std::string reportText(const std::string& headline, const std::string& note) {
  std::ostringstream text;
  text << "pelvox-report\t1\n"
       << "headline\t" << headline << "\n"
       << "note\t" << note << "\n"
       << "table\tBoth models\n"
       << "row\tModel\tParameters\tLog-likelihood\tAIC\tBIC\n"
       << "row\tModel B\t4\t-512.30\t1032.60\t1046.10\n"
       << "row\tModel A\t6\t-491.23\t994.46\t1014.70\n"
       << "end\n"
       << "heading\tEffect of cond (model A)\n"
       << "table\tFixed effects of model A\n"
       << "row\tTerm\tEstimate\t95% CI\n"
       << "row\tcondB\t12.40\t[8.10, 16.70]\n"
       << "end\n";
  for (const Picture& picture : kPictures)
    text << "image\tdata.csv." << picture.tail << "\t" << picture.caption << "\n";
  return text.str();
}

const char* const kHeadline = "Model A fits better than model B: \xCF\x87\xC2\xB2(2) = 42.14, p < .001";
const char* const kNote = "Model B is nested in model A, so the likelihood-ratio test applies.";

// A PNG as R's png() leaves one: white, with a large block of colour.
void writePicture(const std::string& path, const wxColour& colour) {
  wxImage image(kPictureWidth, kPictureHeight);
  image.SetRGB(wxRect(0, 0, kPictureWidth, kPictureHeight), 255, 255, 255);
  image.SetRGB(wxRect(40, 40, kPictureWidth - 80, kPictureHeight - 80), colour.Red(), colour.Green(),
               colour.Blue());
  // The program's own handler only reads PNG; wx's libpng one writes it.
  wxPNGHandler writer;
  wxFileOutputStream out(path);
  ASSERT_TRUE(out.IsOk() && writer.SaveFile(&image, out, false)) << path;
}

// Runs `command` through the shell in a thread of its own while this one
// keeps handling events (the test program may be the one that must answer
// it, as the clipboard's owner is), and gives its standard output.
std::string outputWhileHandlingEvents(const std::string& command, const std::string& outputPath) {
  std::atomic<bool> done{false};
  std::thread run([&] {
    const std::string line = command + " > '" + outputPath + "' 2>/dev/null";
    [[maybe_unused]] const int status = std::system(line.c_str());
    done = true;
  });
  // Generous: OCR of a large picture on a loaded machine takes a while.
  const bool ended = WaitFor(
      "`" + command + "` to end", [&done] { return done.load(); }, 180000);
  run.join();
  EXPECT_TRUE(ended) << command;
  return TestFiles::readFile(outputPath);
}

// An environment variable set to `value` for as long as this lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : m_Name(name) {
    const char* old = std::getenv(name);
    m_Had = old != nullptr;
    if (old) m_Old = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (m_Had)
      setenv(m_Name, m_Old.c_str(), 1);
    else
      unsetenv(m_Name);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* m_Name;
  bool m_Had = false;
  std::string m_Old;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ResultsContentTest : public testing::Test {
 protected:
  void SetUp() override {
    m_OldAssertHandler = wxSetAssertHandler(ResultsGuiTest::failOnAssert);
    TestFiles::resetDataStore();
    m_Dir = TestFiles::makeTempDir();
    m_UserFolder = std::make_unique<ResultsGuiTest::UserFolder>(m_Dir);
    LMMdata::m_InputFilePath = m_Dir + "/data.csv";
    LMMdata::BackslashToVirgule();
    LMMdata::m_IComparison = 1;
  }
  void TearDown() override {
    wxSetAssertHandler(m_OldAssertHandler);
    m_UserFolder.reset();
    GuiTest::destroyAllWindows();
    TestFiles::removeAll(m_Dir);
  }
  std::string file(const std::string& tail) const { return m_Dir + "/data.csv." + tail; }

  void writeReport(const std::string& headline = kHeadline, const std::string& note = kNote) {
    TestFiles::writeFile(file("1.Report.txt"), reportText(headline, note));
    TestFiles::writeFile(file("1.Result"), "2,42.14,7.1e-10\n");
    for (const Picture& picture : kPictures) writePicture(file(picture.tail), picture.colour);
  }

  ResultsFrame* openResults(unsigned n = 1) {
    ResultsFrame* frame = ResultsFrame::open(n, nullptr, ResponseKind::Measurement);
    OnScreen::waitUntilPlaced(frame);
    return frame;
  }

  // The screen now, saved under `name` in the screenshot folder.
  wxImage screen(const std::string& name) {
    const std::string path = GuiTest::screenshotDir() + "/" + name;
    EXPECT_TRUE(GuiTest::screenshot(path));
    wxImage shot;
    EXPECT_TRUE(shot.LoadFile(path, wxBITMAP_TYPE_PNG)) << path;
    return shot;
  }

  // The words tesseract reads in the window's rectangle of the screen,
  // enlarged three times first (it reads small screen fonts poorly).
  std::string wordsIn(wxWindow* window, const std::string& name) {
    const std::string shot = GuiTest::screenshotDir() + "/" + name;
    EXPECT_TRUE(GuiTest::screenshot(shot));
    const wxRect rect = window->GetScreenRect();
    const std::string enlarged = m_Dir + "/ocr.png";
    std::ostringstream crop;
    crop << "convert '" << shot << "' -crop " << rect.width << "x" << rect.height << "+" << rect.x << "+"
         << rect.y << " -resize 300% '" << enlarged << "'";
    EXPECT_EQ(0, std::system(crop.str().c_str())) << crop.str();
    // One thread: tesseract's own threads slow it down many times over when
    // other tests run beside it.
    return outputWhileHandlingEvents("OMP_THREAD_LIMIT=1 tesseract '" + enlarged + "' stdout",
                                     m_Dir + "/ocr.txt");
  }

  std::string m_Dir;
  std::unique_ptr<ResultsGuiTest::UserFolder> m_UserFolder;
  wxAssertHandler_t m_OldAssertHandler = nullptr;
};

TEST_F(ResultsContentTest, HeadlineAndTableAreOnScreenWithoutAClick) {
  writeReport();
  ResultsFrame* results = openResults();
  const wxRect work = wxDisplay(0u).GetClientArea();
  EXPECT_TRUE(work.Contains(results->GetScreenRect()));
  // The first table ends within the content's visible part.
  ReportView* view = results->reportView();
  EXPECT_LE(view->heightThroughFirstTable(), view->GetClientSize().y);
  EXPECT_TRUE(view->IsShownOnScreen());

  const std::string words = wordsIn(view, "results_content.png");
  for (const char* expected :
       {"Model A fits better than model B", "42.14", "nested in model A", "Both models", "Log-likelihood",
        "Parameters", "-491.23", "994.46", "1046.10", "1032.60"})
    EXPECT_TRUE(contains(words, expected)) << "\"" << expected << "\" not read in:\n" << words;
  // Every button of the window is still there, and the two new ones.
  for (int id : {CommandId::SummaryA, CommandId::SummaryB, CommandId::FittedVsResidualA,
                 CommandId::NormalityA, CommandId::FittedVsResidualB, CommandId::NormalityB,
                 CommandId::Comparison, CommandId::CopyResults, CommandId::ReportPage})
    EXPECT_TRUE(results->FindWindow(id) && results->FindWindow(id)->IsShownOnScreen()) << id;
  EXPECT_EQ("Copy", wxStripMenuCodes(results->FindWindow(CommandId::CopyResults)->GetLabel()).utf8_string());
  EXPECT_EQ("Report", wxStripMenuCodes(results->FindWindow(CommandId::ReportPage)->GetLabel()).utf8_string());
}

TEST_F(ResultsContentTest, ThumbnailsAreDrawnAndAClickOpensThePictureLarge) {
  writeReport();
  ResultsFrame* results = openResults();
  ReportView* view = results->reportView();
  ASSERT_EQ(std::size(kPictures), view->thumbnailCount());
  const wxImage shot = screen("results_thumbnails.png");
  for (std::size_t i = 0; i < std::size(kPictures); ++i) {
    SCOPED_TRACE(kPictures[i].caption);
    const wxRect rect = view->thumbnailRect(i);
    ASSERT_FALSE(rect.IsEmpty());
    // The window opened tall enough for them.
    ASSERT_TRUE(wxRect(view->GetClientSize()).Contains(rect)) << rect.x << "," << rect.y;
    EXPECT_LE(rect.width, view->FromDIP(ReportView::kThumbnailWidth));
    EXPECT_NEAR(static_cast<double>(rect.width) / rect.height, 4.0 / 3.0, 0.05);
    const wxPoint centre = view->ClientToScreen(rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2));
    const wxColour& colour = kPictures[i].colour;
    EXPECT_NEAR(colour.Red(), shot.GetRed(centre.x, centre.y), 8);
    EXPECT_NEAR(colour.Green(), shot.GetGreen(centre.x, centre.y), 8);
    EXPECT_NEAR(colour.Blue(), shot.GetBlue(centre.x, centre.y), 8);
  }

  // A real click on the second thumbnail.
  const wxRect second = view->thumbnailRect(1);
  const wxPoint onThumbnail = second.GetPosition() + wxSize(second.width / 2, second.height / 2);
  ASSERT_TRUE(OnScreen::pointAt(view, onThumbnail));
  // Over the view, the pointer is put on the thumbnail itself.
  wxUIActionSimulator mouse;
  const wxPoint target = view->ClientToScreen(onThumbnail);
  mouse.MouseMove(target);
  ASSERT_TRUE(WaitFor("the pointer on the thumbnail", [&] { return wxGetMousePosition() == target; }));
  mouse.MouseClick();
  const std::string title = "Model A: fitted values against residuals, comparison 1";
  ASSERT_TRUE(WaitFor("the picture's window", [&] { return GuiTest::findTopLevel(title) != nullptr; }));
  auto* large = dynamic_cast<ImageWindow*>(GuiTest::findTopLevel(title));
  ASSERT_NE(nullptr, large);
  EXPECT_EQ(results, large->GetParent());
  ASSERT_TRUE(OnScreen::waitUntilPlaced(large));
  const wxRect work = wxDisplay(0u).GetClientArea();
  EXPECT_TRUE(work.Contains(large->GetScreenRect()));
  const wxRect picture = large->pictureRect();
  EXPECT_GT(picture.width, second.width);
  EXPECT_NEAR(static_cast<double>(picture.width) / picture.height, 4.0 / 3.0, 0.02);
  const wxImage bigShot = screen("results_picture_window.png");
  const wxPoint middle =
      large->ClientToScreen(picture.GetPosition() + wxSize(picture.width / 2, picture.height / 2));
  EXPECT_NEAR(30, bigShot.GetRed(middle.x, middle.y), 8);
  EXPECT_NEAR(150, bigShot.GetGreen(middle.x, middle.y), 8);

  // Smaller, it keeps the picture's shape.
  large->SetClientSize(400, 600);
  WaitFor("the new size", [&] { return large->GetClientSize() == wxSize(400, 600); });
  EXPECT_NEAR(static_cast<double>(large->pictureRect().width) / large->pictureRect().height, 4.0 / 3.0, 0.02);
  EXPECT_EQ(400, large->pictureRect().width);

  OnScreen::waitUntilActive(large);
  wxUIActionSimulator().Char(WXK_ESCAPE);
  EXPECT_TRUE(
      WaitFor("the picture's window to close", [&] { return GuiTest::findTopLevel(title) == nullptr; }));
}

TEST_F(ResultsContentTest, CopyPutsTheAnswerOnTheClipboardAsTextAndAsHtml) {
  struct Case {
    const char* what;
    bool page;  // the report page is there
  };
  for (const Case& c : {Case{"from the report page", true}, Case{"made from the content", false}}) {
    SCOPED_TRACE(c.what);
    writeReport("Model A <b>fits</b> better & more", kNote);
    const std::string fragment =
        "<p class=\"headline\">From the page</p><table><tr><td>42.14</td></tr></table>";
    if (c.page)
      TestFiles::writeFile(file("1.Report.html"),
                           "<html><body><h1>Report</h1><!--copy-->" + fragment +
                               "<!--/copy--><img src=\"data:image/png;base64,AAAA\"></body></html>");
    else
      TestFiles::removeAll(file("1.Report.html"));
    ResultsFrame* results = openResults();
    GuiTest::clickButton(results, CommandId::CopyResults);

    const std::string text = outputWhileHandlingEvents("xclip -selection clipboard -o", m_Dir + "/text.txt");
    EXPECT_EQ(0u, text.find("Model A <b>fits</b> better & more\n")) << text;
    EXPECT_TRUE(contains(text, "Model\tParameters\tLog-likelihood\tAIC\tBIC\n")) << text;
    EXPECT_TRUE(contains(text, "Model A\t6\t-491.23\t994.46\t1014.70\n")) << text;
    EXPECT_TRUE(contains(text, "condB\t12.40\t[8.10, 16.70]\n")) << text;
    EXPECT_FALSE(contains(text, ".png")) << text;

    const std::string html =
        outputWhileHandlingEvents("xclip -selection clipboard -o -t text/html", m_Dir + "/html.txt");
    if (c.page) {
      EXPECT_TRUE(contains(html, fragment)) << html;
      EXPECT_FALSE(contains(html, "<h1>")) << html;
      EXPECT_FALSE(contains(html, "data:image")) << html;
    } else {
      EXPECT_TRUE(contains(html, "Model A &lt;b&gt;fits&lt;/b&gt; better &amp; more")) << html;
      EXPECT_TRUE(contains(html, "<td>-491.23</td>")) << html;
      EXPECT_TRUE(contains(html, "<table border=\"1\"")) << html;
    }
    results->Destroy();
    GuiTest::flush();
  }
}

std::vector<TextWindow*> textWindows() {
  std::vector<TextWindow*> found;
  for (wxTopLevelWindow* window : GuiTest::topLevelWindows())
    if (auto* text = dynamic_cast<TextWindow*>(window)) found.push_back(text);
  return found;
}

TEST_F(ResultsContentTest, SummariesOpenSideBySideAndLeaveTheResultsWindowUsable) {
  writeReport();
  TestFiles::writeFile(file("1.lmm.model_1.summary.txt"), "Linear mixed model fit by REML\nmodel A\n");
  TestFiles::writeFile(file("1.lmm.model_2.summary.txt"), "Linear mixed model fit by REML\nmodel B\n");
  ResultsFrame* results = openResults();
  ModalExpect::withoutDialogs([&] {
    GuiTest::clickButton(results, CommandId::SummaryA);
    GuiTest::clickButton(results, CommandId::SummaryB);
    GuiTest::clickButton(results, CommandId::Comparison);
  });
  auto* a = dynamic_cast<TextWindow*>(GuiTest::findTopLevel("Model A summary, comparison 1"));
  auto* b = dynamic_cast<TextWindow*>(GuiTest::findTopLevel("Model B summary, comparison 1"));
  auto* comparison = dynamic_cast<TextWindow*>(GuiTest::findTopLevel("Comparison 1"));
  ASSERT_TRUE(a && b && comparison);
  for (TextWindow* window : {a, b, comparison}) {
    EXPECT_FALSE(window->IsModal());
    EXPECT_EQ(results, window->GetParent());
    EXPECT_TRUE(WaitFor("the window on the screen", [window] { return window->IsShownOnScreen(); }));
  }
  EXPECT_EQ("Linear mixed model fit by REML\nmodel A\n", a->getText().utf8_string());
  EXPECT_EQ("Linear mixed model fit by REML\nmodel B\n", b->getText().utf8_string());
  EXPECT_EQ(0u, comparison->getText().utf8_string().find("Chi-squared(2) = 42.14, p = 7.1e-10\n"));
  OnScreen::waitUntilPlaced(a);
  OnScreen::waitUntilPlaced(b);
  EXPECT_FALSE(a->GetScreenRect().Intersects(b->GetScreenRect()));
  EXPECT_TRUE(results->IsEnabled());
  GuiTest::screenshot(GuiTest::screenshotDir() + "/results_summaries_side_by_side.png");

  // A second press shows the window already open.
  GuiTest::clickButton(results, CommandId::SummaryA);
  EXPECT_EQ(3u, textWindows().size());
  // Escape closes the window that has the keyboard, and only it.
  OnScreen::pointAt(a->textControl(), wxPoint(20, 20));
  a->Raise();
  OnScreen::waitUntilActive(a);
  wxUIActionSimulator().Char(WXK_ESCAPE);
  EXPECT_TRUE(WaitFor("model A's summary to close",
                      [] { return GuiTest::findTopLevel("Model A summary, comparison 1") == nullptr; }));
  EXPECT_EQ(2u, textWindows().size());
}

TEST_F(ResultsContentTest, EachWindowKeepsItsOwnComparisonsAnswer) {
  const std::vector<std::string> headlines = {"First answer: model A fits better",
                                              "Second answer: no difference",
                                              "Third answer: model B fits better"};
  std::vector<ResultsFrame*> windows;
  for (unsigned n = 1; n <= 3; ++n) {
    TestFiles::writeFile(file(std::to_string(n) + ".Report.txt"),
                         "pelvox-report\t1\nheadline\t" + headlines[n - 1] + "\n");
    LMMdata::m_IComparison = n;
    windows.push_back(openResults(n));
  }
  for (unsigned n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ResultsFrame* window = windows[n - 1];
    EXPECT_EQ(headlines[n - 1], window->getContent().headline);
    const std::string shown = window->reportView()->ToText().utf8_string();
    for (unsigned other = 1; other <= 3; ++other)
      EXPECT_EQ(other == n, contains(shown, headlines[other - 1]));
  }
  windows[0]->Raise();
  const std::string words = wordsIn(windows[0]->reportView(), "results_first_of_three.png");
  EXPECT_TRUE(contains(words, "First answer")) << words;
}

// The right edge of the page's rightmost word, in page coordinates.
int rightmostWord(const wxHtmlCell* cell) {
  int right = 0;
  for (; cell; cell = cell->GetNext()) {
    if (dynamic_cast<const wxHtmlWordCell*>(cell))
      right = std::max(right, cell->GetAbsPos().x + cell->GetWidth());
    right = std::max(right, rightmostWord(cell->GetFirstChild()));
  }
  return right;
}

// The width GTK has given the control on the screen (the toolkit's own
// figure follows a resize before the display does).
int widthOnScreen(wxWindow* control) {
  using AllocatedWidth = int (*)(void*);
  static const auto allocated =
      reinterpret_cast<AllocatedWidth>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
  return allocated ? allocated(control->GetHandle()) : -1;
}

// Resizes the window as a user does and waits until the window, its panel
// and the content below the buttons have taken the size on the screen.
void resizeAndWait(ResultsFrame* results, const wxSize& client) {
  results->SetClientSize(client);
  wxWindow* panel = GuiTest::controlsPanel(results);
  ReportView* view = results->reportView();
  const int width = client.x - 2 * view->FromDIP(10);
  EXPECT_TRUE(WaitFor("the content to follow the window's size", [&] {
    return results->GetClientSize() == client && panel->GetSize() == client && view->GetSize().x == width &&
           widthOnScreen(view) == width;
  }));
  GuiTest::flush();
}

TEST_F(ResultsContentTest, LongNoteWrapsToTheWindowsWidth) {
  std::string note = "This note is long:";
  for (int i = 0; i < 40; ++i) note += " the intervals are Wald intervals";
  note += " LASTWORD.";
  writeReport(kHeadline, note);
  ResultsFrame* results = openResults();
  ReportView* view = results->reportView();
  const auto pageHeight = [view] { return view->GetInternalRepresentation()->GetHeight(); };
  // At the narrowest the window allows, then wider: the text follows.
  resizeAndWait(results, wxSize(results->GetMinClientSize().x, results->GetClientSize().y + 200));
  EXPECT_FALSE(view->HasScrollbar(wxHORIZONTAL));
  EXPECT_LE(rightmostWord(view->GetInternalRepresentation()), view->GetClientSize().x);
  const int narrowHeight = pageHeight();
  const std::string words = wordsIn(view, "results_long_note.png");
  EXPECT_TRUE(contains(words, "LASTWORD")) << words;

  resizeAndWait(results, results->GetClientSize() + wxSize(500, 0));
  EXPECT_LT(pageHeight(), narrowHeight) << "the note takes fewer lines when wider";
  EXPECT_FALSE(view->HasScrollbar(wxHORIZONTAL));
  EXPECT_LE(rightmostWord(view->GetInternalRepresentation()), view->GetClientSize().x);
  EXPECT_GT(rightmostWord(view->GetInternalRepresentation()), view->GetClientSize().x - 200)
      << "the lines are long";
}

// What the window says instead of the answer, by what the comparison left.
struct MissingCase {
  const char* what;
  const char* report;  // the content file, or null for none
  bool result;         // the .Result file is there
  bool stopped;        // R stopped, its reason in the Error file
  const char* headline;
  const char* note;  // the start of the last note
};

TEST_F(ResultsContentTest, MissingOrDamagedReportSaysWhy) {
  const MissingCase cases[] = {
      {"never run", nullptr, false, false, "", "There is no report of this comparison (no file "},
      {"run by an earlier Pelvox", nullptr, true, false, "Chi-squared(2) = 42.14, p = 7.1e-10",
       "There is no report of this comparison (no file "},
      {"stopped in R", nullptr, false, true, "", "There is no report of this comparison (no file "},
      {"damaged", "\x89PNG\r\n", true, false, "Chi-squared(2) = 42.14, p = 7.1e-10",
       "The report of this comparison cannot be read: "},
      {"empty", "pelvox-report\t1\n", true, false, "Chi-squared(2) = 42.14, p = 7.1e-10",
       "The report of this comparison is empty: "},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* tail : {"1.Report.txt", "1.Result", "1.R", "1.Error.txt"})
      TestFiles::removeAll(file(tail));
    if (c.report) TestFiles::writeFile(file("1.Report.txt"), c.report);
    if (c.result) TestFiles::writeFile(file("1.Result"), "2,42.14,7.1e-10\n");
    if (c.stopped) {
      TestFiles::writeFile(file("1.R"), "# the script\n");
      std::filesystem::last_write_time(
          file("1.R"), std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
      TestFiles::writeFile(file("1.Error.txt"), "Model B could not be fitted: singular\n");
    }
    ResultsFrame* results = openResults();
    const ReportContent& shown = results->getContent();
    EXPECT_EQ(c.headline, shown.headline);
    ASSERT_FALSE(shown.blocks.empty());
    const std::string& note = shown.blocks.back().text;
    EXPECT_EQ(0u, note.find(c.note)) << note;
    EXPECT_TRUE(contains(note, file("1.Report.txt"))) << note;
    if (c.stopped) {
      EXPECT_TRUE(contains(note, "R stopped before the comparison was complete: Model B could not be fitted"))
          << note;
    }
    const std::string text = results->reportView()->ToText().utf8_string();
    EXPECT_TRUE(contains(text, c.note)) << text;
    // Copy puts on the clipboard what is shown.
    GuiTest::clickButton(results, CommandId::CopyResults);
    const std::string copied =
        outputWhileHandlingEvents("xclip -selection clipboard -o", m_Dir + "/text.txt");
    EXPECT_TRUE(contains(copied, c.note)) << copied;
    results->Destroy();
    GuiTest::flush();
  }
}

TEST_F(ResultsContentTest, ReportWithoutItsPageSaysWhy) {
  writeReport();
  ResultsFrame* results = openResults();
  const std::string page = file("1.Report.html");
  wxTEST_DIALOG(GuiTest::clickButton(results, CommandId::ReportPage),
                ModalExpect::ExpectBox(
                    "Report", ResultsFrame::reportPageMissingText(page, "", file("1.Rout")), kInformation)
                    .from(results));
  EXPECT_EQ(0u, ResultsFrame::reportPageMissingText(page, "", file("1.Rout"))
                    .find("There is no report page of this comparison: there is no file\n" + page + "\n"));
}

// The desktop's browser for HTML files is one written by the test, which
// notes what it was given; it is found however the toolkit looks for it:
// as the registered program for HTML (the XDG data and config folders are
// the test's) or through the desktop's opener (first on the search path).
TEST_F(ResultsContentTest, ReportOpensThePageInTheDesktopsBrowser) {
  writeReport();
  const std::string page = file("1.Report.html");
  TestFiles::writeFile(page, "<html><body><!--copy--><p>H</p><!--/copy--></body></html>");
  const std::string programs = m_Dir + "/programs";
  const std::string given = m_Dir + "/browser-was-given";
  std::filesystem::create_directories(programs + "/applications");
  const std::string browser =
      "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + given + ".part'\nmv '" + given + ".part' '" + given + "'\n";
  for (const char* name : {"/pelvox-test-browser", "/xdg-open"}) {
    TestFiles::writeFile(programs + name, browser);
    std::filesystem::permissions(programs + name, std::filesystem::perms::owner_all);
  }
  TestFiles::writeFile(programs + "/applications/pelvox-test-browser.desktop",
                       "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + programs +
                           "/pelvox-test-browser %u\nMimeType=text/html;x-scheme-handler/file;\n");
  TestFiles::writeFile(m_Dir + "/mimeapps.list",
                       "[Default Applications]\ntext/html=pelvox-test-browser.desktop\n");
  const ScopedVariable dataHome("XDG_DATA_HOME", programs);
  const ScopedVariable dataDirs("XDG_DATA_DIRS", programs);
  const ScopedVariable searchPath("PATH", programs + ":" + std::getenv("PATH"));

  ResultsFrame* results = openResults();
  ModalExpect::withoutDialogs([&] { GuiTest::clickButton(results, CommandId::ReportPage); });
  ASSERT_TRUE(WaitFor("the browser to be started", [&] { return TestFiles::exists(given); }));
  const std::string opened = TestFiles::readFile(given);
  EXPECT_TRUE(contains(opened, "data.csv.1.Report.html")) << opened;
  EXPECT_TRUE(contains(opened, page.substr(page.rfind('/', page.rfind('/') - 1)))) << opened;
}

// With no browser at all, neither registered nor reachable through an
// opener, the box says so and where the page is.
TEST_F(ResultsContentTest, ReportWithoutABrowserSaysWhereThePageIs) {
  writeReport();
  const std::string page = file("1.Report.html");
  TestFiles::writeFile(page, "<html><body><p>H</p></body></html>");
  const std::string nothing = m_Dir + "/no-programs";
  std::filesystem::create_directories(nothing);
  const ScopedVariable dataHome("XDG_DATA_HOME", nothing);
  const ScopedVariable dataDirs("XDG_DATA_DIRS", nothing);
  const ScopedVariable searchPath("PATH", nothing);
  const ScopedVariable browserVariable("BROWSER", "");
  ResultsFrame* results = openResults();
  wxTEST_DIALOG(
      GuiTest::clickButton(results, CommandId::ReportPage),
      ModalExpect::ExpectBox("Report", ResultsFrame::noBrowserText(page), kInformation).from(results));
  EXPECT_EQ("No web browser could be started to show the report page. It is saved as\n" + page + "\n",
            ResultsFrame::noBrowserText(page));
}

// A column title or level written into the report shows as the text it is.
TEST_F(ResultsContentTest, HostileTextShowsAsText) {
  const std::string hostile = "<img src=x onerror=alert(1)> & <b>not bold</b>";
  TestFiles::writeFile(file("1.Report.txt"),
                       "pelvox-report\t1\nheadline\t" + hostile +
                           "\ntable\t</table><h1>caption\nrow\t<td>cell\nrow\t&amp;\nend\n");
  ResultsFrame* results = openResults();
  const std::string shown = results->reportView()->ToText().utf8_string();
  EXPECT_TRUE(contains(shown, hostile)) << shown;
  EXPECT_TRUE(contains(shown, "</table><h1>caption")) << shown;
  EXPECT_TRUE(contains(shown, "<td>cell")) << shown;
  EXPECT_TRUE(contains(shown, "&amp;")) << shown;
  const std::string page = ReportView::pageFor(results->getContent());
  EXPECT_FALSE(contains(page, "<b>not")) << page;
  EXPECT_FALSE(contains(page, "<img")) << page;
}

// A picture the report names but that cannot be read is an empty framed
// place with its caption; a click on it says which file could not be read.
TEST_F(ResultsContentTest, PictureThatCannotBeReadIsSaidSo) {
  writeReport();
  TestFiles::writeFile(file(kPictures[0].tail), "not a PNG");
  TestFiles::removeAll(file(kPictures[2].tail));
  ResultsFrame* results = openResults();
  ReportView* view = results->reportView();
  ASSERT_EQ(std::size(kPictures), view->thumbnailCount());
  const wxRect placeOfBroken = view->thumbnailRect(0);
  EXPECT_EQ(view->FromDIP(wxSize(ReportView::kThumbnailWidth, ReportView::kThumbnailHeight)),
            placeOfBroken.GetSize());
  const wxImage shot = screen("results_pictures_unreadable.png");
  const wxPoint centre = view->ClientToScreen(placeOfBroken.GetPosition() +
                                              wxSize(placeOfBroken.width / 2, placeOfBroken.height / 2));
  EXPECT_EQ(255, shot.GetRed(centre.x, centre.y));  // empty, the page's white
  for (std::size_t i : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(kPictures[i].caption);
    const wxRect rect = view->thumbnailRect(i);
    const wxPoint onThumbnail = rect.GetPosition() + wxSize(rect.width / 2, rect.height / 2);
    ASSERT_TRUE(OnScreen::pointAt(view, onThumbnail));
    wxUIActionSimulator mouse;
    const wxPoint target = view->ClientToScreen(onThumbnail);
    mouse.MouseMove(target);
    ASSERT_TRUE(WaitFor("the pointer on the thumbnail", [&] { return wxGetMousePosition() == target; }));
    bool told = false;
    wxTEST_DIALOG(
        {
          mouse.MouseClick();
          WaitFor("the box naming the picture", [&told] { return told; });
        },
        ModalExpect::ExpectBox("Picture", "The picture could not be read:\n" + file(kPictures[i].tail) + "\n",
                               kInformation)
            .from(results)
            .whenShown([&told](wxMessageDialog*) { told = true; }));
    EXPECT_TRUE(told);
  }
}

}  // namespace
