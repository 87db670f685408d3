// Covariates on a scale far from 1, run by the real R and lme4: reaction
// times in microseconds against a duration in milliseconds, where lme4
// fitted to the columns as they are fails to converge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "faults/FaultData.h"
#include "rrun/ComparisonScript.h"
#include "rrun/RSources.h"
#include "rrun/ScriptValues.h"
#include "support/TestFiles.h"

namespace {

// 20 participants by 12 items: the duration of each trial in milliseconds
// (about 1150 to 2800), the reaction time in microseconds (about 600,000),
// each participant with an intercept and a slope of duration of their own.
struct Trial {
  int participant;
  int item;
  double durationMs;
  long reactionUs;
};

std::vector<Trial> trials() {
  std::vector<Trial> all;
  unsigned state = 1u;
  std::vector<double> itemEffect;
  for (int i = 1; i <= 12; ++i) itemEffect.push_back(30000.0 * RRunTest::noise(state));
  for (int p = 1; p <= 20; ++p) {
    const double intercept = 60000.0 * RRunTest::noise(state);
    const double slope = 40.0 + 25.0 * RRunTest::noise(state);
    for (int i = 1; i <= 12; ++i) {
      const double duration = std::round((1000.0 + 150.0 * i + 400.0 * RRunTest::noise(state)) * 10.0) / 10.0;
      const double reaction = 600000.0 + intercept + itemEffect[static_cast<std::size_t>(i - 1)] +
                              slope * (duration - 2000.0) + 60000.0 * RRunTest::noise(state);
      all.push_back({p, i, duration, std::lround(reaction)});
    }
  }
  return all;
}

enum class Units { Milliseconds, Seconds };

// The milliseconds as a spreadsheet in a ";" country exports them (decimal
// commas); the same durations in seconds as a plain CSV.
std::string fileText(Units units) {
  const bool ms = units == Units::Milliseconds;
  const std::string sep = ms ? ";" : ",";
  std::ostringstream text;
  text << "subject" << sep << "item" << sep << "duration" << sep << "rt\n";
  for (const Trial& t : trials()) {
    std::ostringstream duration;
    duration << std::fixed << std::setprecision(ms ? 1 : 4) << (ms ? t.durationMs : t.durationMs / 1000.0);
    std::string d = duration.str();
    if (ms) d.replace(d.find('.'), 1, ",");
    text << "s" << t.participant << sep << "item" << t.item << sep << d << sep << t.reactionUs << "\n";
  }
  return text.str();
}

const std::vector<std::string> kCorrelated = {"duration + (duration|subject) + (1|item)",
                                              "(duration|subject) + (1|item)"};
const std::vector<std::string> kUncorrelated = {"duration + (duration||subject) + (1|item)",
                                                "(duration||subject) + (1|item)"};

std::vector<double> numbers(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  for (std::string value; std::getline(in, value, ',');) values.push_back(std::stod(value));
  return values;
}

class CovariateScalingTest : public testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
  }

  // Writes the file, classifies it (subject and item random, duration a
  // covariate, rt the response) and compares the two models.
  void compare(Units units, const std::vector<std::string>& formulas) {
    const std::string content = fileText(units);
    m_DataPath = m_Dir + (units == Units::Milliseconds ? "/rt-ms.csv" : "/rt-s.csv");
    TestFiles::resetDataStore();
    TestFiles::writeFile(m_DataPath, content);
    LMMdata::read(m_DataPath);
    ASSERT_TRUE(LMMdata::Classified(0, 3, {false, true, false, false}, {false, false, true, false}));
    LMMdata::m_WorkOffline = true;
    LMMdata::write(formulas);
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    m_Report = LMMdata::RunR();
    ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << file(LMMdata::Output);
    EXPECT_EQ(TestFiles::readFile(m_DataPath), content);
  }

  // What R prints for this code, run on the milliseconds as a plain CSV
  // read into d, lme4 loaded.
  std::string inR(const std::string& code) {
    const std::string plain = m_Dir + "/plain.csv";
    std::string text = fileText(Units::Milliseconds);
    for (char& c : text) c = c == ',' ? '.' : c == ';' ? ',' : c;
    TestFiles::writeFile(plain, text);
    return RRunTest::rPrints("suppressMessages(library(lme4))\nd <- read.csv(\"" + plain + "\")\n" + code,
                             m_Dir, "by-hand");
  }

  // lme4's result line for the two models fitted by hand to the milliseconds
  // divided by `divisor` (R code).
  std::string byHand(const std::vector<std::string>& formulas, const std::string& divisor) {
    return inR("d$duration <- d$duration / " + divisor +
               "\n"
               "a <- lmer(rt ~ " +
               formulas[0] + ", d, REML = FALSE)\nb <- lmer(rt ~ " + formulas[1] +
               ", d, REML = FALSE)\n"
               "t <- anova(a, b)\n"
               "cat(t[2, \"Df\"], t[2, \"Chisq\"], t[2, \"Pr(>Chisq)\"], sep = \",\")\ncat(\"\\n\")\n");
  }

  std::string file(LMMdata::Suffix kind, int n = -1) const {
    const std::string path = LMMdata::printPath(kind, n);
    return TestFiles::exists(path) ? TestFiles::readFile(path) : "";
  }
  std::string comparisonText() const {
    std::string text = file(LMMdata::Comparison);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  }

  // Two result lines that agree to the precision two optimizer runs can.
  static void expectSameResult(const std::string& a, const std::string& b) {
    const std::vector<double> x = numbers(a);
    const std::vector<double> y = numbers(b);
    ASSERT_EQ(x.size(), 3u) << a;
    ASSERT_EQ(y.size(), 3u) << b;
    EXPECT_EQ(x[0], y[0]) << a << " against " << b;
    EXPECT_NEAR(x[1], y[1], 1e-4 * y[1]) << a << " against " << b;
    EXPECT_NEAR(x[2], y[2], 1e-3 * y[2]) << a << " against " << b;
  }

  std::string m_Dir;
  std::string m_DataPath;
  std::string m_Report;
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

