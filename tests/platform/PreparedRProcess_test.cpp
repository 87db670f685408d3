// The prepared R as a process, on this machine's R: it runs a script as
// Platform::runR runs it, and the next one as a fresh R would, until its
// limits wear it out; it is never used once dead; and whatever happened to
// it, none of its processes outlives it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/PreparedR.h"
#include "rrun/RRunTest.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;
using RRunTest::kRFolder;

// True while the process exists, zombies included.
bool processExists(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Kills the process and waits until it has ended, leaving it to be reaped by
// its owner.
void killAndWaitForEnd(int pid) {
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

// The lines a cold run's require(lme4) prints and a prepared R, which loads
// lme4 quietly at start-up, does not.
std::vector<std::string> withoutLoadingMessages(const std::string& transcript) {
  std::vector<std::string> kept;
  for (const std::string& line : RRunTest::lines(transcript))
    if (line != "Loading required package: lme4" && line != "Loading required package: Matrix")
      kept.push_back(line);
  return kept;
}

class PreparedRProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Dir = TestFiles::makeTempDir();
    m_Home = std::make_unique<EnvGuard>("HOME", m_Dir);
    m_Path = std::make_unique<EnvGuard>("PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  }
  void TearDown() override {
    m_Path.reset();
    m_Home.reset();
    TestFiles::removeAll(m_Dir);
  }

  std::string script(const std::string& code) {
    const std::string path = m_Dir + "/script.R";
    TestFiles::writeFile(path, code);
    return path;
  }

  std::string m_Dir;
  std::unique_ptr<EnvGuard> m_Home, m_Path;
};

std::string longScript() {
  std::string code;
  for (int i = 0; i < 20000; ++i) code += "x" + std::to_string(i % 10) + " <- " + std::to_string(i) + "\n";
  return code + "cat('end of a long script', x9, '\\n')\n";
}

TEST_F(PreparedRProcessTest, RunsAScriptAsAColdStartRunsIt) {
  struct Case {
    const char* what;
    std::string code;
    int status;
  };
  const Case cases[] = {
      {"ends normally", "cat('hello\\n')\nx <- 1:3\nprint(x)\n", 0},
      {"quits with a status", "cat('before\\n')\nquit(save = 'no', status = 2)\n", 1},
      {"stops on an error", "stop('boom')\ncat('never\\n')\n", 1},
      {"writes more than a pipe holds", "for (i in 1:20) cat(strrep('y', 30000), '\\n')\n", 0},
      {"is larger than a pipe holds", longScript(), 0},
      {"reads no further than its last line", "cat('no line end')", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = script(c.code);
    ASSERT_EQ(Platform::runR(kRFolder, path, m_Dir + "/cold.Rout"), c.status);
    const auto prepared = PreparedR::start(kRFolder, "");
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->run(path, m_Dir + "/prepared.Rout"), c.status);
    // Without lme4 in the script the two transcripts are the same bytes,
    // R's banner included.
    const std::string cold = TestFiles::readFile(m_Dir + "/cold.Rout");
    EXPECT_EQ(TestFiles::readFile(m_Dir + "/prepared.Rout"), cold);
    EXPECT_NE(cold.find("R version"), std::string::npos);
    // A script that ran to its end leaves the R for the next, which it runs
    // alike; one that quit or stopped took its R with it.
    EXPECT_EQ(prepared->alive(), c.status == 0);
    if (!prepared->alive()) continue;
    EXPECT_EQ(prepared->run(path, m_Dir + "/again.Rout"), c.status);
    EXPECT_EQ(TestFiles::readFile(m_Dir + "/again.Rout"), cold);
    EXPECT_EQ(prepared->runs(), 2);
  }
}

// R_DEFAULT_PACKAGES puts lme4 where a cold run's require(lme4) puts it:
// the same search path and the same masked names; only require's own
// loading messages are missing. The warm-up leaves nothing the script could
// see: no objects, no random seed, no open device, no pending warnings.
TEST_F(PreparedRProcessTest, Lme4IsAttachedAsAColdRequireAttachesIt) {
  const std::string path = script(
      "print(ls(all.names = TRUE))\n"
      "print(dev.list())\n"
      "print(warnings())\n"
      "print(exists('last.warning', baseenv()))\n"
      "print(require(lme4))\n"
      "print(search())\n"
      "print(conflicts(detail = TRUE))\n"
      "print(environmentName(environment(lmer)))\n"
      "print(ls(all.names = TRUE))\n");
  ASSERT_EQ(Platform::runR(kRFolder, path, m_Dir + "/cold.Rout"), 0);
  const auto prepared = PreparedR::start(kRFolder, "");
  ASSERT_TRUE(prepared);
  ASSERT_EQ(prepared->run(path, m_Dir + "/prepared.Rout"), 0);

  const std::string cold = TestFiles::readFile(m_Dir + "/cold.Rout");
  const std::string warm = TestFiles::readFile(m_Dir + "/prepared.Rout");
  EXPECT_NE(cold.find("Loading required package: Matrix"), std::string::npos) << cold;
  EXPECT_EQ(warm.find("Loading required package"), std::string::npos) << warm;
  EXPECT_NE(warm.find("\"package:lme4\"      \"package:Matrix\""), std::string::npos) << warm;
  EXPECT_EQ(withoutLoadingMessages(warm), withoutLoadingMessages(cold));
}

// Whatever the first script changed, the second finds the session as a
// fresh R has it: the same transcript as a cold run of the second script.
TEST_F(PreparedRProcessTest, NextScriptSeesNothingOfTheOneBefore) {
  const std::string firstPath = m_Dir + "/first.R";
  TestFiles::writeFile(firstPath,
                       "x <- 1\n.hidden <- 2\n"
                       "options(digits = 3, pelvoxOwn = TRUE, warn = 1)\n"
                       "RNGkind('L\\'Ecuyer-CMRG')\nset.seed(42)\n"
                       "suppressPackageStartupMessages(library(emmeans))\nlibrary(splines)\n"
                       "Sys.setenv(PELVOX_LEFT = 'by the first')\n"
                       "setwd(tempdir())\n"
                       "pdf(NULL)\n"
                       "sink(file.path(tempdir(), 'sunk.txt'))\n"
                       "warning('from the first')\n");
  const std::string second = script(
      "print(require(lme4))\n"
      "print(ls(all.names = TRUE))\n"
      "print(c(getOption('digits'), is.null(getOption('pelvoxOwn')), getOption('warn')))\n"
      "print(RNGkind())\nprint(exists('.Random.seed', globalenv()))\n"
      "print(search())\nprint('emmeans' %in% .packages())\n"
      "print(Sys.getenv('PELVOX_LEFT', unset = 'unset'))\n"
      "print(getwd())\nprint(dev.list())\nprint(sink.number())\n"
      "print(exists('last.warning', baseenv()))\n"
      "x <- 3; print(x)\n");
  ASSERT_EQ(Platform::runR(kRFolder, second, m_Dir + "/cold.Rout"), 0);
  const auto prepared = PreparedR::start(kRFolder, "");
  ASSERT_TRUE(prepared);
  const int pid = prepared->pid();
  ASSERT_EQ(prepared->run(firstPath, m_Dir + "/first.Rout"), 0);
  EXPECT_NE(TestFiles::readFile(m_Dir + "/first.Rout").find("from the first"), std::string::npos);
  ASSERT_TRUE(prepared->alive());

  ASSERT_EQ(prepared->run(second, m_Dir + "/second.Rout"), 0);
  EXPECT_EQ(prepared->pid(), pid) << "the same R ran both";
  const std::string cold = TestFiles::readFile(m_Dir + "/cold.Rout");
  EXPECT_NE(cold.find("\"unset\""), std::string::npos) << cold;
  EXPECT_EQ(withoutLoadingMessages(TestFiles::readFile(m_Dir + "/second.Rout")),
            withoutLoadingMessages(cold));
}

// Worn out by its limits, an R is no longer used: the caller starts another.
TEST_F(PreparedRProcessTest, KeptRIsWornOutByItsLimits) {
  struct Case {
    const char* what;
    KeptRLimits limits;
    bool aliveAfterOne;
  };
  const Case cases[] = {
      {"the default limits", KeptRLimits(), true},
      {"one run", KeptRLimits{1, KeptRLimits().residentBytes}, false},
      {"more memory than a byte", KeptRLimits{100, 1}, false},
  };
  const std::string path = script("cat('run\\n')\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto prepared = PreparedR::start(kRFolder, "", c.limits);
    ASSERT_TRUE(prepared);
    ASSERT_EQ(prepared->run(path, m_Dir + "/first.Rout"), 0);
    EXPECT_EQ(prepared->alive(), c.aliveAfterOne);
    if (c.aliveAfterOne) continue;
    EXPECT_EQ(prepared->run(path, m_Dir + "/second.Rout"), PreparedR::kNotUsable);
    EXPECT_FALSE(TestFiles::exists(m_Dir + "/second.Rout"));
  }
}

TEST_F(PreparedRProcessTest, KilledRIsNotUsableAndLeavesTheTranscriptAlone) {
  const std::string path = script("cat('ran\\n')\n");
  const std::string transcript = m_Dir + "/old.Rout";
  for (const bool ranOneBefore : {false, true}) {
    SCOPED_TRACE(ranOneBefore ? "after a script" : "before any script");
    TestFiles::writeFile(transcript, "an earlier run\n");
    const auto prepared = PreparedR::start(kRFolder, "");
    ASSERT_TRUE(prepared);
    if (ranOneBefore) {
      ASSERT_EQ(prepared->run(path, m_Dir + "/before.Rout"), 0);
    }
    killAndWaitForEnd(prepared->pid());

    EXPECT_FALSE(prepared->alive());
    EXPECT_EQ(prepared->run(path, transcript), PreparedR::kNotUsable);
    EXPECT_EQ(TestFiles::readFile(transcript), "an earlier run\n");
  }
}

// A program that ignores the end of its input, to see the destructor kill it.
std::string makeStubbornProgram(const std::string& folder, const std::string& body = "exec sleep 600\n") {
  std::filesystem::create_directories(folder + "/bin");
  TestFiles::writeFile(folder + "/bin/R", "#!/bin/sh\n" + body);
  std::filesystem::permissions(folder + "/bin/R", std::filesystem::perms::owner_all);
  return folder;
}

TEST_F(PreparedRProcessTest, NoProcessRemainsOnceItIsGone) {
  struct Case {
    const char* what;
    std::string rFolder;
    std::function<void(PreparedR&)> before;
  };
  const std::string path = script("cat('ran\\n')\n");
  const std::string transcript = m_Dir + "/t.Rout";
  const Case cases[] = {
      {"never used, still loading lme4", kRFolder, [](PreparedR&) {}},
      {"never used, waiting for its script", kRFolder,
       [&](PreparedR&) {
         // Another R run takes longer than this one needs to get ready.
         Platform::runR(kRFolder, script("suppressMessages(library(lme4))\n"), m_Dir + "/other.Rout");
       }},
      {"after its run, kept for the next", kRFolder,
       [&](PreparedR& r) { EXPECT_EQ(r.run(path, transcript), 0); }},
      {"after two runs", kRFolder,
       [&](PreparedR& r) {
         EXPECT_EQ(r.run(path, transcript), 0);
         EXPECT_EQ(r.run(path, transcript), 0);
       }},
      {"killed", kRFolder, [](PreparedR& r) { killAndWaitForEnd(r.pid()); }},
      {"ignoring the end of its input", makeStubbornProgram(m_Dir + "/stubborn"), [](PreparedR&) {}},
      {"ignoring the signal to quit", makeStubbornProgram(m_Dir + "/deaf", "trap '' USR2\nexec sleep 600\n"),
       [](PreparedR&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto prepared = PreparedR::start(c.rFolder, "");
    ASSERT_TRUE(prepared);
    const int pid = prepared->pid();
    ASSERT_GT(pid, 0);
    c.before(*prepared);
    prepared.reset();
    EXPECT_FALSE(processExists(pid));
  }
}

// Told to quit, an R that was never given a script removes its session's
// temporary folder as it goes.
TEST_F(PreparedRProcessTest, UnusedRLeavesNoTemporaryFolder) {
  const std::string tmp = m_Dir + "/tmp";
  std::filesystem::create_directories(tmp);
  EnvGuard tmpDir("TMPDIR", tmp);
  auto prepared = PreparedR::start(kRFolder, "");
  ASSERT_TRUE(prepared);
  const int pid = prepared->pid();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!prepared->ready() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(prepared->ready());
  ASSERT_FALSE(std::filesystem::is_empty(tmp)) << "R keeps its session's folder in TMPDIR";
  prepared.reset();
  EXPECT_FALSE(processExists(pid));
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

// A data file of a megabyte or more starts R with a heap fitted to it, in
// bounds; a smaller one leaves R's own start.
TEST_F(PreparedRProcessTest, InitialHeapFollowsTheDataFile) {
  using Heap = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::uintmax_t bytes;
    Heap heap;
  };
  const Case cases[] = {
      {0, {}},
      {(1u << 20) - 1, {}},
      {2'293'808, {{"R_VSIZE", "293607424"}, {"R_NSIZE", "2867260"}}},
      {std::uintmax_t{1} << 30, {{"R_VSIZE", "2147483648"}, {"R_NSIZE", "10000000"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(PreparedR::initialHeap(c.bytes), c.heap);
  }
  const auto prepared = PreparedR::start(kRFolder, "", KeptRLimits(), "", 2'293'808);
  ASSERT_TRUE(prepared);
  ASSERT_EQ(prepared->run(script("cat(Sys.getenv(c('R_VSIZE', 'R_NSIZE')), '\\n')\n"), m_Dir + "/heap.Rout"),
            0);
  EXPECT_NE(TestFiles::readFile(m_Dir + "/heap.Rout").find("293607424 2867260"), std::string::npos);
}

TEST_F(PreparedRProcessTest, StartsOnlyFromAFolderWithR) {
  std::filesystem::create_directories(m_Dir + "/NotR/bin");
  std::filesystem::create_directories(m_Dir + "/NotExecutable/bin");
  TestFiles::writeFile(m_Dir + "/NotExecutable/bin/R", "#!/bin/sh\n");
  for (const std::string& folder :
       {m_Dir + "/NotR", m_Dir + "/NotExecutable", m_Dir + "/missing", std::string("relative/nowhere")}) {
    SCOPED_TRACE(folder);
    EXPECT_FALSE(PreparedR::start(folder, ""));
  }
}

TEST_F(PreparedRProcessTest, FitsOnlyItsFolderAndSettings) {
  const auto prepared = PreparedR::start(kRFolder, "offline");
  ASSERT_TRUE(prepared);
  struct Case {
    std::string folder, settings;
    bool fits;
  };
  const Case cases[] = {
      {kRFolder, "offline", true},        {kRFolder, "online", false}, {kRFolder, "", false},
      {kRFolder + "/", "offline", false}, {m_Dir, "offline", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " | " + c.settings);
    EXPECT_EQ(prepared->fits(c.folder, c.settings), c.fits);
  }
}

}  // namespace
