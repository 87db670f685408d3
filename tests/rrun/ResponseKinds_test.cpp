// Accuracy and counts: each kind of response fitted by the real R and lme4,
// and compared with glmer (or glmer.nb) fitted by hand to the same rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <sstream>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "data/ResponseKind.h"
#include "support/TestFiles.h"

namespace {

// Columns: participant, cond (a two-level factor), cov, the response and
// the number of trials.
struct Row {
  std::string participant;
  std::string cond;
  double cov;
  // Kept as text, so that one type holds outcome words, counts and the deliberately wrong values
  // of the checks, such as "2,5".
  std::string response;
  // Stays 0 unless the kind is successes out of trials, but is written as column n for each kind.
  int trials;
};

// Maps noise from the range -1 to 1 onto 0 to 1. Each call moves the state on, so adding or
// reordering draws changes all the data that follow.
double uniform(unsigned& state) { return (RRunTest::noise(state) + 1.0) / 2.0; }

// Multiplies uniform draws until the product is no longer above exp(-mean), and counts the steps
// before that. With mean 1 the limit is about 0.368: draws of 0.8, 0.7 and 0.5 give products 0.8,
// 0.56 and 0.28, so the result is 2.
int poissonDraw(double mean, unsigned& state) {
  const double limit = std::exp(-mean);
  int k = 0;
  for (double product = uniform(state); product > limit; product *= uniform(state)) ++k;
  return k;
}

// Every kind from one linear predictor: 16 participants of 12 rows.
std::vector<Row> rows(ResponseKind::Kind kind, bool overdispersed = false) {
  std::vector<Row> all;
  // The seed is fixed and local, so equal arguments give equal rows on each call.
  unsigned state = 97u;
  for (int p = 1; p <= 16; ++p) {
    // Drawn once per participant and shared by the 12 rows, which is the variation that the
    // (1|participant) term of the models takes up.
    const double participant = 0.8 * RRunTest::noise(state);
    for (int j = 0; j < 12; ++j) {
      const bool b = j % 2 == 1;
      const double cov = ((j * 5 + p) % 7) / 7.0;
      // The conditions alternate within a participant, so each has six rows of "a" and six of "b".
      // The effect of 0.9 for "b" is what the comparison of cond + cov with cov tests.
      const double eta = -0.2 + participant + (b ? 0.9 : 0.0) + 0.6 * cov;
      Row row{"p" + std::to_string(p), b ? "b" : "a", cov, "", 0};
      // The logistic function turns eta into a probability: an eta of 0.7 gives about 0.67.
      const double chance = 1.0 / (1.0 + std::exp(-eta));
      if (kind == ResponseKind::TwoOutcomes) {
        row.response = uniform(state) < chance ? "correct" : "error";
      } else if (kind == ResponseKind::SuccessesOfTrials) {
        // Gives 4 to 8 trials. Participant 1 at j = 2 gets 4 + 3 = 7, the number that the "more
        // successes than trials" check expects in its message.
        row.trials = 4 + (j + p) % 5;
        int hits = 0;
        for (int t = 0; t < row.trials; ++t) hits += uniform(state) < chance ? 1 : 0;
        row.response = std::to_string(hits);
      } else {
        // A separate draw for each row on the log scale spreads the counts more than a Poisson
        // distribution allows for the same predictors. Without it no draw is taken, so the two
        // data sets differ in their later random numbers too.
        const double extra = overdispersed ? 2.2 * RRunTest::noise(state) : 0.0;
        row.response = std::to_string(poissonDraw(std::exp(0.8 + eta + extra), state));
      }
      all.push_back(row);
    }
  }
  return all;
}

// As a spreadsheet in a ";" country writes it, or plain for the reference.
std::string fileText(const std::vector<Row>& data, bool european) {
  const std::string sep = european ? ";" : ",";
  // The order of these titles is a contract with compare(), which addresses the columns by number:
  // cov is 2, y is 3 and n is 4.
  std::string text = "participant" + sep + "cond" + sep + "cov" + sep + "y" + sep + "n\n";
  for (const Row& r : data)
    text += r.participant + sep + r.cond + sep + RRunTest::numberText(r.cov, european) + sep + r.response +
            sep + std::to_string(r.trials) + "\n";
  return text;
}

// Sets a run of Pelvox's script against the same models fitted directly in R. compare() does the
// run and leaves its files beside the data, byHand() returns the reference, and expectResult() or
// expectStop() judges the outcome. The last two and file() read LMMdata's shared state, so they
// speak of the latest compare() and must follow it.
class ResponseKindsTest : public testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
  }

  // Writes the file, classifies it (participant, cond, cov as covariate, y
  // the response, n the trials) and compares cond + cov against cov.
  void compare(const std::string& content, ResponseKind::Kind kind,
               ResponseKind::Link link = ResponseKind::Logit,
               std::vector<std::string> formulas = {"cond + cov + (1|participant)", "cov + (1|participant)"},
               const std::string& event = "") {
    m_DataPath = m_Dir + "/data.csv";
    // The store is reset before the file is read, so that a test can call compare() several times
    // on the same path.
    TestFiles::resetDataStore();
    TestFiles::writeFile(m_DataPath, content);
    LMMdata::read(m_DataPath);
    ASSERT_TRUE(
        LMMdata::Classified(0, 3, {false, false, false, false, false}, {false, false, true, false, false}));
    // Needs the classified columns, so it follows Classified(). Column 4 is named as the trials
    // only for kinds that take them; for the others n is just an unused column.
    ASSERT_TRUE(LMMdata::setResponseKind(
        kind, link, ResponseKind::takesTrials(kind) ? std::optional<unsigned>(4) : std::nullopt));
    LMMdata::setEvent(event);
    LMMdata::m_WorkOffline = true;
    LMMdata::write(formulas);
    // A failed ASSERT leaves only this helper. The calling test goes on, and its later
    // expectations then fail as well.
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    m_Report = LMMdata::RunR();
    // The run must leave the researcher's data file byte for byte as it was.
    EXPECT_EQ(TestFiles::readFile(m_DataPath), content);
  }

  // lme4's own test of the two models, fitted by hand with this call (d the
  // plain file, cond a factor) to the rows given.
  std::string byHand(const std::vector<Row>& data, const std::string& fitA, const std::string& fitB,
                     const std::string& prepare = "") {
    // A file of its own, so that the reference never overwrites the data.csv of the run under
    // test.
    const std::string plain = m_Dir + "/plain.csv";
    TestFiles::writeFile(plain, fileText(data, false));
    // The second row of the anova table carries the test of the larger model against the smaller,
    // so the output is three numbers with two commas. The prepare code runs after cond is made a
    // factor and before the fits, so it can recode y, add a column or replace d altogether.
    return RRunTest::rPrints(
        "suppressMessages(library(lme4))\n"
        "d <- read.csv(\"" +
            plain +
            "\")\n"
            "d$cond <- as.factor(d$cond)\n" +
            prepare + "a <- " + fitA + "\nb <- " + fitB +
            "\n"
            "t <- anova(a, b)\n"
            "cat(t[2, \"Df\"], t[2, \"Chisq\"], t[2, \"Pr(>Chisq)\"], sep = \",\")\n"
            "cat(\"\\n\")\n",
        m_Dir, "by-hand");
  }

  // The number n picks a model's own file, 1 or 2; the default of -1 is for files of the whole
  // comparison.
  std::string file(LMMdata::Suffix kind, int n = -1) const {
    return TestFiles::readFile(LMMdata::printPath(kind, n));
  }
  std::string transcript() const { return file(LMMdata::Output); }
  // The Comparison file with its paragraphs unwrapped.
  std::string comparisonText() const {
    // Each line end becomes one space, so a sentence wrapped anywhere can be found as a single
    // string. An empty line between paragraphs becomes two spaces.
    std::string text = file(LMMdata::Comparison);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
  }

  void expectResult(const std::string& reference) {
    ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << transcript();
    // Guards the reference itself: had the R code by hand failed, its output would not hold
    // exactly two commas.
    EXPECT_EQ(std::count(reference.begin(), reference.end(), ','), 2) << reference;
    // The texts must be equal to the last digit, with no tolerance, so the fits by hand have to
    // use the same family, link and number of quadrature points as the script.
    EXPECT_EQ(file(LMMdata::Result), reference) << transcript();
  }

  void expectStop(const std::string& reason) {
    EXPECT_EQ(LMMdata::GetLastErrorR(), LMMdata::ScriptStopped) << transcript();
    EXPECT_EQ(LMMdata::ReadError(), reason) << transcript();
    // A stop must come before any result is written, so that no test statistic stands beside an
    // error message.
    EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Result, -1)));
  }

  std::string m_Dir;
  std::string m_DataPath;
  std::string m_Report;
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

