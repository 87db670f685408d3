// Small samples: which test the script adds after the chi-squared test, and
// each of them run by the real R and compared with its package's own
// function called by hand on the same fits.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "platform/PreparedR.h"
#include "rrun/ComparisonHeadlines.h"
#include "rrun/PreparedRSettings.h"
#include "rrun/ScriptValues.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::DataSet;

// Which test each pair of models gets is decided on ModelPair values:
// tests/model/ModelNesting_test.cpp.

TEST(SmallSampleStoreTest, TheOptionAndTheSimulationsAreStoredAndTheSimulationsKeptInRange) {
  // The store is static and shared by the tests of the process, so this test resets it first, to
  // see the start values, and again at its end, so that the option it turns on does not reach the
  // next test.
  TestFiles::resetDataStore();
  EXPECT_FALSE(LMMdata::m_SmallSampleTest);
  EXPECT_EQ(LMMdata::m_BootstrapSimulations, 1000u);
  const std::string before = PreparedRSettings::fromStore();
  LMMdata::setSmallSampleTest(true);
  EXPECT_TRUE(LMMdata::m_SmallSampleTest);
  // The script installs the test's packages at its start: an R prepared
  // without the option does not fit.
  EXPECT_NE(PreparedRSettings::fromStore(), before);
  // Each pair is the number asked for and the number kept. The range runs from 19 to 100000: 3 is
  // raised to 19, 5000000 is lowered to 100000, and 19, the lower end itself, stays. With 19
  // simulations the smallest p value that can be shown is 1/(19 + 1) = 0.05.
  const std::pair<unsigned, unsigned> simulations[] = {{500, 500}, {3, 19}, {5000000, 100000}, {19, 19}};
  for (const auto& [asked, kept] : simulations) {
    LMMdata::setBootstrapSimulations(asked);
    EXPECT_EQ(LMMdata::m_BootstrapSimulations, kept);
  }
  TestFiles::resetDataStore();
}

TEST(ComparisonHeadlinesTest, ReadsTheHeadedParagraphsEachOnOneLine) {
  const std::string dir = TestFiles::makeTempDir();
  const std::string path = dir + "/data.1.Comparison";
  // Both wanted paragraphs are broken in the middle of a sentence, so the test fails unless the
  // reader joins their lines with a space: "F(1," and "10.5)" must come back as "F(1, 10.5)". The
  // table, the "Why" paragraph and the nesting sentence have no wanted heading and must be left
  // out.
  TestFiles::writeFile(
      path,
      "Data: dataObj\nModels:\n  npar AIC\n\nSmall-sample test: Kenward-Roger's F test, F(1,\n"
      "10.5) = 4.2, p = 0.066.\n\nWhy Kenward-Roger's F test: the reason.\n\nR-squared and ICC, "
      "model A: marginal\nR-squared 0.2.\n\nModel A is nested in model B\n");
  EXPECT_EQ(
      ComparisonHeadlines::read(path),
      (std::vector<std::string>{"Small-sample test: Kenward-Roger's F test, F(1, 10.5) = 4.2, p = 0.066.",
                                "R-squared and ICC, model A: marginal R-squared 0.2."}));
  // A file that does not exist gives an empty list, the same answer as a Comparison without headed
  // paragraphs.
  EXPECT_TRUE(ComparisonHeadlines::read(dir + "/none.Comparison").empty());
  TestFiles::removeAll(dir);
}

