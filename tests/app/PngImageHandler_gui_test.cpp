// The program's PNG handler in wxImage, as the Results window loads R's
// plots: installed at start in place of any other, each kind of PNG loaded
// with its pixels and alpha, a file that is no PNG refused, and a plot with
// transparency shown on screen over its window's background.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/PngImageHandler.h"
#include "platform/PngDecoder.h"
#include "platform/PngSamples.h"
#include "support/GuiTest.h"
#include "support/OnScreen.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace {

// The samples are made once for the whole suite, since the tests only read them. The files that
// tests write themselves go to the same folder under other names, and windows are destroyed after
// each test.
class PngImageHandlerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_Folder = TestFiles::makeTempDir();
    PngSamples::make(s_Folder);
  }
  static void TearDownTestSuite() { TestFiles::removeAll(s_Folder); }
  void TearDown() override { GuiTest::destroyAllWindows(); }

  // An unknown name is recorded as a failure and gives an empty path. ADD_FAILURE is used because
  // gtest's fatal ASSERT macros work only in functions that return void.
  static std::string samplePath(const char* name) {
    for (const PngSamples::Sample& sample : PngSamples::samples())
      if (std::string(sample.name) == name) return PngSamples::path(s_Folder, sample);
    ADD_FAILURE() << "no sample " << name;
    return {};
  }

  static inline std::string s_Folder;
};

// A fatal check leaves only this function, so the caller's loop still goes on to its next sample.
void expectPixels(const wxImage& image, const PngSamples::Sample& sample) {
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetWidth(), static_cast<int>(sample.width));
  EXPECT_EQ(image.GetHeight(), static_cast<int>(sample.height));
  // Asked of opaque samples too: the handler has to give every image an alpha channel, and
  // GetAlpha below needs one.
  ASSERT_TRUE(image.HasAlpha());
  for (const PngSamples::Pixel& pixel : sample.pixels) {
    SCOPED_TRACE("pixel " + std::to_string(pixel.x) + "," + std::to_string(pixel.y));
    const int x = static_cast<int>(pixel.x), y = static_cast<int>(pixel.y);
    const std::array<unsigned char, 4> got = {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
                                              image.GetAlpha(x, y)};
    EXPECT_EQ(PngSamples::comparable(got.data()), PngSamples::comparable(pixel.rgba.data()));
  }
}

// wxInitAllImageHandlers offers wx's own PNG handler, so the lookup is repeated after it, by type
// and by extension. The cast gives null both for a missing handler and for one of another class.
TEST_F(PngImageHandlerTest, IsWxImagesPngHandlerEvenAfterWxInstallsItsOwn) {
  EXPECT_NE(dynamic_cast<PngImageHandler*>(wxImage::FindHandler(wxBITMAP_TYPE_PNG)), nullptr);
  wxInitAllImageHandlers();
  EXPECT_NE(dynamic_cast<PngImageHandler*>(wxImage::FindHandler(wxBITMAP_TYPE_PNG)), nullptr);
  EXPECT_NE(dynamic_cast<PngImageHandler*>(wxImage::FindHandler("png", wxBITMAP_TYPE_PNG)), nullptr);
}

TEST_F(PngImageHandlerTest, LoadsEveryKindOfPngWithItsAlpha) {
  for (const PngSamples::Sample& sample : PngSamples::samples()) {
    SCOPED_TRACE(sample.name);
    const wxString path = wxString::FromUTF8(PngSamples::path(s_Folder, sample));
    wxImage named;
    EXPECT_TRUE(named.LoadFile(path, wxBITMAP_TYPE_PNG));
    expectPixels(named, sample);
    // The kind found from the file's first bytes.
    wxImage found;
    EXPECT_TRUE(found.LoadFile(path, wxBITMAP_TYPE_ANY));
    expectPixels(found, sample);
  }
}

