// The Comparison file on this machine's R and lme4: lme4's whole
// likelihood-ratio table, whether the models are nested, the boundary-
// corrected p value where the standard result applies, and the second
// optimizer's verdict on a fit lme4 warns about. Each is checked against
// lme4 and pchisq computed directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "data/LMMdata.h"
#include "data/RName.h"
#include "faults/FaultData.h"
#include "faults/FaultR.h"
#include "rrun/RRunTest.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;

// FaultData's rows with an item column (the trial number) after them.
std::string withItems(const std::string& rows) {
  // Joins the header and the item title on one line, so each row below gets exactly one more field
  // to match.
  std::string data = std::string(FaultData::kHeader) + ",item\n";
  int row = 0;
  // Items cycle through eight levels by row: the first row gets i0, the eighth i7 and the ninth i0
  // again.
  for (const std::string& line : RRunTest::lines(rows))
    data += line + ",i" + std::to_string(row++ % 8) + "\n";
  return data;
}

// The verdicts are compared as whole paragraphs after notes() has unwrapped them, so a reworded
// note in the Comparison file must be changed here to the letter.
const char* const kANestedInB = "Model A is nested in model B, so the likelihood-ratio test applies.";
const char* const kBNestedInA = "Model B is nested in model A, so the likelihood-ratio test applies.";
const char* const kNotNested =
    "Neither model is nested in the other. The likelihood-ratio test does not apply to models that are not "
    "nested: its chi-squared and p value are not valid here. Compare the two models by AIC and BIC in the "
    "table "
    "instead (the smaller is better).";

// Each test calls compare() first: it runs both models and leaves the data path and formulas that
// lme4Says() fits again, while comparisonLines() and notes() read the file that run wrote.
class ComparisonFile : public testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
  }

  // y the response, participant and item random, cond a factor, cov a
  // covariate; the two models as the window renders them.
  std::string compare(const std::string& data, const std::vector<std::string>& formulas) {
    // LMMdata is static and a test may call compare() once per case, so each call starts by
    // resetting the store and writing the data file anew.
    TestFiles::resetDataStore();
    m_DataPath = m_Dir + "/data.csv";
    TestFiles::writeFile(m_DataPath, data);
    LMMdata::read(m_DataPath);
    // Each list holds one flag per column, item being the last, so a column added to the data
    // needs a flag in both.
    EXPECT_TRUE(
        LMMdata::Classified(1, 0, {false, true, false, false, true}, {false, false, false, true, false}));
    LMMdata::m_WorkOffline = true;
    // Kept so that lme4Says() fits the very formulas the script was written from.
    m_Formulas = formulas;
    LMMdata::write(formulas);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    const std::string report = LMMdata::RunR();
    // EXPECT rather than ASSERT, which needs a function returning void; a failed run is recorded
    // with R's output and the test goes on.
    EXPECT_EQ(LMMdata::GetLastErrorR(), 0) << TestFiles::readFile(LMMdata::printPath(LMMdata::Output, -1));
    return report;
  }

  std::vector<std::string> comparisonLines() const {
    return RRunTest::lines(TestFiles::readFile(LMMdata::printPath(LMMdata::Comparison, -1)));
  }
  // The notes, each a paragraph after a blank line, wrapped to 100 columns.
  std::vector<std::string> notes() const {
    const std::vector<std::string> all = comparisonLines();
    // Everything before the first blank line is the table. Without a blank line the loop never
    // runs and the list comes back empty.
    const auto blank = std::find(all.begin(), all.end(), "");
    std::vector<std::string> paragraphs;
    // Starts on the blank line itself, so a paragraph is opened before any text is appended to
    // back(). The lines "", "a", "b", "", "c" give "a b" and "c".
    for (auto line = blank; line != all.end(); ++line) {
      EXPECT_LE(line->size(), 100u) << *line;
      if (line->empty())
        paragraphs.emplace_back();
      else
        paragraphs.back() += (paragraphs.back().empty() ? "" : " ") + *line;
    }
    return paragraphs;
  }

  // What lme4 itself says, with the models fitted under the script's names.
  std::string lme4Says(const std::string& code) const {
    // The caller's code comes last, so it can use dataObj and both fits; model_1 is model A and
    // model_2 model B. REML = FALSE because likelihoods of models with different fixed effects
    // compare only under maximum likelihood. Needs an earlier compare().
    return FaultR::rSays(RRunTest::kRFolder,
                         "suppressMessages(library(lme4))\n"
                         "dataObj <- read.csv(\"" +
                             RName::escapeString(m_DataPath) +
                             "\")\n"
                             "dataObj$cond <- as.factor(dataObj$cond)\n"
                             "lmm.model_1 <- suppressWarnings(suppressMessages(lmer(y ~ " +
                             m_Formulas[0] +
                             ", data = dataObj, REML = FALSE)))\n"
                             "lmm.model_2 <- suppressWarnings(suppressMessages(lmer(y ~ " +
                             m_Formulas[1] + ", data = dataObj, REML = FALSE)))\n" + code);
  }

  std::string m_Dir;
  std::string m_DataPath;
  std::vector<std::string> m_Formulas;
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