TEST_F(CovariateScalingTest, ThousandsAreFittedDividedByTheirDeviationAndConverge) {
  // lme4 on the columns as they are: model A fails to converge.
  EXPECT_EQ(inR("a <- suppressWarnings(lmer(rt ~ " + kCorrelated[0] +
                ", d, REML = FALSE))\n"
                "cat(any(grepl(\"failed to converge\", a@optinfo$conv$lme4$messages)))\n"),
            "TRUE");

  compare(Units::Milliseconds, kCorrelated);
  EXPECT_EQ(file(LMMdata::Result), byHand(kCorrelated, "sd(d$duration)"));
  const std::string warnings = file(LMMdata::Warning);
  EXPECT_EQ(warnings.find("converge"), std::string::npos) << warnings;
  EXPECT_EQ(m_Report.find("second optimizer"), std::string::npos) << m_Report;
  const std::string divisor = inR("cat(format(sd(d$duration), digits = 7))");
  EXPECT_NE(
      warnings.find("\nduration;standard deviation " + divisor +
                    ", outside 0.1 to 10: fitted divided by it, with the results per unit of the column"),
      std::string::npos)
      << warnings;
  const std::string comparison = comparisonText();
  EXPECT_NE(comparison.find("both models were fitted with the covariate 'duration' divided: 'duration' by " +
                            divisor + " (its standard deviation over the rows used"),
            std::string::npos)
      << comparison;
  EXPECT_EQ(comparison.find("converge"), std::string::npos) << comparison;
  EXPECT_NE(file(LMMdata::Output)
                .find("\n#'duration' is fitted divided by " + divisor +
                      ", its standard deviation over the rows used\n"),
            std::string::npos);
  for (int n : {1, 2})
    EXPECT_NE(file(LMMdata::Summary, n).find("\nIn the units of the data file\n"), std::string::npos);
}

