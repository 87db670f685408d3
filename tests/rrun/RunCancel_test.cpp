// A comparison cancelled while R runs its bootstrap, on this machine's R and
// lme4, through a cold start and through a prepared R: the progress file
// counted the simulations up while it ran, every process of R's group has
// ended (R and its forked workers), R removed its temporary folder, no result
// is left, and the next comparison runs to its end under the next number.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "platform/Platform.h"
#include "platform/PreparedR.h"
#include "rrun/ComparisonHeadlines.h"
#include "rrun/PreparedRSettings.h"
#include "support/ProcessScan.h"
#include "support/TestFiles.h"

namespace {

const RRunTest::DataSet kData{{"participant", "cond", "cov", "rt"}};
// Model B adds the slope's covariance with the intercept: the bootstrap's case.
const std::vector<std::string> kBootstrapPair = {"cov + (1|participant)", "cov + (cov|participant)"};
// Far more than run before the test has seen the count go up twice.
constexpr unsigned kManySimulations = 6000;
constexpr auto kLongest = std::chrono::minutes(4);

// What the test saw while R ran.
struct Seen {
  pid_t group = -1;  // R's process group: R's id
  std::size_t mostProcesses = 0;
  std::vector<unsigned> done;  // each count the progress file held, as it changed
  unsigned total = 0;
};

class RunCancelTest : public testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    m_DataPath = m_User->dir() + "/rt.csv";
    std::filesystem::create_directory(m_User->dir() + "/tmp");
    m_Temporary = std::make_unique<RRunTest::EnvGuard>("TMPDIR", m_User->dir() + "/tmp");
    RRunTest::prepareStore(m_DataPath, kData);
    LMMdata::setSmallSampleTest(true);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
  }
  void TearDown() override {
    m_Temporary.reset();
    m_User.reset();
  }

  static void writeBootstrap(unsigned simulations) {
    LMMdata::setBootstrapSimulations(simulations);
    LMMdata::write(kBootstrapPair);
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
  }

  // Runs R (through `prepared` unless null), watching R's processes and the
  // progress file, and cancels once the count has gone up twice. R's group
  // is stopped from then until the cancel has begun, so that the run cannot
  // end first; it then goes on and takes the interrupt.
  Seen runAndCancel(PreparedR* prepared) {
    Seen seen;
    bool held = false;
    const std::string progress = LMMdata::printPath(LMMdata::Progress, -1);
    const auto start = std::chrono::steady_clock::now();
    Platform::WhileWaiting* waiting = nullptr;
    Platform::WhileWaiting watch([&] {
      if (seen.group < 0) {
        const std::vector<pid_t> children = ProcessScan::liveChildrenOf(::getpid());
        if (prepared)
          seen.group = prepared->pid();
        else if (children.size() == 1)
          seen.group = children.front();
      }
      if (seen.group > 0)
        seen.mostProcesses = std::max(seen.mostProcesses, ProcessScan::liveInGroup(seen.group).size());
      std::ifstream in(progress);
      unsigned done = 0, total = 0;
      if (in >> done >> total && (seen.done.empty() || seen.done.back() != done)) {
        seen.done.push_back(done);
        seen.total = total;
      }
      if (held) {
        ::killpg(seen.group, SIGCONT);
        held = false;
      } else if (!waiting->cancelled() &&
                 (seen.done.size() >= 3 || std::chrono::steady_clock::now() - start > kLongest)) {
        held = seen.group > 0 && ::killpg(seen.group, SIGSTOP) == 0;
        waiting->cancel();
      }
    });
    waiting = &watch;
    m_Report = LMMdata::RunR(prepared);
    return seen;
  }

  void expectCancelledAndGone(const Seen& seen) {
    EXPECT_EQ(LMMdata::GetLastErrorR(), LMMdata::Cancelled) << TestFiles::readFile(output("1.Rout"));
    EXPECT_EQ(m_Report, "_ERROR_");
    // The count went up while R ran, and R was cancelled before its end.
    ASSERT_GE(seen.done.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.done.begin(), seen.done.end()));
    EXPECT_LT(seen.done.back(), kManySimulations);
    EXPECT_EQ(seen.total, kManySimulations);
    // Every process of R's group ended: R and its workers.
    ASSERT_GT(seen.group, 0);
    if (std::thread::hardware_concurrency() > 1) {
      EXPECT_GT(seen.mostProcesses, 1u) << "no forked workers seen";
    }
    EXPECT_TRUE(ProcessScan::groupEnds(seen.group));
    EXPECT_TRUE(ProcessScan::liveChildrenOf(::getpid()).empty());
    // Asked to quit, R removed its own temporary folder.
    for (const auto& left : std::filesystem::directory_iterator(m_User->dir() + "/tmp"))
      ADD_FAILURE() << "left behind: " << left.path();
    // No result, no progress file, and no reason of a script that stopped.
    EXPECT_FALSE(TestFiles::exists(output("1.Result")));
    EXPECT_FALSE(TestFiles::exists(output("1.Progress.txt")));
    EXPECT_FALSE(TestFiles::exists(output("1.Error.txt")));
  }

  // The next comparison, with few simulations, runs to its end as number 2.
  void expectNextRunsToItsEnd(PreparedR* prepared) {
    writeBootstrap(39);
    EXPECT_EQ(LMMdata::getIComparison(), 2u);
    m_Report = LMMdata::RunR(prepared);
    ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::RanToEnd) << TestFiles::readFile(output("2.Rout"));
    EXPECT_TRUE(TestFiles::exists(output("2.Result")));
    EXPECT_FALSE(TestFiles::exists(output("1.Result")));
    EXPECT_FALSE(TestFiles::exists(output("2.Progress.txt")));
    const std::vector<std::string> headlines = ComparisonHeadlines::read(output("2.Comparison.txt"));
    ASSERT_FALSE(headlines.empty());
    EXPECT_NE(headlines.front().find("(39 simulations, seed"), std::string::npos) << headlines.front();
    EXPECT_NE(m_Report.find(headlines.front()), std::string::npos) << m_Report;
  }

  std::string output(const std::string& tail) const { return m_DataPath + "." + tail; }

  std::unique_ptr<RRunTest::UserEnvironment> m_User;
  std::unique_ptr<RRunTest::EnvGuard> m_Temporary;
  std::string m_DataPath;
  std::string m_Report;
};