// The real R: the script with the option on, and R's packages by hand.
class SmallSampleRunTest : public testing::Test {
 protected:
  // The environment comes first because its folder holds the data file and what the runs by hand
  // write. Every test gets a new one.
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
    m_DataPath = m_Dir + "/rt.csv";
  }

  // Runs the whole path with the option on: data and options into the store, the input written
  // from them, then R. The options have to be set before write, as the script is made from the
  // store. The tests read m_Report and the output files only after this has run.
  void compare(const DataSet& data, const std::vector<std::string>& formulas, unsigned simulations = 1000) {
    RRunTest::prepareStore(m_DataPath, data);
    LMMdata::setSmallSampleTest(true);
    LMMdata::setBootstrapSimulations(simulations);
    LMMdata::write(formulas);
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    m_Report = LMMdata::RunR();
    ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << LMMdata::ReadError() << file(LMMdata::Output);
  }

  // Runs R code on the same file, read by hand (d, with cond a factor), and
  // returns what it prints.
  std::string byHand(const DataSet& data, const std::string& code) {
    // The code given is put after a preamble that attaches lme4 and pbkrtest, so it can call lmer,
    // KRmodcomp and PBmodcomp by their bare names; functions of other packages need their
    // package:: prefix. The start-up messages are suppressed to keep them out of what is compared.
    // cond must be a factor, or lmer would fit numeric codes as one slope.
    return RRunTest::rPrints(
        "suppressMessages({library(lme4); library(pbkrtest)})\n"
        "d <- read.csv(\"" +
            m_DataPath + "\", sep = \"" + data.separator +
            "\")\n"
            "d$cond <- as.factor(d$cond)\n" +
            code,
        m_Dir, "by-hand");
  }

  std::string file(LMMdata::Suffix kind) const { return TestFiles::readFile(LMMdata::printPath(kind, -1)); }
  std::vector<std::string> headlines() const {
    return ComparisonHeadlines::read(LMMdata::printPath(LMMdata::Comparison, -1));
  }

  // The .Result file still holds lme4's three chi-squared values.
  void expectChiSquared(const DataSet& data) {
    // The whole file is compared, not just the three values, so a line added by the small-sample
    // test would fail here too.
    EXPECT_EQ(file(LMMdata::Result), RRunTest::referenceResult(m_DataPath, data, m_Dir));
  }

  // The headline is in the Results box and leads the Comparison's paragraphs
  // after lme4's table.
  void expectShown(const std::string& headline) {
    EXPECT_NE(m_Report.find(headline), std::string::npos) << m_Report;
    const std::string comparison = file(LMMdata::Comparison);
    const std::size_t table = comparison.find("Pr(>Chisq)");
    const std::size_t test = comparison.find(ComparisonHeadlines::kTestHeading);
    ASSERT_NE(test, std::string::npos) << comparison;
    // If the table is missing, find gives npos, the largest size_t, so this check fails in that
    // case as well.
    EXPECT_LT(table, test);
    EXPECT_LT(test, comparison.find("is nested in"));
  }

  std::string m_Dir;
  std::string m_DataPath;
  // What the last run returned for the Results box. expectShown searches it, so a test that calls
  // RunR itself has to store the answer here first.
  std::string m_Report;
  std::unique_ptr<RRunTest::UserEnvironment> m_User;
};

// Semicolons separate the fields here, and byHand passes the same separator to read.csv. The other
// data sets name no separator and take DataSet's default.
const DataSet kEuropean{{"participant", "cond", "cov", "rt"}, ";"};

// Formats as the script does.
const char* const kFormat =
    "f <- function(x) format(signif(x, 5))\n"
    "p <- function(x) format.pval(x, digits = 4, eps = .Machine$double.xmin)\n";

