// The bootstrap as Slurm jobs: the folder Pelvox writes, submitted as a user
// would (bash submit.sh) to a one-node Slurm of the test's own, gives the
// desktop's bootstrap of the same comparison; a share killed is named by the
// merge with the line that submits it again, and that line gives the same
// result; the check script, a failed share and a share of another lme4 say
// what is wrong. The real R and lme4 run every step.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "rrun/ClusterFolder.h"
#include "rrun/ComparisonHeadlines.h"
#include "support/OneNodeSlurm.h"
#include "support/TestFiles.h"

namespace {

constexpr unsigned kSimulations = 200;

// 18 subjects measured on 10 days, like lme4's sleepstudy, as a spreadsheet
// in a European locale exports it: a byte-order mark, quoted titles,
// semicolons and decimal commas.
std::string sleepLikeData() {
  std::ostringstream text;
  text << "\xEF\xBB\xBF\"Reaction\";\"Days\";\"Subject\"\n";
  unsigned state = 3081u;
  for (int subject = 1; subject <= 18; ++subject) {
    const double intercept = 25.0 * RRunTest::noise(state);
    const double slope = 1.2 * RRunTest::noise(state);
    for (int day = 0; day < 10; ++day) {
      const double reaction = 251.4 + (10.5 + slope) * day + intercept + 25.0 * RRunTest::noise(state);
      text << RRunTest::numberText(reaction, true) << ";" << day << ";\"S" << 300 + subject << "\"\n";
    }
  }
  return text.str();
}

std::string shellQuoted(const std::string& text) { return RRunTest::shellQuoted(text); }

class ClusterBootstrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_Dir = m_User->dir();
    m_DataPath = m_Dir + "/sleep.csv";
    TestFiles::resetDataStore();
    TestFiles::writeFile(m_DataPath, sleepLikeData());
    LMMdata::read(m_DataPath);
    ASSERT_TRUE(LMMdata::Classified(2, 0, {false, false, false}, {false, true, false}));
    LMMdata::m_WorkOffline = true;
    LMMdata::m_CreateUserLibrary = false;
    LMMdata::setSmallSampleTest(true);
    LMMdata::setBootstrapSimulations(kSimulations);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    const std::string days = RName::code("Days");
    const std::string subject = RName::code("Subject");
    m_Formulas = {days + " + (" + days + "|" + subject + ")", days + " + (1|" + subject + ")"};
  }

  void TearDown() override { m_User.reset(); }

  // The desktop's run of the comparison: its bootstrap's line and its result.
  void runOnTheDesktop() {
    LMMdata::setBootstrapWorkers(2);
    LMMdata::write(m_Formulas);
    LMMdata::RunR();
    ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd)
        << TestFiles::readFile(LMMdata::printPath(LMMdata::Output, -1));
    m_DesktopLine = bootstrapLine(LMMdata::printPath(LMMdata::Comparison, -1));
    m_DesktopResult = TestFiles::readFile(LMMdata::printPath(LMMdata::Result, -1));
    ASSERT_NE(m_DesktopLine.find("LRT = "), std::string::npos) << m_DesktopLine;
  }

  // The small-sample test's paragraph of a Comparison file, on one line.
  static std::string bootstrapLine(const std::string& comparisonPath) {
    for (const std::string& line : ComparisonHeadlines::read(comparisonPath))
      if (line.rfind(std::string(ComparisonHeadlines::kTestHeading) + ": the parametric bootstrap", 0) == 0)
        return line;
    return {};
  }

  ClusterFolder::Written writeFolder(unsigned shares) {
    const ClusterFolder::Written written = ClusterFolder::write(m_Formulas, shares);
    EXPECT_TRUE(written.problem.empty()) << written.problem;
    return written;
  }

  // A file of the comparison the folder holds, by its name's end.
  std::string inFolder(const ClusterFolder::Written& written, const std::string& tail) const {
    return written.folder + "/sleep.csv." + std::to_string(LMMdata::getIComparison()) + tail;
  }

  // The cluster's line holds the desktop's, then says where it was refitted.
  void expectTheDesktopsAnswer(const std::string& folder, unsigned comparison, unsigned shares) {
    const std::string prefix = folder + "/sleep.csv." + std::to_string(comparison);
    EXPECT_EQ(TestFiles::readFile(prefix + ".Result"), m_DesktopResult);
    const std::string line = bootstrapLine(prefix + ".Comparison.txt");
    const std::string desktopPart = m_DesktopLine.substr(0, m_DesktopLine.size() - 2);  // without ")."
    EXPECT_EQ(line.substr(0, desktopPart.size()), desktopPart) << "shares: " << shares;
    EXPECT_NE(line.find("; refitted in " + std::to_string(shares) + " shares on a cluster"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("Monte-Carlo standard error of p "), std::string::npos) << line;
    EXPECT_NE(line.find("; the desktop's first 3 simulations give the same statistics"), std::string::npos)
        << line;
  }

  // The batch script and README.txt ask for the time and memory measured
  // `where`, as the folder's record of the first simulations says.
  static void expectMeasuredAsks(const std::string& folder, const std::string& where) {
    const std::string batch = TestFiles::readFile(folder + "/pelvox.sbatch");
    const std::string comment = std::regex_replace(batch, std::regex("\n# "), " ");
    const std::string readme = TestFiles::readFile(folder + "/README.txt");
    const std::string record = TestFiles::readFile(folder + "/first-simulations.txt");
    const std::optional<ClusterFolder::Measured> measured =
        ClusterFolder::parseFirstSimulations(record, kSimulations);
    ASSERT_TRUE(measured) << record;
    EXPECT_GT(measured->secondsPerSimulation, 0.0);
    EXPECT_GT(measured->peakMegabytes, 50.0);
    const ClusterFolder::Estimate asked = ClusterFolder::estimate(180, 1, measured);
    EXPECT_NE(batch.find("#SBATCH --mem=" + std::to_string(asked.megabytes) + "M\n"), std::string::npos)
        << batch;
    for (const std::string& text : {comment, readme}) {
      EXPECT_NE(text.find("Time and memory from the first 3 simulations measured " + where),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("memory 1.5 times the peak and 200 MB"), std::string::npos) << text;
    }
  }

  // Runs an R script of the folder there as a job would; lme4 hidden when
  // asked, R's libraries being empty folders (an empty R_LIBS_SITE means
  // Debian's default).
  std::string runInFolder(const std::string& folder, const std::string& command, int* status,
                          bool hideLme4 = false) {
    std::string hide;
    if (hideLme4) {
      std::filesystem::create_directories(m_Dir + "/empty-library");
      const std::string empty = shellQuoted(m_Dir + "/empty-library");
      hide = "R_LIBS=" + empty + " R_LIBS_SITE=" + empty + " ";
    }
    return m_Slurmless.run("cd " + shellQuoted(folder) + " && " + hide + command, status);
  }

  std::unique_ptr<RRunTest::UserEnvironment> m_User;
  std::string m_Dir;
  std::string m_DataPath;
  std::vector<std::string> m_Formulas;
  std::string m_DesktopLine;
  std::string m_DesktopResult;

  // Runs commands only; its cluster is not used by the tests without Slurm.
  struct Shell {
    std::string run(const std::string& command, int* status) const {
      std::string output;
      FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
      char buffer[4096];
      for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
      const int ended = pipe ? pclose(pipe) : -1;
      if (status) *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
      return output;
    }
  } m_Slurmless;
};