TEST_F(CovariateScalingTest, TheSameDurationsInSecondsGiveTheSameResult) {
  compare(Units::Milliseconds, kCorrelated);
  const std::string milliseconds = file(LMMdata::Result);
  compare(Units::Seconds, kCorrelated);
  // Seconds have a standard deviation of about 0.6: fitted as they are.
  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Warning, -1))) << file(LMMdata::Warning);
  EXPECT_EQ(comparisonText().find("divided"), std::string::npos) << comparisonText();
  EXPECT_EQ(file(LMMdata::Summary, 1).find("In the units of the data file"), std::string::npos);
  expectSameResult(file(LMMdata::Result), milliseconds);
}

// Dividing (unlike centring) leaves a model with uncorrelated slopes the
// same model: the milliseconds divided by their deviation, the seconds as
// they are and lme4 by hand on milliseconds divided by 1000 agree.
TEST_F(CovariateScalingTest, UncorrelatedSlopesGiveTheSameResultForTwoDivisors) {
  compare(Units::Milliseconds, kUncorrelated);
  const std::string milliseconds = file(LMMdata::Result);
  EXPECT_EQ(milliseconds, byHand(kUncorrelated, "sd(d$duration)"));
  compare(Units::Seconds, kUncorrelated);
  expectSameResult(file(LMMdata::Result), milliseconds);
  expectSameResult(byHand(kUncorrelated, "1000"), milliseconds);
}

// Divided, a covariate far from zero (about 50,000 to 50,350) still keeps
// lme4's random-slope fit from converging: the second optimizer's verdict
// and its caution stay beside the note on the division.
TEST_F(CovariateScalingTest, TheSecondOptimizerStillChecksADividedFit) {
  FaultData::Shape shape = FaultData::nonConverging();
  shape.covScale = 50.0;
  shape.covOffset = 50000.0;
  const std::string content = FaultData::csv(shape);
  m_DataPath = m_Dir + "/far.csv";
  TestFiles::resetDataStore();
  TestFiles::writeFile(m_DataPath, content);
  LMMdata::read(m_DataPath);
  ASSERT_TRUE(LMMdata::Classified(1, 0, {false, false, false, false}, {false, false, false, true}));
  LMMdata::m_WorkOffline = true;
  LMMdata::write({"cond + cov + (cov|participant)", "cond + cov + (1|participant)"});
  LMMdata::m_RDirectory = RRunTest::kRFolder;
  m_Report = LMMdata::RunR();
  ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << file(LMMdata::Output);
  const std::string comparison = comparisonText();
  EXPECT_NE(comparison.find("both models were fitted with the covariate 'cov' divided"), std::string::npos)
      << comparison;
  EXPECT_NE(
      comparison.find("Model A: lme4 warned that the fit failed to converge; refit with a second "
                      "optimizer does not agree: nloptwrap's BOBYQA (lme4's default) and Nelder-Mead give "
                      "different fits, so treat this result with caution"),
      std::string::npos)
      << comparison;
  EXPECT_NE(m_Report.find("\ncond + cov + (cov | participant): refit with a second optimizer does not agree: "
                          "nloptwrap's BOBYQA (lme4's default) and Nelder-Mead give different fits, so treat "
                          "this result with caution"),
            std::string::npos)
      << m_Report;
}

// The first number on the line of `text` that starts with these words.
double numberOn(const std::string& text, const std::vector<std::string>& start, int skip = 0) {
  for (const std::string& line : RRunTest::lines(text)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    if (words.size() <= start.size() + skip || !std::equal(start.begin(), start.end(), words.begin()))
      continue;
    return std::stod(words[start.size() + static_cast<std::size_t>(skip)]);
  }
  ADD_FAILURE() << "no line for " << start.front() << " in\n" << text;
  return NAN;
}