TEST_F(SmallSampleRunTest, FixedEffectsGetKenwardRogersTestOnREMLFitsAndEachModelItsRSquared) {
  compare(kEuropean, RRunTest::formulas(kEuropean));
  expectChiSquared(kEuropean);
  // Prints three lines: the test, then one line for each model. lmer fits by REML unless told
  // otherwise, so the F test gets REML fits, while the R-squared and ICC are taken from fits with
  // REML = FALSE. The loop starts with the model that has cond, which must be the script's model A
  // for the lines to match.
  const std::string expected =
      byHand(kEuropean,
             std::string(kFormat) +
                 "t <- KRmodcomp(lmer(rt ~ cond + cov + (1|participant), d), lmer(rt ~ cov + "
                 "(1|participant), d))$test[\"Ftest\", ]\n"
                 "cat(sprintf(\"Small-sample test: Kenward-Roger's F test (pbkrtest's KRmodcomp, on REML "
                 "fits), F(%s, %s) = %s, p = %s.\\n\", format(t$ndf), f(t$ddf), f(t$stat), p(t$p.value)))\n"
                 "for (m in list(lmer(rt ~ cond + cov + (1|participant), d, REML = FALSE), lmer(rt ~ cov + "
                 "(1|participant), d, REML = FALSE))) {\n"
                 "  r <- performance::r2(m); i <- performance::icc(m, by_group = TRUE)\n"
                 "  cat(sprintf(\"marginal R-squared %.3f, conditional R-squared %.3f; ICC of participant "
                 "%.3f.\\n\", r$R2_marginal, r$R2_conditional, i$ICC))\n}\n");
  const std::vector<std::string> want = RRunTest::lines(expected);
  ASSERT_EQ(want.size(), 3u) << expected;
  const std::vector<std::string> got = headlines();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], want[0]);
  // The code run by hand prints the bare values for each model, so the heading with the model's
  // letter is added here.
  EXPECT_EQ(got[1], "R-squared and ICC, model A: " + want[1]);
  EXPECT_EQ(got[2], "R-squared and ICC, model B: " + want[2]);
  for (const std::string& line : got) expectShown(line);
  // The explanation is looked for in the file itself, since the headlines leave "Why" paragraphs
  // out.
  EXPECT_NE(file(LMMdata::Comparison).find("Why Kenward-Roger's F test"), std::string::npos);
}

TEST_F(SmallSampleRunTest, OneAddedVarianceGetsTheExactRestrictedTestWithItsSeed) {
  const DataSet data{{"participant", "cond", "cov", "rt"}};
  compare(data, {"cov + (1|participant)", "cov + (cov||participant)"});
  // exactRLRT takes three fits in this order: the one whose only random effect is the tested
  // slope, the full model, and the model without that slope. It simulates its null distribution,
  // so the seed must be set just before the call to get the script's p value. A p of 0 means that
  // none of the 10000 simulated values reached the observed one, hence "p < 1/10000".
  const std::string expected = byHand(
      data, std::string(kFormat) + "set.seed(" + std::to_string(ScriptValues::kBootstrapSeed) +
                "); t <- RLRsim::exactRLRT(lmer(rt ~ cov + (0 + cov|participant), d), lmer(rt ~ cov + "
                "(cov||participant), d), lmer(rt ~ cov + (1|participant), d))\n"
                "cat(sprintf(\"RLRT = %s, %s\", f(t$statistic), if (t$p.value == 0) \"p < 1/10000\" else "
                "paste(\"p =\", p(t$p.value))))\n");
  ASSERT_FALSE(expected.empty());
  const std::vector<std::string> got = headlines();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0],
            "Small-sample test: the exact restricted likelihood-ratio test (RLRsim's exactRLRT, on REML "
            "fits), " +
                expected + " (its null distribution simulated 10000 times, seed " +
                std::to_string(ScriptValues::kBootstrapSeed) + ").");
  expectShown(got[0]);
}

TEST_F(SmallSampleRunTest, AddedCovarianceGetsTheBootstrapWithItsSimulationsSeedAndSmallestP) {
  const DataSet data{{"participant", "cond", "cov", "rt"}};
  compare(data, {"cov + (1|participant)", "cov + (cov|participant)"}, 39);
  // The larger model goes first, and both are fitted with REML = FALSE. One worker is enough here:
  // the result has to match the script's whatever number of workers the script used.
  const std::string expected = byHand(
      data, std::string(kFormat) + "set.seed(" + std::to_string(ScriptValues::kBootstrapSeed) +
                "); t <- PBmodcomp(lmer(rt ~ cov + (cov|participant), d, REML = FALSE), lmer(rt ~ cov + "
                "(1|participant), d, REML = FALSE), nsim = 39, cl = 1)$test[\"PBtest\", ]\n"
                "cat(sprintf(\"LRT = %s, p = %s\", f(t$stat), p(t$p.value)))\n");
  ASSERT_FALSE(expected.empty());
  const std::vector<std::string> got = headlines();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], "Small-sample test: the parametric bootstrap (as pbkrtest's PBmodcomp computes it), " +
                        expected + " (39 simulations, seed " + std::to_string(ScriptValues::kBootstrapSeed) +
                        "; the smallest p value 39 simulations can show is 1/(39 + 1) = 0.025).");
  expectShown(got[0]);
}