// Submits the folder as a user does and waits until its jobs have ended.
std::string submit(const OneNodeSlurm& slurm, const std::string& folder, const std::string& arguments = "") {
  int status = 0;
  const std::string said = slurm.run("bash " + shellQuoted(folder + "/submit.sh") + arguments, &status);
  EXPECT_EQ(status, 0) << said;
  return said;
}

void waitForTheJobs(const OneNodeSlurm& slurm, const std::string& folder) {
  EXPECT_TRUE(waitUntil(
      "the cluster's jobs to end", [&] { return slurm.idle(); }, std::chrono::seconds(150)))
      << slurm.run("squeue; ls " + shellQuoted(folder) + "/logs; cat " + shellQuoted(folder) + "/logs/*");
}

TEST_F(ClusterBootstrapTest, OneThreeAndEightSharesGiveTheDesktopsBootstrap) {
  ASSERT_NO_FATAL_FAILURE(runOnTheDesktop());
  OneNodeSlurm slurm;
  ASSERT_TRUE(slurm.started()) << slurm.problem();
  for (const unsigned shares : {1u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(shares) + " shares");
    const ClusterFolder::Written written = writeFolder(shares);
    const unsigned comparison = LMMdata::getIComparison();
    expectMeasuredAsks(written.folder, "on this computer's run of comparison 1");
    submit(slurm, written.folder);
    waitForTheJobs(slurm, written.folder);
    expectTheDesktopsAnswer(written.folder, comparison, shares);
    const ClusterFolder::BroughtBack back = ClusterFolder::bringBack(written.folder);
    EXPECT_EQ(back.comparison, comparison) << back.problem;
    EXPECT_EQ(TestFiles::readFile(LMMdata::printPath(LMMdata::Result, -1, comparison)), m_DesktopResult);
  }
}