TEST_F(ComparisonFile, TableIsLme4sOwnAnova) {
  compare(withItems(FaultData::rows()), {"cond + cov + (cov|participant)", "cond + cov + (1|participant)"});
  const std::vector<std::string> all = comparisonLines();
  const std::vector<std::string> table(all.begin(), std::find(all.begin(), all.end(), ""));
  // anova() lists the model with fewer parameters first, here model B, so model.names is what ties
  // each row to its model.
  EXPECT_EQ(table, RRunTest::lines(lme4Says(
                       "print(anova(lmm.model_1, lmm.model_2, model.names = c(\"Model A\", \"Model B\")))")));
  const auto header = std::find_if(table.begin(), table.end(), [](const std::string& line) {
    return line.find("npar") != std::string::npos;
  });
  // Stops before the loop dereferences the header. The column checks also catch what equality
  // alone would let through, such as two empty tables.
  ASSERT_NE(header, table.end());
  for (const char* column : {"npar", "AIC", "BIC", "logLik", "deviance", "Chisq", "Df", "Pr(>Chisq)"})
    EXPECT_NE(header->find(column), std::string::npos) << column;
}

// Adding one variance with its covariances with q random effects: a 50:50
// mixture of chi-squared with q and q + 1 degrees of freedom.
TEST_F(ComparisonFile, CorrectedPValueForOneAddedVariance) {
  struct Case {
    const char* what;
    std::vector<std::string> formulas;
    std::string note;
    int q;
  };
  // In the first case the slope joins an existing intercept, so q is 1 and the mixture has 1 and 2
  // degrees of freedom. The item intercept has no partner, so q is 0 with 0 and 1.
  const Case cases[] = {
      {"random slope against random intercept",
       {"cond + cov + (cov|participant)", "cond + cov + (1|participant)"},
       "Model A adds one random-effect variance (for participant) with its covariances with 1 random effect "
       "of "
       "the same factor to model B.",
       1},
      {"no item term against an item intercept",
       {"cond + cov + (1|participant)", "cond + cov + (1|participant) + (1|item)"},
       "Model B adds one random-effect variance (for item) to model A.",
       0},
  };
  FaultData::Shape shape;
  shape.seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    compare(withItems(FaultData::rows(shape)), c.formulas);
    const std::string q = std::to_string(c.q);
    // Row 2 of the table holds the test, row 1 being the smaller model. With q = 0 and x above
    // zero the first term is 0, so the plain p value is halved: x = 3.84 gives 0.025 instead of
    // 0.05. The tiny eps keeps very small p values as numbers instead of "<2e-16".
    const std::string corrected = lme4Says(
        "t <- anova(lmm.model_1, lmm.model_2)\n"
        "x <- t[2, \"Chisq\"]\n"
        "p <- 0.5 * pchisq(x, " +
        q + ", lower.tail = FALSE) + 0.5 * pchisq(x, " + q +
        " + 1, lower.tail = FALSE)\n"
        "cat(format.pval(p, digits = 7, eps = .Machine$double.xmin))\n");
    // An R step that printed nothing should stop here, not as a puzzling mismatch in the sentence
    // below.
    ASSERT_FALSE(corrected.empty());
    const std::vector<std::string> n = notes();
    // Exactly the nesting verdict and the correction; a further note, such as one on a fit that
    // failed to converge, fails the case.
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[1],
              c.note +
                  " A variance tested at zero lies on the boundary of its range, where the chi-squared p "
                  "value is conservative; the corrected p value, from a 50:50 mixture of chi-squared with " +
                  q + " and " + std::to_string(c.q + 1) + " degrees of freedom, is " + corrected + ".");
  }
}