// R's site library with every package of the system's but the hidden one.
std::string libraryWithout(const std::string& folder, const std::string& hidden) {
  // Links every package folder except the hidden one into `folder` and returns it, so the call can
  // stand where the path is needed. The folder must not hold these links yet: creating one that
  // exists throws.
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/R/site-library"))
    if (entry.path().filename() != hidden)
      std::filesystem::create_directory_symlink(entry.path(),
                                                folder + "/" + entry.path().filename().string());
  return folder;
}

TEST_F(SmallSampleRunTest, MissingPackageOfflineSaysWhichTestCouldNotBeRunAndTheChiSquaredComes) {
#ifdef _WIN32
  GTEST_SKIP() << "links into the Linux R's site library, which a Windows program cannot make";
#endif
  // Must stand before compare, since R takes its library paths from the environment it is started
  // with.
  RRunTest::EnvGuard site("R_LIBS_SITE", libraryWithout(m_Dir + "/site-library", "pbkrtest"));
  compare(kEuropean, RRunTest::formulas(kEuropean));
  expectChiSquared(kEuropean);
  const std::vector<std::string> got = headlines();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(
      got[0],
      "Small-sample test: Kenward-Roger's F test (pbkrtest's KRmodcomp, on REML fits) could not be run: "
      "R's package pbkrtest is not installed, and File->Work Offline is ticked, so the script did not "
      "install it. Untick Work Offline, or install the Debian package r-cran-pbkrtest. The chi-squared "
      "test above stands alone.");
  expectShown(got[0]);
  // The R-squared paragraphs do not depend on the missing package and still follow. With only one
  // headline, at throws instead of reading past the end.
  EXPECT_EQ(got.at(1).rfind("R-squared and ICC, model A: marginal R-squared", 0), 0u) << got.at(1);
}

// The bootstrap's forked workers run as well from the R prepared in advance
// as from a cold one, with the same Comparison byte for byte.
TEST_F(SmallSampleRunTest, BootstrapThroughThePreparedRGivesTheColdRunsComparison) {
  const DataSet data{{"participant", "cond", "cov", "rt"}};
  compare(data, {"cov + (1|participant)", "cov + (cov|participant)"}, 59);
  const std::string cold = file(LMMdata::Comparison);
  ASSERT_NE(cold.find("Small-sample test: the parametric bootstrap"), std::string::npos) << cold;
  // The cold run's files are removed, so the comparison at the end can pass only on files written
  // by the second run.
  std::filesystem::remove(LMMdata::printPath(LMMdata::Comparison, -1));
  std::filesystem::remove(LMMdata::printPath(LMMdata::Result, -1));
  // The settings are read after compare has filled the store. They differ with the option, and an
  // R prepared for other settings would not fit this run.
  auto prepared = PreparedR::start(RRunTest::kRFolder, PreparedRSettings::fromStore());
  ASSERT_TRUE(prepared);
  m_Report = LMMdata::RunR(prepared.get());
  ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << file(LMMdata::Output);
  EXPECT_TRUE(prepared->alive()) << "kept for the next comparison";
  EXPECT_EQ(file(LMMdata::Comparison), cold);
}

