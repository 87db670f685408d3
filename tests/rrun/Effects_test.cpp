// The report of a comparison run by the real R: the effects of what the two
// models test (their estimates, marginal means and contrasts) in the
// Results window's content file and on the report page, with the effect and
// diagnostic plots as PNG images, and the numbers equal to lme4's and
// emmeans' own run by Rscript on the same data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "support/TestFiles.h"

namespace {

// Columns: participant, cond (three levels), cov, the response.
struct Row {
  std::string participant;
  std::string cond;
  double cov;
  std::string response;
};

double uniform(unsigned& state) { return (RRunTest::noise(state) + 1.0) / 2.0; }

int poissonDraw(double mean, unsigned& state) {
  const double limit = std::exp(-mean);
  int k = 0;
  for (double product = uniform(state); product > limit; product *= uniform(state)) ++k;
  return k;
}

// 18 participants of 12 rows, every kind from one linear predictor.
std::vector<Row> rows(ResponseKind::Kind kind) {
  const char* const levels[] = {"easy", "mid", "hard"};
  const double shift[] = {0.0, 0.5, 1.0};
  std::vector<Row> all;
  unsigned state = 4242u;
  for (int p = 1; p <= 18; ++p) {
    const double participant = 0.6 * RRunTest::noise(state);
    for (int j = 0; j < 12; ++j) {
      const double cov = ((j * 5 + p) % 9) / 3.0;
      const double eta = -0.4 + participant + shift[j % 3] + 0.3 * cov;
      Row row{"p" + std::to_string(p), levels[j % 3], cov, ""};
      if (kind == ResponseKind::TwoOutcomes)
        row.response = uniform(state) < 1.0 / (1.0 + std::exp(-eta)) ? "correct" : "error";
      else if (kind == ResponseKind::Count)
        row.response = std::to_string(poissonDraw(std::exp(0.5 + eta), state));
      else
        row.response = RRunTest::numberText(500.0 + 40.0 * eta + 25.0 * RRunTest::noise(state), true);
      all.push_back(row);
    }
  }
  return all;
}

// As a spreadsheet in a ";" country writes it.
std::string fileText(const std::vector<Row>& data) {
  std::string text = "participant;cond;cov;y\n";
  for (const Row& r : data)
    text += r.participant + ";" + r.cond + ";" + RRunTest::numberText(r.cov, true) + ";" + r.response + "\n";
  return text;
}

// The content file's records, each its fields.
using Records = std::vector<std::vector<std::string>>;

Records records(const std::string& text) {
  Records all;
  for (const std::string& line : RRunTest::lines(text)) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    all.push_back(fields);
  }
  return all;
}

// The header and rows of the table whose caption starts so.
Records table(const Records& all, const std::string& captionStart) {
  Records found;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].size() < 2 || all[i][0] != "table" || all[i][1].rfind(captionStart, 0) != 0) continue;
    for (std::size_t j = i + 1; j < all.size() && all[j][0] == "row"; ++j)
      found.emplace_back(all[j].begin() + 1, all[j].end());
    break;
  }
  return found;
}

// A number as the report prints it, and half a unit of its last decimal.
struct Printed {
  double value;
  double halfUnit;
};

Printed printed(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  const std::size_t point = text.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  return {std::stod(text), 0.5 * std::pow(10.0, -decimals) + 1e-12};
}

// "[lower, upper]"
std::pair<Printed, Printed> interval(const std::string& text) {
  const std::size_t comma = text.find(", ");
  return {printed(text.substr(1, comma - 1)), printed(text.substr(comma + 2, text.size() - comma - 3))};
}

void expectShows(const std::string& cell, double value) {
  const Printed shown = printed(cell);
  EXPECT_NEAR(shown.value, value, shown.halfUnit) << cell;
}

void expectInterval(const std::string& cell, double lower, double upper) {
  const auto [low, high] = interval(cell);
  EXPECT_NEAR(low.value, lower, low.halfUnit) << cell;
  EXPECT_NEAR(high.value, upper, high.halfUnit) << cell;
}

// ".038" for p = .038; "< .001" below .001.
void expectP(const std::string& cell, double p) {
  if (cell == "< .001")
    EXPECT_LT(p, 0.001);
  else
    expectShows(cell, p);
}

// A PNG's width and height from its header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& path) {
  const std::string bytes = TestFiles::readFile(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  const auto at = [&bytes](std::size_t i) {
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(bytes[i + k]);
    return value;
  };
  return {at(16), at(20)};
}