TEST_F(ComparisonFile, NestingVerdictInEachDirectionAndNoneWhenNotNested) {
  struct Case {
    const char* what;
    std::vector<std::string> formulas;
    std::string verdict;
  };
  // The first two cases swap the same models to test both directions. "||" gives an intercept and
  // a slope without their covariance, which still contains the intercept alone. In the last case
  // both sides share the intercept, but neither slope is contained in the other.
  const Case cases[] = {
      {"B nested in A", {"cond + cov + (1|participant)", "cov + (1|participant)"}, kBNestedInA},
      {"A nested in B", {"cov + (1|participant)", "cond + cov + (1|participant)"}, kANestedInB},
      {"same fixed part, nested random parts",
       {"cond + cov + (1|participant)", "cond + cov + (cov||participant)"},
       kANestedInB},
      {"different fixed terms both ways", {"cond + (1|participant)", "cov + (1|participant)"}, kNotNested},
      {"a slope on each side, not the same",
       {"cond + cov + (cov|participant)", "cond + cov + (cond|participant)"},
       kNotNested},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    compare(withItems(FaultData::rows()), c.formulas);
    ASSERT_FALSE(notes().empty());
    // Only the first note is compared, since a note on added variances can follow the verdict.
    EXPECT_EQ(notes().front(), c.verdict);
  }
}

TEST_F(ComparisonFile, SeveralVariancesAtOnceGetNoCorrection) {
  // Model B gains three parameters at once: the slope's variance, its covariance with the
  // intercept and the item variance.
  compare(withItems(FaultData::rows()),
          {"cond + cov + (1|participant)", "cond + cov + (cov|participant) + (1|item)"});
  const std::vector<std::string> n = notes();
  ASSERT_GE(n.size(), 2u);
  EXPECT_EQ(n[0], kANestedInB);
  EXPECT_EQ(
      n[1],
      "Model B adds random-effect variances to model A in a way no standard result covers. Variances tested "
      "at zero lie on the boundary of their range, where the chi-squared p value is conservative; no "
      "corrected p value is given.");
}

// The fixture of the non-convergence fault: lme4 1.1-31 warns that the
// random-slope model failed to converge.
TEST_F(ComparisonFile, FitLme4WarnsAboutIsCheckedWithASecondOptimizer) {
  const FaultData::Shape shape = FaultData::nonConverging();
  const std::string report = compare(withItems(FaultData::rows(shape)),
                                     {"cond + cov + (cov|participant)", "cond + cov + (1|participant)"});
  // Which verdict is right is asked of lme4 here, not fixed in the test. Log-likelihoods may
  // differ by one part in 10,000, so 0.05 at -500. isTRUE is needed because all.equal returns
  // text, not FALSE, when values differ.
  const std::string agrees = lme4Says(
      "fit <- lmm.model_1\n"
      "refit <- lmer(formula(fit), data = dataObj, REML = FALSE, control = lmerControl(optimizer = "
      "\"Nelder_Mead\"))\n"
      "l <- c(as.numeric(logLik(fit)), as.numeric(logLik(refit)))\n"
      "cat(abs(l[1] - l[2]) <= 1e-4 * abs(l[1]) && isTRUE(all.equal(fixef(fit), fixef(refit), tolerance = "
      "1e-4)))\n");
  // Other text means the R code itself failed, which must not pass for a disagreement.
  ASSERT_TRUE(agrees == "TRUE" || agrees == "FALSE") << agrees;
  const std::string optimizers = "nloptwrap's BOBYQA (lme4's default) and Nelder-Mead";
  const std::string verdict =
      agrees == "TRUE" ? "refit with a second optimizer agrees: " + optimizers + " give the same fit"
                       : "refit with a second optimizer does not agree: " + optimizers +
                             " give different fits, so treat this result with caution";
  const std::vector<std::string> n = notes();
  ASSERT_FALSE(n.empty());
  // The convergence note comes after the nesting and variance notes, hence back().
  EXPECT_EQ(n.back(), "Model A: lme4 warned that the fit failed to converge; " + verdict +
                          " (compared on the log-likelihood and the fixed effects).");
  // The report and the Warning file show the formula with spaces around the bar, unlike the text
  // given to compare().
  EXPECT_NE(report.find("\ncond + cov + (cov | participant): " + verdict), std::string::npos) << report;
  EXPECT_NE(TestFiles::readFile(LMMdata::printPath(LMMdata::Warning, -1))
                .find("cond + cov + (cov | participant);" + verdict),
            std::string::npos);
}

}  // namespace
