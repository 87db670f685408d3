// The small-sample test end to end, as a user asks for it: ticked in the File
// menu, both models built from the menus, Compare Models with the real R
// (through the prepared R), and its line read in the Results box and at the
// top of the Comparison window.
#include <cmath>
#include <cstdint>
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

// 14 participants of 8 reaction times, as a ";" spreadsheet with decimal
// commas writes them.
std::string reactionTimes() {
  // Draws are taken in a fixed order, one per participant and then two per trial (cov, then the
  // noise in y), so adding or moving a call to uniform() changes every value after it.
  SeededUniform uniform(4242);
  std::ostringstream csv;
  csv << "y;participant;cond;cov\n" << std::fixed << std::setprecision(2);
  for (int p = 1; p <= 14; ++p) {
    const double participant = 60.0 * (uniform() - 0.5);
    for (int trial = 0; trial < 8; ++trial) {
      // With draws from 0 to 1, y runs from 450 (500 - 30 - 20) to 582 (500 + 30 + 12 + 20 + 20),
      // so it stays positive, as a reaction time must.
      const bool treated = trial % 2 == 1;
      const double cov = (trial % 4) + uniform();
      std::ostringstream y, c;
      y << std::fixed << std::setprecision(2)
        << 500.0 + participant + (treated ? 12.0 : 0.0) + 5.0 * cov + 40.0 * (uniform() - 0.5);
      c << std::fixed << std::setprecision(2) << cov;
      std::string yText = y.str(), cText = c.str();
      // A fixed format with two digits writes the point even for a whole number, so find() has
      // something to return: 500 becomes "500.00" and then "500,00".
      yText.replace(yText.find('.'), 1, ",");
      cText.replace(cText.find('.'), 1, ",");
      csv << yText << ";p" << p << ";" << (treated ? "trt" : "ctl") << ";" << cText << "\n";
    }
  }
  return csv.str();
}

// Empty lines in the middle are kept, so an index is the line's place in the text; a newline at
// the very end adds no extra line, and an empty text gives an empty vector.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

class SmallSampleCompareTest : public EndToEndTest {};

TEST_F(SmallSampleCompareTest, KenwardRogersLineLeadsTheResultsBoxAndTheComparisonWindow) {
  useData("rt.csv", reactionTimes());
  LMMdata::setRDirectory(ModelFrame::m_GuessedRDirectory);
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, CommandId::SmallSampleTest, true);
  // Without the setting the comparison would run as an ordinary one and fail much later, on its
  // headlines, so the test stops here.
  ASSERT_TRUE(LMMdata::m_SmallSampleTest);
  tickFixedTerms(model, 0);
  // Model B has cov but not cond. The models then differ by one coefficient, which is why F(1, and
  // Chi-squared(1) are expected below.
  tick(model, model->m_FixedMenus.at(1), {"Fixed Main Effects", "cov"}, true, true);
  tick(model, model->m_RandomMenus.at(0), {"participant", "Intercept only"});
  tick(model, model->m_RandomMenus.at(1), {"participant", "Intercept only"});

  const std::string report = compareForReport(model, 1);
  const std::vector<std::string> headlines = ComparisonHeadlines::read(output("1.Comparison.txt"));
  // The count has to be asserted, since the three headlines are read by index below.
  ASSERT_EQ(headlines.size(), 3u) << TestFiles::readFile(output("1.Comparison.txt"));
  // rfind() from position 0 can match only at the start, so this tests how the line begins and
  // leaves the second degrees of freedom and the values open.
  EXPECT_EQ(
      headlines[0].rfind("Small-sample test: Kenward-Roger's F test (pbkrtest's KRmodcomp, on REML fits), "
                         "F(1, ",
                         0),
      0u)
      << headlines[0];
  EXPECT_EQ(headlines[1].rfind("R-squared and ICC, model A: marginal R-squared ", 0), 0u) << headlines[1];
  EXPECT_EQ(headlines[2].rfind("R-squared and ICC, model B: marginal R-squared ", 0), 0u) << headlines[2];
  for (const std::string& headline : headlines) EXPECT_NE(report.find(headline), std::string::npos) << report;

  auto* results = dynamic_cast<ResultsFrame*>(GuiTest::findTopLevel("Results 1"));
  ASSERT_NE(nullptr, results);
  std::string window;
  window = ResultsGuiTest::pressForWindowText(results, CommandId::Comparison, "Comparison 1");
  const std::vector<std::string> lines = linesOf(window);
  // The chi-squared line comes first and headline i is on line i + 1, so three headlines need at
  // least four lines.
  ASSERT_GE(lines.size(), 4u) << window;
  EXPECT_EQ(lines[0].rfind("Chi-squared(1) = ", 0), 0u) << window;
  for (std::size_t i = 0; i < headlines.size(); ++i) EXPECT_EQ(lines[i + 1], headlines[i]) << window;
  // The result file keeps the chi-squared test's three values, alone.
  const std::string result = TestFiles::readFile(output("1.Result"));
  // Two commas and one newline mean a single line of three fields; a headline written into this
  // file as well would break the count.
  EXPECT_EQ(std::count(result.begin(), result.end(), ','), 2) << result;
  EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), 1) << result;
}

}  // namespace