TEST_F(ClusterBootstrapTest, AKilledShareIsNamedAndSubmittedAgainGivesTheSameResult) {
  ASSERT_NO_FATAL_FAILURE(runOnTheDesktop());
  OneNodeSlurm slurm;
  ASSERT_TRUE(slurm.started()) << slurm.problem();
  const ClusterFolder::Written written = writeFolder(3);
  const unsigned comparison = LMMdata::getIComparison();
  const std::string said = submit(slurm, written.folder);
  std::smatch array;
  ASSERT_TRUE(std::regex_search(said, array, std::regex("job array ([0-9]+)"))) << said;
  // The shares wait for the fit job, so the second is killed before it runs.
  slurm.run("scancel " + array[1].str() + "_2");
  waitForTheJobs(slurm, written.folder);
  const std::string stopped = TestFiles::readFile(inFolder(written, ".Error.txt"));
  EXPECT_NE(stopped.find("1 of the 3 shares cannot be merged:"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("Share 2 is missing"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("Submit them again from this folder with: bash submit.sh 2"), std::string::npos)
      << stopped;
  EXPECT_FALSE(TestFiles::exists(inFolder(written, ".Result")));
  EXPECT_NE(ClusterFolder::bringBack(written.folder).problem.find("Share 2 is missing"), std::string::npos);

  submit(slurm, written.folder, " 2");
  waitForTheJobs(slurm, written.folder);
  EXPECT_FALSE(TestFiles::exists(inFolder(written, ".Error.txt")));
  expectTheDesktopsAnswer(written.folder, comparison, 3);
}

TEST_F(ClusterBootstrapTest, TheCheckAFailedShareAndAnotherLme4SayWhatIsWrong) {
  // Never run on the desktop: Pelvox's short run measures the first simulations.
  const ClusterFolder::Written written = writeFolder(2);
  expectMeasuredAsks(written.folder, "by Pelvox's short run on this computer when it wrote this folder");
  int status = 0;
  const std::string check = runInFolder(written.folder, "Rscript check.R", &status, true);
  EXPECT_EQ(status, 1) << check;
  EXPECT_NE(check.find("R's package lme4 is not installed for this R"), std::string::npos) << check;
  EXPECT_NE(check.find("The jobs never install packages"), std::string::npos) << check;
  EXPECT_NE(check.find("run \"Rscript check.R\" again"), std::string::npos) << check;
  const std::string ready = runInFolder(written.folder, "Rscript check.R", &status);
  EXPECT_EQ(status, 0) << ready;
  EXPECT_NE(ready.find("This R can run the bootstrap's jobs"), std::string::npos) << ready;

  const std::string fit = runInFolder(written.folder, "Rscript fit.R", &status);
  ASSERT_EQ(status, 0) << fit;
  runInFolder(written.folder, "Rscript share.R 1", &status, true);
  EXPECT_EQ(status, 1);
  runInFolder(written.folder, "Rscript share.R 2", &status);
  EXPECT_EQ(status, 0);
  const std::string share2 = written.folder + "/shares/share-2.txt";
  const std::string text = TestFiles::readFile(share2);
  TestFiles::writeFile(share2, std::regex_replace(text, std::regex("\nlme4 [^\n]*\n"), "\nlme4 0.9-1\n"));
  const std::string merged = runInFolder(written.folder, "Rscript merge.R", &status);
  EXPECT_EQ(status, 1) << merged;
  const std::string stopped = TestFiles::readFile(inFolder(written, ".Error.txt"));
  EXPECT_NE(stopped.find("2 of the 2 shares cannot be merged:"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("Share 1 is missing: it failed: R's package lme4 is not installed"),
            std::string::npos)
      << stopped;
  EXPECT_NE(stopped.find("Share 2 was computed with lme4 0.9-1, the models were fitted with lme4 "),
            std::string::npos)
      << stopped;
  EXPECT_NE(stopped.find("Submit them again from this folder with: bash submit.sh 1,2"), std::string::npos)
      << stopped;
}

}  // namespace

namespace {

TEST_F(ClusterBootstrapTest, NoFolderIsWrittenUnlessTheSmallSampleTestIsTheBootstrap) {
  const std::string days = RName::code("Days");
  const std::string subject = RName::code("Subject");
  // Model B adds a fixed effect only: Kenward-Roger's test, not the bootstrap.
  const std::vector<std::string> fixedOnly = {"1 + (1|" + subject + ")", days + " + (1|" + subject + ")"};
  LMMdata::setSmallSampleTest(false);
  EXPECT_FALSE(ClusterFolder::write(m_Formulas, 4).problem.empty());
  LMMdata::setSmallSampleTest(true);
  EXPECT_FALSE(ClusterFolder::write(fixedOnly, 4).problem.empty());
  EXPECT_FALSE(TestFiles::exists(ClusterFolder::pathFor(1)));
  EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Input, -1, 1)));
}