TEST_F(RunCancelTest, CancelDuringTheBootstrapOfAColdREndsEveryProcessAndLeavesNoResult) {
  writeBootstrap(kManySimulations);
  const Seen seen = runAndCancel(nullptr);
  expectCancelledAndGone(seen);
  expectNextRunsToItsEnd(nullptr);
}

TEST_F(RunCancelTest, CancelDuringTheBootstrapOfAPreparedREndsEveryProcessAndLeavesNoResult) {
  auto prepared = PreparedR::start(RRunTest::kRFolder, PreparedRSettings::fromStore());
  ASSERT_TRUE(prepared);
  writeBootstrap(kManySimulations);
  const Seen seen = runAndCancel(prepared.get());
  EXPECT_FALSE(prepared->alive());
  expectCancelledAndGone(seen);
  auto next = PreparedR::start(RRunTest::kRFolder, PreparedRSettings::fromStore());
  ASSERT_TRUE(next);
  expectNextRunsToItsEnd(next.get());
}

// What a cancelled run could have written goes, what an earlier session left
// stays: a script of R's own that, like the comparison's, keeps its stop
// reason through its error handler, writes a result file (or not) and then
// waits to be cancelled.
TEST_F(RunCancelTest, ResultAndStopReasonTheRunWroteAreRemovedAndAnEarlierResultStays) {
  struct Case {
    const char* what;
    bool runWritesResult;
  };
  for (const Case& c : {Case{"the run wrote a result", true}, Case{"an earlier session's result", false}}) {
    SCOPED_TRACE(c.what);
    writeBootstrap(39);
    const std::string result = LMMdata::printPath(LMMdata::Result, -1);
    const std::string error = LMMdata::printPath(LMMdata::Error, -1);
    const std::string started = m_User->dir() + "/started";
    std::filesystem::remove(started);
    const std::string quote = "\"";
    TestFiles::writeFile(
        LMMdata::printPath(LMMdata::Input, -1),
        "options(error = function() { writeLines('interrupted', " + quote + error + quote +
            "); quit(save = 'no', status = 1, runLast = FALSE) })\n" +
            (c.runWritesResult ? "write(c(1, 2), file = " + quote + result + quote + ")\n" : "") +
            "writeLines('yes', " + quote + started + quote + ")\nrepeat Sys.sleep(0.05)\n");
    const std::string earlier = "1,2.5,0.11\n";
    if (!c.runWritesResult) {
      TestFiles::writeFile(result, earlier);
      std::filesystem::last_write_time(
          result,
          std::filesystem::last_write_time(LMMdata::printPath(LMMdata::Input, -1)) - std::chrono::hours(1));
    }
    Platform::WhileWaiting* waiting = nullptr;
    Platform::WhileWaiting watch([&] {
      if (TestFiles::exists(started)) waiting->cancel();
    });
    waiting = &watch;
    EXPECT_EQ(LMMdata::RunR(), "_ERROR_");
    EXPECT_EQ(LMMdata::GetLastErrorR(), LMMdata::Cancelled);
    EXPECT_FALSE(TestFiles::exists(error));
    if (c.runWritesResult)
      EXPECT_FALSE(TestFiles::exists(result));
    else
      EXPECT_EQ(TestFiles::readFile(result), earlier);
  }
}

}  // namespace