struct Kind {
  const char* what;
  ResponseKind::Kind kind;
  // The by-hand fit of model A: with one random intercept the script fits
  // generalized models by quadrature with 10 points, as its note says.
  const char* fit;
  const char* prepare;  // the by-hand response
  const char* scale;    // the means' column
  const char* ratio;    // the ratio's column, empty for none
  const char* contrast;
};

const Kind kKinds[] = {
    {"linear", ResponseKind::Measurement, "lmer(y ~ cond + cov + (1|participant), d, REML = FALSE)", "",
     "Mean", "", "Difference"},
    {"two outcomes", ResponseKind::TwoOutcomes,
     "glmer(y ~ cond + cov + (1|participant), d, family = binomial, nAGQ = 10)",
     "d$y <- as.numeric(d$y == \"correct\")\n", "Probability", "Odds ratio", "Odds ratio"},
    {"counts", ResponseKind::Count, "glmer(y ~ cond + cov + (1|participant), d, family = poisson, nAGQ = 10)",
     "", "Rate", "Rate ratio", "Rate ratio"},
};

class EffectsRunTest : public testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
    m_DataPath = m_Dir + "/data.csv";
  }

  void compare(const std::vector<Row>& data, ResponseKind::Kind kind,
               const std::vector<std::string>& formulas = {"cond + cov + (1|participant)",
                                                           "cov + (1|participant)"},
               bool smallSample = false) {
    TestFiles::resetDataStore();
    TestFiles::writeFile(m_DataPath, fileText(data));
    LMMdata::read(m_DataPath);
    ASSERT_TRUE(LMMdata::Classified(0, 3, {false, false, false, false}, {false, false, true, false}));
    ASSERT_TRUE(LMMdata::setResponseKind(kind, ResponseKind::Logit, std::nullopt));
    LMMdata::m_WorkOffline = true;
    LMMdata::setImageResolution(120);
    LMMdata::setSmallSampleTest(smallSample);
    LMMdata::write(formulas);
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    m_Report = LMMdata::RunR();
    ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << file(LMMdata::Output);
  }

  // lme4's Wald intervals and emmeans' means and Holm contrasts of model A,
  // fitted by Rscript to the same rows: "name|value|..." lines by kind.
  std::map<std::string, std::vector<std::vector<double>>> byHand(const std::vector<Row>& data,
                                                                 const Kind& kind) {
    const std::string plain = m_Dir + "/plain.csv";
    std::string text = "participant,cond,cov,y\n";
    for (const Row& r : data) {
      std::string response = r.response;
      std::replace(response.begin(), response.end(), ',', '.');
      text += r.participant + "," + r.cond + "," + RRunTest::numberText(r.cov, false) + "," + response + "\n";
    }
    TestFiles::writeFile(plain, text);
    const std::string out = RRunTest::rPrints(
        std::string("suppressMessages({library(lme4); library(emmeans)})\n"
                    "d <- read.csv(\"") +
            plain + "\")\nd$cond <- factor(d$cond)\n" + kind.prepare + "fit <- " + kind.fit +
            "\n"
            "line <- function(name, values) cat(paste(c(name, values), collapse = \"|\"), \"\\n\", sep = "
            "\"\")\n"
            "ci <- confint(fit, parm = \"beta_\", method = \"Wald\")\n"
            "for (name in c(\"condhard\", \"condmid\")) line(\"coef\", sprintf(\"%.12g\", "
            "c(fixef(fit)[name], "
            "ci[name, ])))\n"
            "means <- emmeans(fit, ~ cond, type = \"response\", lmer.df = \"asymptotic\")\n"
            "m <- as.data.frame(confint(means))\n"
            "for (i in seq_len(nrow(m))) line(\"mean\", sprintf(\"%.12g\", c(m[[2]][i], m$asymp.LCL[i], "
            "m$asymp.UCL[i])))\n"
            "s <- as.data.frame(summary(pairs(means, adjust = \"holm\"), type = \"response\"))\n"
            "c <- as.data.frame(confint(pairs(means), adjust = \"none\", type = \"response\"))\n"
            "for (i in seq_len(nrow(s))) line(\"contrast\", sprintf(\"%.12g\", c(s[[2]][i], c$asymp.LCL[i], "
            "c$asymp.UCL[i], s$p.value[i])))\n",
        m_Dir, "by-hand");
    std::map<std::string, std::vector<std::vector<double>>> values;
    for (const std::string& l : RRunTest::lines(out)) {
      std::stringstream in(l);
      std::string name;
      std::getline(in, name, '|');
      std::vector<double> numbers;
      for (std::string field; std::getline(in, field, '|');) numbers.push_back(std::stod(field));
      values[name].push_back(numbers);
    }
    return values;
  }

  std::string file(LMMdata::Suffix kind, int n = -1) const {
    return TestFiles::readFile(LMMdata::printPath(kind, n));
  }

  // A file's name beside the data file, as the content file gives it.
  std::string name(LMMdata::Suffix kind, int n) const {
    return LMMdata::printPath(kind, n).substr(m_Dir.size() + 1);
  }

  std::string m_Dir;
  std::string m_DataPath;
  std::string m_Report;
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