TEST(ClusterEstimateTest, TimeAndMemoryFollowTheStatedRule) {
  struct Case {
    std::uintmax_t rows;
    unsigned simulations;
    unsigned shareMinutes;
    unsigned stepMinutes;
    unsigned megabytes;
  };
  // 180 rows: 1.09 s a fit; 73,000 rows: 37.5 s a fit, 25 simulations 31.25 min.
  const Case cases[] = {{180, 25, 10, 10, 600}, {73000, 25, 35, 10, 1300}, {3600, 100, 15, 10, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    const ClusterFolder::Estimate estimate = ClusterFolder::estimate(c.rows, c.simulations);
    EXPECT_EQ(estimate.shareMinutes, c.shareMinutes);
    EXPECT_EQ(estimate.stepMinutes, c.stepMinutes);
    EXPECT_EQ(estimate.megabytes, c.megabytes);
  }
  // Measured: 0.5 s a simulation and a peak of 300 MB; the script's work
  // before the bootstrap 40 s, or unmeasured (ten refits).
  struct MeasuredCase {
    double seconds;
    double megabytes;
    std::optional<double> before;
    unsigned simulations;
    unsigned shareMinutes;
    unsigned stepMinutes;
    unsigned megabytesAsked;
  };
  const MeasuredCase measuredCases[] = {
      {0.5, 300, 40.0, 25, 10, 10, 700},  // 2 + 2 * 12.5 s: the least, 10 minutes
      {0.5, 300, std::nullopt, 25, 10, 10, 700},
      {12.0, 1000, 600.0, 25, 15, 35, 1700},           // 2 + 10 min; 5 + 3 * 10 min
      {60.0, 4000, std::nullopt, 100, 205, 35, 6200},  // 2 + 200 min; 5 + 30 min; 6000 + 200 MB
  };
  for (const MeasuredCase& c : measuredCases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " s a simulation");
    ClusterFolder::Measured measured;
    measured.secondsPerSimulation = c.seconds;
    measured.peakMegabytes = c.megabytes;
    measured.secondsBefore = c.before;
    const ClusterFolder::Estimate estimate = ClusterFolder::estimate(180, c.simulations, measured);
    EXPECT_EQ(estimate.shareMinutes, c.shareMinutes);
    EXPECT_EQ(estimate.stepMinutes, c.stepMinutes);
    EXPECT_EQ(estimate.megabytes, c.megabytesAsked);
  }
  EXPECT_EQ(ClusterFolder::defaultShares(1000), 40u);
  EXPECT_EQ(ClusterFolder::defaultShares(19), 1u);
  EXPECT_EQ(ClusterFolder::defaultShares(100000), 100u);
}

TEST(ClusterEstimateTest, ARecordIsTakenOnlyWhenWholeAndOfTheSameSimulations) {
  const std::string whole =
      "#The first simulations\nsimulations 200\nseed 20231\nseconds-per-simulation 0.0412\n"
      "peak-megabytes 201.5\nstatistic 0.5\nstatistic 1.25\nstatistic 0\n";
  const std::optional<ClusterFolder::Measured> measured = ClusterFolder::parseFirstSimulations(whole, 200);
  ASSERT_TRUE(measured);
  EXPECT_DOUBLE_EQ(measured->secondsPerSimulation, 0.0412);
  EXPECT_DOUBLE_EQ(measured->peakMegabytes, 201.5);
  EXPECT_FALSE(measured->secondsBefore);
  EXPECT_EQ(measured->simulations, 3u);
  EXPECT_TRUE(
      ClusterFolder::parseFirstSimulations(whole + "seconds-before-bootstrap 7.5\n", 200)->secondsBefore);
  EXPECT_FALSE(ClusterFolder::parseFirstSimulations(whole, 1000)) << "another number of simulations";
  EXPECT_FALSE(ClusterFolder::parseFirstSimulations(whole.substr(0, whole.find("statistic")), 200));
  EXPECT_FALSE(ClusterFolder::parseFirstSimulations("", 200));
}

}  // namespace
