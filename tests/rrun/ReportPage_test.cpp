// The report page as a supervisor opens it: written by the script's own R
// functions (the compiled-in report.R) from lme4's test of two models, a
// table whose column title and caption are hostile markup and a PNG drawn by
// R's png(), then loaded by a real browser, Debian's headless Chromium. Its
// DOM must hold the hostile texts as text and no element they would make,
// and its screenshot must show the picture decoded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "RRunTest.h"
#include "data/RName.h"
#include "platform/Platform.h"
#include "rrun/RSources.h"
#include "support/HeadlessBrowser.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::shellQuoted;

const char* const kHostileTitle = "<img src=x onerror=alert(1)>";
const char* const kHostileCaption = "</table><script>document.title='changed'</script>";
const char* const kPageTitle = "Pelvox comparison 1: rt.csv";

std::string rString(const std::string& text) { return "\"" + RName::escapeString(text) + "\""; }

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The R that writes the page from the values assigned before it.
const char* const kPageCode = R"code(
suppressMessages(library(lme4))
source(report)
png(picture, width = 480, height = 360)
par(mar = c(0, 0, 0, 0), xaxs = "i", yaxs = "i")
plot.new()
rect(0, 0, 1, 1, col = "#FF0000", border = NA)
invisible(dev.off())
lmm.model_1 <- lmer(Reaction ~ Days + (Days | Subject), sleepstudy, REML = FALSE)
lmm.model_2 <- lmer(Reaction ~ Days + (1 | Subject), sleepstudy, REML = FALSE)
blocks <- c(comparisonBlocks(anova(lmm.model_1, lmm.model_2), notes = "Model B is nested in model A."),
  list(list(type = "table", caption = hostileCaption, header = c("Term", hostileTitle),
    rows = list(c("cond", "1.50"))),
  list(type = "image", file = picture, caption = "The effect of cond")))
writeReportPage(blocks, page, list(title = pageTitle,
  formulas = c("Model A" = "Reaction ~ Days + (Days | Subject)", "Model B" = "Reaction ~ Days + (1 | Subject)"),
  rows = "All 180 rows were used.", versions = reportVersions(), script = "rt.csv.1.R", dataFile = "rt.csv"))
cat("written")
)code";

// The page written by report.R: the comparison's own blocks, a table with the
// hostile title and caption, and a picture that is one red rectangle.
std::string writePage(const std::string& dir) {
  const std::string report = dir + "/report.R";
  const std::string picture = dir + "/rt.csv.1.effect_1.png";
  const std::string page = dir + "/rt.csv.1.Report.html";
  TestFiles::writeFile(report, std::string(RSources::report));
  const std::string values = "report <- " + rString(report) + "\npicture <- " + rString(picture) +
                             "\npage <- " + rString(page) + "\nhostileTitle <- " + rString(kHostileTitle) +
                             "\nhostileCaption <- " + rString(kHostileCaption) + "\npageTitle <- " +
                             rString(kPageTitle) + "\n";
  EXPECT_EQ(RRunTest::rPrints(values + kPageCode, dir, "page"), "written");
  return page;
}

// The pixels of a PNG as 8-bit RGB, by ImageMagick.
std::string rgbPixels(const std::string& png, const std::string& dir) {
  const std::string raw = dir + "/pixels.rgb";
  const std::string command = "convert " + shellQuoted(png) + " -depth 8 " + shellQuoted("rgb:" + raw);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return TestFiles::readFile(raw);
}

struct PixelCounts {
  size_t red = 0;
  size_t dark = 0;
};

PixelCounts countPixels(const std::string& rgb) {
  PixelCounts counts;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const auto r = static_cast<unsigned char>(rgb[i]);
    const auto g = static_cast<unsigned char>(rgb[i + 1]);
    const auto b = static_cast<unsigned char>(rgb[i + 2]);
    if (r > 240 && g < 20 && b < 20) ++counts.red;
    if (r < 100 && g < 100 && b < 100) ++counts.dark;
  }
  return counts;
}

class ReportPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HeadlessBrowser::available())
        << HeadlessBrowser::kChromium
        << " is missing: the report page is tested in Debian's Chromium (scripts/install-deps)";
    m_Page = writePage(m_Environment.dir());
    ASSERT_TRUE(TestFiles::exists(m_Page));
  }

  const std::string& dir() const { return m_Environment.dir(); }

  RRunTest::UserEnvironment m_Environment;
  std::string m_Page;
};

TEST_F(ReportPageTest, HostileTitlesAreTextInTheBrowsersDomAndNothingTheyWouldMakeExists) {
  const std::string text = HeadlessBrowser::dom(m_Page, dir());
  ASSERT_NE(text.find("</html>"), std::string::npos) << text;

  // UTF-8 read as such: the chi-squared sign of lme4's test.
  EXPECT_NE(text.find("<strong>Model A fits better than model B: \xcf\x87\xc2\xb2(2) = "), std::string::npos);
  EXPECT_NE(text.find("&lt;img src=x onerror=alert(1)&gt;</th>"), std::string::npos) << text;
  EXPECT_NE(text.find("&lt;/table&gt;&lt;script&gt;document.title='changed'&lt;/script&gt;"),
            std::string::npos);
  EXPECT_EQ(occurrences(text, "<script"), 0u);
  EXPECT_EQ(occurrences(text, "<table"), 2u);
  EXPECT_EQ(occurrences(text, "<img"), 1u);
  EXPECT_NE(text.find("<img src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  EXPECT_NE(text.find(std::string("<title>") + kPageTitle + "</title>"), std::string::npos);
  EXPECT_EQ(occurrences(text, "<!--copy-->"), 1u);
  EXPECT_EQ(occurrences(text, "<!--/copy-->"), 1u);
}

TEST_F(ReportPageTest, TheScreenshotShowsTheTextAndThePictureDecoded) {
  const std::string shot = dir() + "/page.png";
  ASSERT_TRUE(HeadlessBrowser::screenshot(m_Page, shot, dir(), 1000, 1400))
      << TestFiles::readFile(dir() + "/browser-shot.log");
  const std::string rgb = rgbPixels(shot, dir());
  ASSERT_EQ(rgb.size(), 1000u * 1400u * 3u);
  const PixelCounts counts = countPixels(rgb);
  // The picture is 480 by 360 pixels of red, shown whole; the text is dark.
  EXPECT_GT(counts.red, 480u * 360u * 9 / 10);
  EXPECT_GT(counts.dark, 2000u);
  // To look at it: PELVOX_KEEP_REPORT_SCREENSHOT=<file.png>
  if (const char* keep = std::getenv("PELVOX_KEEP_REPORT_SCREENSHOT"))
    TestFiles::writeFile(keep, TestFiles::readFile(shot));
}

}  // namespace