TEST_F(EffectsRunTest, EachKindsReportGivesLme4sAndEmmeansOwnNumbersWithItsPlots) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    const auto data = rows(kind.kind);
    compare(data, kind.kind);
    auto reference = byHand(data, kind);
    ASSERT_EQ(reference["coef"].size(), 2u);
    ASSERT_EQ(reference["mean"].size(), 3u);
    ASSERT_EQ(reference["contrast"].size(), 3u);

    const Records all = records(file(LMMdata::Report));
    ASSERT_FALSE(all.empty()) << file(LMMdata::Output);
    EXPECT_EQ(all[0], (std::vector<std::string>{"pelvox-report", "1"}));

    // Estimates in level order of R's coefficients (hard, mid against easy).
    const Records estimates = table(all, "Estimates of cond in model A");
    ASSERT_EQ(estimates.size(), 3u) << file(LMMdata::Report);
    const bool ratio = *kind.ratio != '\0';
    EXPECT_EQ(estimates[0].size(), ratio ? 8u : 6u);
    if (ratio) {
      EXPECT_EQ(estimates[0][4], kind.ratio);
    }
    for (std::size_t i = 0; i < 2; ++i) {
      const std::vector<double>& r = reference["coef"][i];
      expectShows(estimates[i + 1][1], r[0]);
      expectInterval(estimates[i + 1][3], r[1], r[2]);
      if (ratio) {
        expectShows(estimates[i + 1][4], std::exp(r[0]));
        expectInterval(estimates[i + 1][5], std::exp(r[1]), std::exp(r[2]));
      }
    }

    const Records means = table(all, "Estimated marginal means of cond (model A)");
    ASSERT_EQ(means.size(), 4u);
    EXPECT_EQ(means[0], (std::vector<std::string>{"cond", kind.scale, "95% CI"}));
    for (std::size_t i = 0; i < 3; ++i) {
      expectShows(means[i + 1][1], reference["mean"][i][0]);
      expectInterval(means[i + 1][2], reference["mean"][i][1], reference["mean"][i][2]);
    }

    const Records contrasts = table(all, "Pairwise contrasts of cond (model A)");
    ASSERT_EQ(contrasts.size(), 4u);
    EXPECT_EQ(contrasts[0], (std::vector<std::string>{"Contrast", kind.contrast, "95% CI", "z", "p (Holm)"}));
    for (std::size_t i = 0; i < 3; ++i) {
      const std::vector<double>& r = reference["contrast"][i];
      expectShows(contrasts[i + 1][1], r[0]);
      expectInterval(contrasts[i + 1][2], r[1], r[2]);
      expectP(contrasts[i + 1][4], r[3]);
    }

    // The plots: the effect of cond and both models' diagnostics, at the
    // resolution the program gave (120 dots per inch: 7 by 5 inches).
    std::vector<std::string> images;
    for (const auto& record : all)
      if (record[0] == "image") {
        EXPECT_EQ(record.size(), 3u);
        images.push_back(record.at(1));
      }
    EXPECT_EQ(images,
              (std::vector<std::string>{name(LMMdata::EffectImage, 1), name(LMMdata::LinearityImage, 1),
                                        name(LMMdata::NormalityImage, 1), name(LMMdata::LinearityImage, 2),
                                        name(LMMdata::NormalityImage, 2)}));
    for (const std::string& image : images)
      EXPECT_EQ(pngSize(m_Dir + "/" + image), std::make_pair(840u, 600u)) << image;

    const std::string page = file(LMMdata::ReportPage);
    EXPECT_NE(page.find("<!--copy-->"), std::string::npos);
    EXPECT_NE(page.find(means[1][1]), std::string::npos);
    EXPECT_NE(page.find("data:image/png;base64,"), std::string::npos);
    // The Comparison file's table names the models as the windows do.
    const std::string comparison = file(LMMdata::Comparison);
    EXPECT_NE(comparison.find("\nModel A: "), std::string::npos) << comparison;
    EXPECT_NE(comparison.find("\nModel B "), std::string::npos) << comparison;
    EXPECT_EQ(comparison.find("lmm.model_"), std::string::npos) << comparison;
    EXPECT_EQ(m_Report.find("report;"), std::string::npos) << m_Report;
  }
}