TEST_F(PngImageHandlerTest, FileThatIsNoPngIsRefused) {
  const std::string path = Platform::joinPath(s_Folder, "data.png");
  TestFiles::writeFile(path, "Participant;Cond;RT\n\"p1\";\"a\";512,3\n");
  const std::string cut = Platform::joinPath(s_Folder, "cut.png");
  const std::string whole = TestFiles::readFile(samplePath("r-opaque"));
  // Half of the bytes still start like a PNG, so here the refusal has to come from reading the
  // data, not from a wrong beginning as with data.png.
  TestFiles::writeFile(cut, whole.substr(0, whole.size() / 2));
  for (const std::string& file : {path, cut}) {
    // wx logs an error when a load fails, which a GUI program shows as a box; this silences the
    // log until the end of each round.
    const wxLogNull noErrorBox;
    wxImage image;
    EXPECT_FALSE(image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG)) << file;
    EXPECT_FALSE(image.IsOk()) << file;
  }
}

// The screen's pixel at a point, read from a picture of the whole screen.
std::optional<wxColour> screenPixel(const std::string& folder, const wxPoint& at) {
  const std::string shot = Platform::joinPath(folder, "screen.png");
  if (!GuiTest::screenshot(shot)) return std::nullopt;
  const std::string text = TestFiles::readFile(shot);
  const std::optional<RgbaImage> screen = PngDecoder::decode({text.begin(), text.end()});
  // The point comes from a window's position and may lie outside the picture, so it is checked
  // before it becomes an index.
  if (!screen || at.x < 0 || at.y < 0 || unsigned(at.x) >= screen->width || unsigned(at.y) >= screen->height)
    return std::nullopt;
  // Rows run from the top with four bytes per pixel: on a screen 800 wide, point (50, 5) starts at
  // (5 * 800 + 50) * 4 = 16200.
  const unsigned char* p = &screen->rgba[(std::size_t(at.y) * screen->width + at.x) * 4];
  return wxColour(p[0], p[1], p[2]);
}

// Allows each channel to be off by 2, since blending halves of 255 may round to 127 or 128. No
// colour at all is never near.
bool near(const std::optional<wxColour>& got, const wxColour& wanted) {
  const auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
  return got && close(got->Red(), wanted.Red()) && close(got->Green(), wanted.Green()) &&
         close(got->Blue(), wanted.Blue());
}

TEST_F(PngImageHandlerTest, PlotWithTransparencyIsShownOverTheWindowsBackground) {
  const wxImage plot(wxString::FromUTF8(samplePath("r-transparent")), wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(plot.IsOk());
  auto* frame = new wxFrame(nullptr, wxID_ANY, "PNG");
  auto* panel = new wxPanel(frame);
  // Pure green tells a correct blend from a fixed fill: half red gives (128, 128, 0) over it, but
  // (128, 0, 0) over black and (255, 128, 128) over white.
  const wxColour background(0, 255, 0);
  panel->SetBackgroundColour(background);
  auto* shown = new wxStaticBitmap(panel, wxID_ANY, wxBitmap(plot));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(shown, 0, wxALL, 20);
  panel->SetSizer(sizer);
  frame->SetClientSize(panel->GetBestSize());
  frame->Move(0, 0);
  frame->Show();
  // The bitmap's screen position is read only after this wait, because the window manager may
  // still move the frame.
  ASSERT_TRUE(OnScreen::waitUntilPlaced(frame));
  const wxPoint origin = shown->GetScreenPosition();
  // Half-transparent red over green, the transparent background, an opaque colour.
  struct Seen {
    wxPoint at;
    wxColour colour;
  };
  const std::vector<Seen> seen = {
      {{50, 5}, wxColour(128, 128, 0)}, {{350, 5}, background}, {{0, 25}, wxColour(0, 128, 64)}};
  for (const Seen& s : seen) {
    std::optional<wxColour> got;
    // The window may be painted some time after Show, so each try takes a new picture of the
    // screen. `got` keeps the last colour seen for the message.
    EXPECT_TRUE(WaitFor("the plot on screen",
                        [&] { return near(got = screenPixel(s_Folder, origin + s.at), s.colour); }))
        << s.at.x << "," << s.at.y << " shows " << (got ? got->GetAsString().utf8_string() : "nothing")
        << ", not " << s.colour.GetAsString().utf8_string();
  }
  // A picture for a person to look at; its result is not checked.
  GuiTest::screenshot(GuiTest::screenshotDir() + "/png-plot-with-transparency.png");
}

}  // namespace