// Each model's one random effect is an intercept, so glmer fits both by
// adaptive Gauss-Hermite quadrature with this many points.
constexpr const char* kQuadrature = "nAGQ = 10";
// Its 10 must be changed together with kQuadrature. The sentence is longer than a wrapped line, so
// it is looked for in comparisonText(), not in the raw file.
const std::string kQuadratureNote =
    "Both models were fitted by adaptive Gauss-Hermite quadrature with 10 points (lme4's nAGQ = 10)";

TEST_F(ResponseKindsTest, TwoOutcomesInTextAreALogisticModelOfTheEvent) {
  const auto data = rows(ResponseKind::TwoOutcomes);
  compare(fileText(data, true), ResponseKind::TwoOutcomes);
  // The column holds words, so the reference first recodes "correct" as 1 and all else as 0.
  expectResult(byHand(
      data, std::string("glmer(y ~ cond + cov + (1|participant), d, family = binomial, ") + kQuadrature + ")",
      std::string("glmer(y ~ cov + (1|participant), d, family = binomial, ") + kQuadrature + ")",
      "d$y <- as.numeric(d$y == \"correct\")\n"));
  EXPECT_NE(comparisonText().find(kQuadratureNote), std::string::npos) << comparisonText();
  // Searched in the raw summary, where lme4 breaks its title at this point; the line end and two
  // spaces belong to the match.
  EXPECT_NE(file(LMMdata::Summary, 1).find("Adaptive\n  Gauss-Hermite Quadrature, nAGQ = 10"),
            std::string::npos)
      << file(LMMdata::Summary, 1);
  // With a single yes or no per row the Pearson dispersion says nothing about overdispersion, so
  // none may be reported.
  EXPECT_EQ(comparisonText().find("dispersion"), std::string::npos) << comparisonText();
  const std::string comparison = comparisonText();
  EXPECT_NE(
      comparison.find("the models give the probability of \"correct\" (counted as 1) against \"error\""),
      std::string::npos)
      << comparison;
  EXPECT_NE(file(LMMdata::Summary, 1).find("Family: binomial  ( logit )"), std::string::npos);
  for (int n : {1, 2}) {
    EXPECT_TRUE(TestFiles::exists(LMMdata::printPath(LMMdata::Linearity, n)));
    EXPECT_TRUE(TestFiles::exists(LMMdata::printPath(LMMdata::Normality, n)));
  }
}