#ifndef _WIN32
// The CPUs the calling thread, and every process it starts, may run on: the
// first `count` of those it may run on now, until the object goes.
class FewerCpus {
 public:
  // Takes the lowest-numbered CPUs allowed: from 2, 5 and 7 with a count of 2 it keeps 2 and 5. If
  // there are fewer than `count`, nothing is changed and set() is false.
  explicit FewerCpus(int count) {
    sched_getaffinity(0, sizeof m_Before, &m_Before);
    CPU_ZERO(&m_Fewer);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
      if (CPU_ISSET(cpu, &m_Before)) {
        CPU_SET(cpu, &m_Fewer);
        ++taken;
      }
    m_Set = CPU_COUNT(&m_Fewer) == count && sched_setaffinity(0, sizeof m_Fewer, &m_Fewer) == 0;
  }
  FewerCpus(const FewerCpus&) = delete;
  FewerCpus& operator=(const FewerCpus&) = delete;
  ~FewerCpus() {
    // Restores the earlier CPUs only if the constructor changed them.
    if (m_Set) sched_setaffinity(0, sizeof m_Before, &m_Before);
  }
  bool set() const { return m_Set; }

 private:
  cpu_set_t m_Before{};
  cpu_set_t m_Fewer{};
  bool m_Set = false;
};

// One worker, the number the user set, and every core R may use when the
// process may use only two: the same seed gives the same bootstrap.
TEST_F(SmallSampleRunTest, TheBootstrapGivesTheSameTestOnOneWorkerTheNumberSetAndTwoCores) {
  const DataSet data{{"participant", "cond", "cov", "rt"}};
  struct Case {
    const char* what;
    unsigned workers;  // as set in the Bootstrap simulations dialog
    int cpus;          // the CPUs the process may use; 0 for all
    const char* shared;
  };
  const Case cases[] = {{"one worker", 1, 0, "shared among 1 worker\n"},
                        {"three workers set", 3, 0, "shared among 3 workers\n"},
                        {"every core of two", 0, 2, "shared among 2 workers\n"}};
  std::string first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop, so the CPUs are given back at the end of each case.
    std::unique_ptr<FewerCpus> cpus;
    if (c.cpus > 0) {
      cpus = std::make_unique<FewerCpus>(c.cpus);
      if (!cpus->set()) GTEST_SKIP() << "this machine gives fewer than " << c.cpus << " CPUs";
    }
    RRunTest::prepareStore(m_DataPath, data);
    LMMdata::setSmallSampleTest(true);
    LMMdata::setBootstrapSimulations(59);
    LMMdata::setBootstrapWorkers(c.workers);
    LMMdata::write({"cov + (1|participant)", "cov + (cov|participant)"});
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    LMMdata::RunR();
    ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << file(LMMdata::Output);
    // Each expected text ends with a line break, so "1 worker" does not also match "1 workers".
    EXPECT_NE(file(LMMdata::Output).find("#The bootstrap's 59 simulations are " + std::string(c.shared)),
              std::string::npos)
        << file(LMMdata::Output);
    const std::vector<std::string> got = headlines();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].rfind("Small-sample test: the parametric bootstrap", 0), 0u) << got[0];
    // The first case's headline becomes the measure for the later ones.
    if (first.empty()) first = got[0];
    EXPECT_EQ(got[0], first);
  }
}
#endif

TEST_F(SmallSampleRunTest, OffAddsNothingToTheComparison) {
  // compare is not used here, as it turns the option on.
  RRunTest::prepareStore(m_DataPath, kEuropean);
  LMMdata::write(RRunTest::formulas(kEuropean));
  LMMdata::m_RDirectory = RRunTest::kRFolder;
  m_Report = LMMdata::RunR();
  ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd);
  expectChiSquared(kEuropean);
  EXPECT_TRUE(headlines().empty());
  // The headlines cover only headed paragraphs, so the whole text is searched as well.
  EXPECT_EQ(file(LMMdata::Comparison).find("R-squared"), std::string::npos);
}

}  // namespace