// Models that are not nested: the headline says the test does not apply,
// and each model's own term is shown from its own fit, with its plot.
TEST_F(EffectsRunTest, ModelsNotNestedShowEachOnesTermAndTheSmallSampleLine) {
  compare(rows(ResponseKind::Measurement), ResponseKind::Measurement,
          {"cond + (1|participant)", "cov + (1|participant)"}, true);
  const Records all = records(file(LMMdata::Report));
  ASSERT_GT(all.size(), 2u) << file(LMMdata::Output);
  EXPECT_EQ(all[1][0], "headline");
  EXPECT_NE(all[1].at(1).find("not nested"), std::string::npos) << all[1].at(1);
  std::vector<std::string> headings;
  std::size_t images = 0;
  bool smallSampleLine = false;
  for (const auto& record : all) {
    if (record[0] == "heading") headings.push_back(record.at(1));
    if (record[0] == "image" && record.at(1).find(".effect_") != std::string::npos) ++images;
    if (record[0] == "note" && record.at(1).rfind("Small-sample test: ", 0) == 0) smallSampleLine = true;
  }
  EXPECT_EQ(headings,
            (std::vector<std::string>{"Effect of cond (model A)", "Effect of cov (model B)", "Diagnostics"}));
  EXPECT_EQ(images, 2u);
  EXPECT_TRUE(smallSampleLine);
  EXPECT_FALSE(table(all, "Estimates of cov in model B").empty());
  EXPECT_EQ(m_Report.find("report;"), std::string::npos) << m_Report;
}

TEST_F(EffectsRunTest, WithoutTheReportTheComparisonIsTheSameAndNoReportFileIsWritten) {
  const auto data = rows(ResponseKind::TwoOutcomes);
  compare(data, ResponseKind::TwoOutcomes);
  const std::string withReport = file(LMMdata::Result);
  ASSERT_TRUE(TestFiles::exists(LMMdata::printPath(LMMdata::Report, -1)));
  RRunTest::EnvGuard never("PELVOX_REPORT", "never");
  compare(data, ResponseKind::TwoOutcomes);
  EXPECT_EQ(file(LMMdata::Result), withReport);
  for (LMMdata::Suffix kind : {LMMdata::Report, LMMdata::ReportPage, LMMdata::EffectImage})
    EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(kind, 1))) << kind;
  for (int n : {1, 2}) {
    EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::LinearityImage, n)));
    EXPECT_TRUE(TestFiles::exists(LMMdata::printPath(LMMdata::Linearity, n)));
  }
}

// Accuracy that rises on both sides of the covariate's middle: a model of a
// straight line in cov misses the curve, as its binned residuals show.
std::vector<Row> curvedOutcomes() {
  std::vector<Row> all;
  unsigned state = 977u;
  for (int p = 1; p <= 30; ++p)
    for (int j = 0; j < 30; ++j) {
      const double cov = j / 10.0;
      const double eta = 2.5 * (cov - 1.45) * (cov - 1.45) - 1.5;
      const bool correct = uniform(state) < 1.0 / (1.0 + std::exp(-eta));
      all.push_back({"p" + std::to_string(p), j % 2 ? "easy" : "hard", cov, correct ? "correct" : "error"});
    }
  return all;
}

TEST_F(EffectsRunTest, BinnedResidualsOutsideTheirBandsAreNamedInTheComparisonAndTheResultsBox) {
  compare(curvedOutcomes(), ResponseKind::TwoOutcomes, {"cov + (1|participant)", "(1|participant)"});
  const std::string said = "binned residuals lie outside their 95% bands (more than a tenth)";
  const std::string comparison = file(LMMdata::Comparison);
  EXPECT_NE(comparison.find(said), std::string::npos) << comparison;
  EXPECT_NE(m_Report.find(said), std::string::npos) << m_Report;
  std::size_t inReport = 0;
  for (const auto& record : records(file(LMMdata::Report)))
    if (record[0] == "note" && record.at(1).find(said) != std::string::npos) ++inReport;
  EXPECT_EQ(inReport, 1u);  // model A's line misses the curve; model B fits one probability
  EXPECT_NE(m_Report.find("Model A: the binned residuals show a pattern: "), std::string::npos) << m_Report;

  // A model with the curve in it shows no such pattern.
  compare(rows(ResponseKind::TwoOutcomes), ResponseKind::TwoOutcomes);
  EXPECT_EQ(file(LMMdata::Comparison).find(said), std::string::npos);
}

}  // namespace