// The event chosen in the Classify window is counted as 1: either value
// gives the same test, and the script says which it counted.
// A fixed effect's estimate in lme4's printed summary (its first number).
double estimateIn(const std::string& summary, const std::string& term) {
  // The line end before the term and the space after it make it match only as a whole first word
  // of a line. The first match is taken, which is the fixed effects table, as the correlation
  // table comes later in the summary. The + 2 steps over those two characters, and strtod skips
  // the remaining padding.
  const std::size_t at = summary.find("\n" + term + " ");
  // NAN makes every later comparison false, so a missing term fails the test instead of passing as
  // 0.
  if (at == std::string::npos) return NAN;
  return std::strtod(summary.c_str() + at + term.size() + 2, nullptr);
}

TEST_F(ResponseKindsTest, TheEventChosenEitherWayGivesTheSameTestAndTheScriptSaysWhich) {
  const auto data = rows(ResponseKind::TwoOutcomes);
  std::string reference;
  std::vector<double> condEffects;
  for (const std::string event : {"error", "correct"}) {
    SCOPED_TRACE(event);
    compare(fileText(data, true), ResponseKind::TwoOutcomes, ResponseKind::Logit,
            {"cond + cov + (1|participant)", "cov + (1|participant)"}, event);
    const std::string other = event == "error" ? "correct" : "error";
    // Fitted once, for "error", the first event of the loop. Under the logit link, swapping the
    // outcomes only mirrors the model and leaves the likelihood alone, so the same text must hold
    // for "correct".
    if (reference.empty())
      reference = byHand(
          data,
          std::string("glmer(y ~ cond + cov + (1|participant), d, family = binomial, ") + kQuadrature + ")",
          std::string("glmer(y ~ cov + (1|participant), d, family = binomial, ") + kQuadrature + ")",
          "d$y <- as.numeric(d$y == \"error\")\n");
    expectResult(reference);
    const std::string says = "Two outcomes, response 'y': the models give the probability of \"" + event +
                             "\" (counted as 1) against \"" + other +
                             "\" (counted as 0), as chosen in the Classify window.";
    EXPECT_NE(comparisonText().find(says), std::string::npos) << comparisonText();
    EXPECT_NE(m_Report.find(says), std::string::npos) << m_Report;
    EXPECT_NE(TestFiles::readFile(LMMdata::printPath(LMMdata::Input, -1))
                  .find("responseEvent <- \"" + event + "\""),
              std::string::npos);
    condEffects.push_back(estimateIn(file(LMMdata::Summary, 1), "condb"));
  }
  // The other event turns every coefficient's sign, and only that.
  ASSERT_EQ(condEffects.size(), 2u);
  // Without this bound, two estimates of 0 would pass the mirror check below. The tolerance there
  // allows for two separate fits and the rounding of the printed summary.
  EXPECT_GT(std::fabs(condEffects[0]), 0.1) << file(LMMdata::Summary, 1);
  EXPECT_NEAR(condEffects[0], -condEffects[1], 1e-3);
}

