// R killed from outside (as the system kills a process for want of memory)
// while it fits a comparison's model: the run is named as ended by the signal, with what R had
// written and the line to run the script by hand, never as an R that could
// not be started. The script reaches R through a pipe that is held open after
// model A's line, so R cannot end before it is killed.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "RRunTest.h"
#include "data/LMMdata.h"
#include "platform/Platform.h"
#include "rrun/ComparisonScript.h"
#include "support/ProcessScan.h"
#include "support/TestFiles.h"

namespace {

const RRunTest::DataSet kData{{"participant", "cond", "cov", "rt"}};
// The line of the script that fits model A, as R echoes it.
const std::string kFitLine = "modelA <- modelBlock(";

// Replaces the comparison's script by a pipe that gives R the script up to
// model A's line and then nothing more until it is closed.
class ScriptUpToTheFit {
 public:
  explicit ScriptUpToTheFit(const std::string& path) : m_Path(path) {
    const std::string script = TestFiles::readFile(path);
    const std::size_t fit = script.find(kFitLine);
    const std::size_t end = script.find('\n', fit);
    EXPECT_NE(end, std::string::npos);
    m_Text = script.substr(0, end + 1);
    std::remove(path.c_str());
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    m_Writer = std::thread([this] {
      const int fd = ::open(m_Path.c_str(), O_WRONLY);
      for (std::size_t at = 0; fd >= 0 && at < m_Text.size();) {
        const ssize_t wrote = ::write(fd, m_Text.data() + at, m_Text.size() - at);
        if (wrote <= 0) break;
        at += static_cast<std::size_t>(wrote);
      }
      while (!m_Close) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (fd >= 0) ::close(fd);
    });
  }
  ScriptUpToTheFit(const ScriptUpToTheFit&) = delete;
  ScriptUpToTheFit& operator=(const ScriptUpToTheFit&) = delete;
  ~ScriptUpToTheFit() {
    m_Close = true;
    m_Writer.join();
  }

 private:
  std::string m_Path;
  std::string m_Text;
  std::atomic<bool> m_Close{false};
  std::thread m_Writer;
};

class RKilledTest : public testing::Test {
 protected:
  void SetUp() override {
    m_User = std::make_unique<RRunTest::UserEnvironment>();
    RRunTest::prepareStore(m_User->dir() + "/rt.csv", kData);
    LMMdata::m_RDirectory = RRunTest::kRFolder;
    // The pipe's writer must not end the test should R go early.
    m_OldPipeHandler = ::signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    ::signal(SIGPIPE, m_OldPipeHandler);
    m_User.reset();
  }

  // Runs the comparison and kills R with SIGKILL once R has echoed model
  // A's line. (A prepared R reads its script in the thread that waits, so it
  // cannot take a pipe held open; it judges R's end by the same code.)
  void runAndKill() {
    LMMdata::write(RRunTest::formulas(kData));
    ASSERT_TRUE(LMMdata::m_LastInputWritten);
    const ScriptUpToTheFit script(LMMdata::printPath(LMMdata::Input, -1));
    const std::string transcript = LMMdata::printPath(LMMdata::Output, -1);
    bool killed = false;
    Platform::WhileWaiting watch([&] {
      if (killed || TestFiles::readFile(transcript).find(kFitLine) == std::string::npos) return;
      const std::vector<pid_t> children = ProcessScan::liveChildrenOf(::getpid());
      if (children.size() == 1) killed = ::kill(children.front(), SIGKILL) == 0;
    });
    EXPECT_EQ(LMMdata::RunR(), "_ERROR_");
    EXPECT_TRUE(killed);
  }

  void expectNamedAsKilled() {
    ASSERT_EQ(LMMdata::GetLastErrorR(), LMMdata::EndedUnexpectedly);
    const std::string text = LMMdata::UnexpectedEndText();
    const std::string number = std::to_string(LMMdata::getIComparison());
    EXPECT_EQ(text.rfind("R ended unexpectedly (killed by signal 9, which the system sends when memory runs "
                         "out) while fitting comparison " +
                             number + ".\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("the whole transcript is in " + LMMdata::printPath(LMMdata::Output, -1)),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(kFitLine), std::string::npos) << text;
    EXPECT_NE(text.find(ComparisonScript::sourceLine(LMMdata::printPath(LMMdata::Input, -1))),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("could not"), std::string::npos) << text;
    EXPECT_FALSE(TestFiles::exists(LMMdata::printPath(LMMdata::Result, -1)));
  }

  std::unique_ptr<RRunTest::UserEnvironment> m_User;
  void (*m_OldPipeHandler)(int) = nullptr;
};

TEST_F(RKilledTest, RKilledWhileFittingIsNamedAsKilledByTheSignal) {
  runAndKill();
  expectNamedAsKilled();
}

}  // namespace
#endif
