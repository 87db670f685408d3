// Waiting for R with a function called meanwhile: the stand-in for R ends
// only once that function has run, so a wait that blocks without calling it
// ends with the stand-in giving up (exit 7) and the call count at zero. On
// Windows the R of the Windows tests runs a script that does the same.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "../rrun/RRunTest.h"
#include "platform/Platform.h"
#include "support/TestFiles.h"

namespace {

using RRunTest::EnvGuard;

class PlatformWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    m_Dir = TestFiles::makeTempDir();
    std::filesystem::create_directories(m_Dir + "/bin");
    TestFiles::writeFile(m_Dir + "/in.R", "x\n");
  }
  void TearDown() override { TestFiles::removeAll(m_Dir); }

#ifdef _WIN32
  // R waits (ten seconds at most) for the file "go", then ends with this
  // exit status.
  void standInEndingWith(int exitStatus) {
    TestFiles::writeFile(m_Dir + "/in.R", "for (i in 1:200) {\n  if (file.exists('" +
                                              Platform::pathForR(m_Dir) +
                                              "/go')) q(status = " + std::to_string(exitStatus) +
                                              ")\n  Sys.sleep(0.05)\n}\nq(status = 7)\n");
    std::filesystem::remove(m_Dir + "/go");
  }

  int run() { return Platform::runR(RRunTest::kRFolder, m_Dir + "/in.R", m_Dir + "/out.Rout"); }

  EnvGuard m_Path{"PATH",
                  std::getenv("PATH") ? std::optional<std::string>(std::getenv("PATH")) : std::nullopt};
#else
  // R's stand-in waits (ten seconds at most) for the file "go", then ends
  // with this exit status.
  void standInEndingWith(int exitStatus) {
    TestFiles::writeFile(m_Dir + "/bin/R", "#!/bin/sh\nfor i in $(seq 200); do\n  [ -e '" + m_Dir +
                                               "/go' ] && exit " + std::to_string(exitStatus) +
                                               "\n  sleep 0.05\ndone\nexit 7\n");
    ::chmod((m_Dir + "/bin/R").c_str(), 0755);
    std::filesystem::remove(m_Dir + "/go");
  }

  int run() { return Platform::runR(m_Dir, m_Dir + "/in.R", m_Dir + "/out.Rout"); }

  EnvGuard m_Path{"PATH", std::string("/usr/bin:/bin")};
#endif
  void go() { TestFiles::writeFile(m_Dir + "/go", ""); }

  std::string m_Dir;
};

TEST_F(PlatformWaitTest, CalledWhileRRunsAndTheEndIsStillJudged) {
  const struct {
    int exitStatus;
    int runStatus;
  } cases[] = {{0, 0}, {1, 1}};
  for (const auto& c : cases) {
    standInEndingWith(c.exitStatus);
    int calls = 0;
    Platform::WhileWaiting counting([&] {
      ++calls;
      go();
    });
    EXPECT_EQ(c.runStatus, run()) << c.exitStatus;
    EXPECT_GT(calls, 0);
  }
}

TEST_F(PlatformWaitTest, InnermostCountsAndNoneIsCalledOnceGone) {
  int outerCalls = 0;
  int innerCalls = 0;
  {
    Platform::WhileWaiting outer([&] {
      ++outerCalls;
      go();
    });
    {
      Platform::WhileWaiting inner([&] {
        ++innerCalls;
        go();
      });
      standInEndingWith(0);
      EXPECT_EQ(0, run());
      EXPECT_GT(innerCalls, 0);
      EXPECT_EQ(0, outerCalls);
    }
    standInEndingWith(0);
    EXPECT_EQ(0, run());
    EXPECT_GT(outerCalls, 0);
  }
  const int callsBefore = outerCalls + innerCalls;
  standInEndingWith(0);
  go();
  EXPECT_EQ(0, run());
  EXPECT_EQ(callsBefore, outerCalls + innerCalls);
  EXPECT_EQ(nullptr, Platform::WhileWaiting::innermost());
}

}  // namespace