TEST_F(ResponseKindsTest, SuccessesOutOfTrialsWithTheProbitLinkGiveTheirDispersion) {
  const auto data = rows(ResponseKind::SuccessesOfTrials);
  compare(fileText(data, true), ResponseKind::SuccessesOfTrials, ResponseKind::Probit);
  const std::string family = "family = binomial(link = \"probit\"), " + std::string(kQuadrature) + ")";
  // The two-column response gives glmer successes and failures, hence n - y and not n.
  expectResult(byHand(data, "glmer(cbind(y, n - y) ~ cond + cov + (1|participant), d, " + family,
                      "glmer(cbind(y, n - y) ~ cov + (1|participant), d, " + family));
  EXPECT_NE(file(LMMdata::Summary, 1).find("Family: binomial  ( probit )"), std::string::npos);
  const std::string comparison = comparisonText();
  EXPECT_NE(comparison.find(kQuadratureNote), std::string::npos) << comparison;
  EXPECT_NE(
      comparison.find("Model B: the dispersion (Pearson chi-squared over residual degrees of freedom) is"),
      std::string::npos)
      << comparison;
}

TEST_F(ResponseKindsTest, CountsGiveTheirDispersionAndSayWhenTheyAreOverdispersed) {
  // The kind stays Count in both rounds; only the data change. The result must match the Poisson
  // fit either way, and overdispersion adds a warning without changing the model.
  for (bool overdispersed : {false, true}) {
    SCOPED_TRACE(overdispersed ? "overdispersed" : "Poisson");
    const auto data = rows(ResponseKind::Count, overdispersed);
    compare(fileText(data, true), ResponseKind::Count);
    expectResult(byHand(
        data,
        std::string("glmer(y ~ cond + cov + (1|participant), d, family = poisson, ") + kQuadrature + ")",
        std::string("glmer(y ~ cov + (1|participant), d, family = poisson, ") + kQuadrature + ")"));
    const std::string comparison = comparisonText();
    EXPECT_NE(
        comparison.find("Model A: the dispersion (Pearson chi-squared over residual degrees of freedom)"),
        std::string::npos)
        << comparison;
    // Comparing two truth values checks both directions: the warning has to appear for the
    // overdispersed data and must be absent for the Poisson data.
    EXPECT_EQ(comparison.find("The counts are overdispersed") != std::string::npos, overdispersed)
        << comparison;
    EXPECT_EQ(m_Report.find("the counts are overdispersed") != std::string::npos, overdispersed) << m_Report;
  }
}