// The table below lme4's summary, per millisecond: against lme4 fitted to
// the milliseconds as they are (a random intercept model, where that fit
// converges) for the fixed effect, and to the seconds for the slope's
// standard deviation.
TEST_F(CovariateScalingTest, SummariesGiveTheEffectsPerUnitOfTheColumnInTheFile) {
  compare(Units::Milliseconds, {"duration + (1|subject) + (1|item)", "(1|subject) + (1|item)"});
  const std::string summary = file(LMMdata::Summary, 1);
  const std::string table = summary.substr(summary.find("Fixed effects (per unit of the file's columns):"));
  const std::vector<double> plain =
      numbers(inR("a <- lmer(rt ~ duration + (1|subject) + (1|item), d, REML = FALSE)\n"
                  "stopifnot(length(a@optinfo$conv$lme4$messages) == 0)\n"
                  "cat(coef(summary(a))[\"duration\", ], sep = \",\")\n"));
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_NEAR(numberOn(table, {"duration"}), plain[0], 1e-5 * plain[0]) << table;
  EXPECT_NEAR(numberOn(table, {"duration"}, 1), plain[1], 1e-4 * plain[1]) << table;
  EXPECT_NEAR(numberOn(table, {"duration"}, 2), plain[2], 1e-4 * plain[2]) << table;

  compare(Units::Milliseconds, kCorrelated);
  const std::string slopes = file(LMMdata::Summary, 1);
  const std::string random = slopes.substr(slopes.find("Random effects (standard deviations per unit"));
  const std::vector<double> seconds = numbers(
      inR("d$duration <- d$duration / 1000\n"
          "a <- lmer(rt ~ " +
          kCorrelated[0] +
          ", d, REML = FALSE)\n"
          "stopifnot(length(a@optinfo$conv$lme4$messages) == 0)\n"
          "v <- as.data.frame(VarCorr(a))\n"
          "cat(fixef(a)[\"duration\"] / 1000, v$sdcor[v$grp == \"subject\" & v$var1 %in% \"duration\" & "
          "is.na(v$var2)] / 1000, sep = \",\")\n"));
  ASSERT_EQ(seconds.size(), 2u);
  EXPECT_NEAR(numberOn(slopes.substr(slopes.find("Fixed effects (per unit")), {"duration"}), seconds[0],
              1e-4 * seconds[0]);
  EXPECT_NEAR(numberOn(random, {"duration"}), seconds[1], 1e-3 * seconds[1]) << random;
}

// The script inserts the scaling functions right after the others and
// divides only covariates: not the response, not the trials.
TEST(CovariateScalingScript, FunctionsFollowTheOthersAndOnlyCovariatesAreDivided) {
  const std::string dir = TestFiles::makeTempDir();
  TestFiles::resetDataStore();
  TestFiles::writeFile(dir + "/rt.csv", "subject,cond,duration,y,n,freq\ns1,a,1200,3,5,0.02\n");
  LMMdata::read(dir + "/rt.csv");
  ASSERT_TRUE(LMMdata::Classified(0, 3, {false, false, false, false, false, false},
                                  {false, false, true, false, true, true}));
  EXPECT_EQ(ScriptValues::fromStore({"cond + duration + (1|subject)", "cond + (1|subject)"}).covariates,
            (std::vector<std::string>{"duration", "n", "freq"}));
  ASSERT_TRUE(LMMdata::Classified(0, 3, {false, false, false, false, false, false},
                                  {false, false, true, false, false, true}));
  ASSERT_TRUE(LMMdata::setResponseKind(ResponseKind::SuccessesOfTrials, ResponseKind::Logit, 4u));
  const ScriptValues parts = ScriptValues::fromStore({"cond + duration + (1|subject)", "cond + (1|subject)"});
  EXPECT_EQ(parts.covariates, (std::vector<std::string>{"duration", "freq"}));
  const std::string script = ComparisonScript::compose(parts);
  EXPECT_NE(script.find(ComparisonScript::functions() + "\n"), std::string::npos);
  EXPECT_NE(
      script.find("scaling <- scaleCovariates(dataObj, intersect(c(\"duration\", \"freq\"), usedColumns))\n"),
      std::string::npos);
  TestFiles::removeAll(dir);
}

}  // namespace