TEST_F(ResponseKindsTest, OverdispersedCountsByEitherFix) {
  const auto data = rows(ResponseKind::Count, true);
  compare(fileText(data, true), ResponseKind::NegativeBinomialCount);
  expectResult(byHand(data, "glmer.nb(y ~ cond + cov + (1|participant), d)",
                      "glmer.nb(y ~ cov + (1|participant), d)"));
  EXPECT_NE(
      comparisonText().find("Both models were fitted by the Laplace approximation (lme4's nAGQ = 1): lme4's "
                            "glmer.nb takes no quadrature."),
      std::string::npos)
      << comparisonText();
  compare(fileText(data, true), ResponseKind::CountWithObservationEffect);
  // The reference builds obs as a factor with one level per row. That is a second random effect,
  // and lme4 takes more than one quadrature point only for a single scalar one, so this fit has no
  // nAGQ argument and the Laplace approximation is expected.
  expectResult(byHand(data, "glmer(y ~ cond + cov + (1|participant) + (1|obs), d, family = poisson)",
                      "glmer(y ~ cov + (1|participant) + (1|obs), d, family = poisson)",
                      "d$obs <- factor(seq_len(nrow(d)))\n"));
  // The row-level effect takes up the overdispersion: a dispersion after it measures nothing.
  EXPECT_EQ(comparisonText().find("dispersion"), std::string::npos) << comparisonText();
  EXPECT_NE(comparisonText().find("Both models were fitted by the Laplace approximation"), std::string::npos);
}

TEST_F(ResponseKindsTest, EachCheckOfTheResponseStopsNamingColumnRowAndValue) {
  struct Case {
    const char* what;
    ResponseKind::Kind kind;
    int row;     // the row changed, counted from 1 below the titles
    int column;  // 3 the response, 4 the trials
    std::string value;
    std::string reason;
  };
  // The messages name values made by rows(), such as the 7 trials of row 3, so a change to that
  // generator needs a change here. The count "2,5" is written with the file's decimal comma but
  // reported as 2.5, the number R read.
  const Case cases[] = {
      {"a third outcome", ResponseKind::TwoOutcomes, 5, 3, "missed",
       "Column 'y' must hold exactly two values for a two-outcomes response, but row 5 below the titles "
       "holds a "
       "third, \"missed\", beside \"correct\" and \"error\""},
      {"more successes than trials", ResponseKind::SuccessesOfTrials, 3, 3, "20",
       "Column 'y' must hold at most the number of trials in 'n', but row 3 below the titles holds 20 "
       "successes "
       "out of 7 trials"},
      {"no trials", ResponseKind::SuccessesOfTrials, 7, 4, "0",
       "Column 'n' must hold numbers of trials of 1 or more, but row 7 below the titles holds 0"},
      {"a negative count", ResponseKind::Count, 2, 3, "-1",
       "Column 'y' must hold counts, whole numbers of 0 or more, but row 2 below the titles holds -1"},
      {"a count that is no whole number", ResponseKind::Count, 9, 3, "2,5",
       "Column 'y' must hold counts, whole numbers of 0 or more, but row 9 below the titles holds 2.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto data = rows(c.kind == ResponseKind::TwoOutcomes ? c.kind : c.kind);
    // Messages count rows from 1 and the vector from 0.
    Row& changed = data.at(static_cast<std::size_t>(c.row - 1));
    if (c.column == 3)
      changed.response = c.value;
    else
      changed.trials = std::stoi(c.value);
    compare(fileText(data, true), c.kind);
    expectStop(c.reason);
  }
}

TEST_F(ResponseKindsTest, AMissingValueInOneModelsCovariateLeavesThoseRowsOutOfBoth) {
  const RRunTest::DataSet set{{"participant", "cond", "cov", "y"}};
  std::string content = RRunTest::csvText(set);
  // Three empty covariate cells, as a spreadsheet leaves them.
  std::vector<std::string> lines = RRunTest::lines(content);
  // Index 0 is the line of titles, so index 3 is the third row of data.
  for (std::size_t row : {3u, 40u, 77u}) {
    std::string& line = lines.at(row);
    // Finds the second comma, then removes what stands between it and the third: "p1,a,0.5,600"
    // becomes "p1,a,,600", with both commas kept so that the row still has four fields.
    const std::size_t first = line.find(',', line.find(',') + 1);
    line.erase(first + 1, line.find(',', first + 1) - first - 1);
  }
  content.clear();
  for (const std::string& line : lines) content += line + "\n";
  m_DataPath = m_Dir + "/data.csv";
  TestFiles::resetDataStore();
  TestFiles::writeFile(m_DataPath, content);
  LMMdata::read(m_DataPath);
  ASSERT_TRUE(LMMdata::Classified(0, 3, {false, false, false, false}, {false, false, true, false}));
  LMMdata::m_WorkOffline = true;
  // Only the first model uses cov. Fitted separately, the second would keep the three rows and the
  // two likelihoods would rest on different data, so no valid test could come of them.
  LMMdata::write({"cond + cov + (1|participant)", "cond + (1|participant)"});
  LMMdata::m_RDirectory = RRunTest::kRFolder;
  m_Report = LMMdata::RunR();

  const std::string plainRows = std::to_string(lines.size() - 1 - 3);
  // No rows are passed, so plain.csv holds only titles; the prepare code then replaces d with the
  // run's own file, cut down to its complete rows. REML is off because models with different fixed
  // effects are compared by their full likelihoods.
  expectResult(byHand(
      {}, "lmer(y ~ cond + cov + (1|participant), d, REML = FALSE)",
      "lmer(y ~ cond + (1|participant), d, REML = FALSE)",
      "d <- read.csv(\"" + m_DataPath + "\")\nd$cond <- as.factor(d$cond)\nd <- d[complete.cases(d), ]\n"));
  EXPECT_NE(comparisonText().find(
                "3 of the " + std::to_string(lines.size() - 1) +
                " rows were left out of both models, since they miss a value in a column either model "
                "uses: 'cov' (3 missing). Both models were fitted to the other " +
                plainRows + " rows."),
            std::string::npos)
      << comparisonText();
  // Model 2 does not use cov, so its smaller number of observations shows that the rows were
  // dropped from both.
  EXPECT_NE(file(LMMdata::Summary, 2).find("Number of obs: " + plainRows), std::string::npos);
}

TEST_F(ResponseKindsTest, ALinearModelOfTwoValuesSuggestsTheTwoOutcomesKind) {
  auto data = rows(ResponseKind::TwoOutcomes);
  for (Row& r : data) r.response = r.response == "correct" ? "1" : "0";
  // The kind stays Measurement although y now holds only 0 and 1: the linear models are still
  // fitted and give a result, and the suggestion appears beside it as a note.
  compare(fileText(data, true), ResponseKind::Measurement);
  expectResult(byHand(data, "lmer(y ~ cond + cov + (1|participant), d, REML = FALSE)",
                      "lmer(y ~ cov + (1|participant), d, REML = FALSE)"));
  const std::string note = "the response holds only two values: consider the two-outcomes kind";
  EXPECT_NE(comparisonText().find(note), std::string::npos) << comparisonText();
  EXPECT_NE(m_Report.find(note), std::string::npos) << m_Report;
}

}  // namespace
