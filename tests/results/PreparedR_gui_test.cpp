// The R made ready while the user builds the models: started when the Model
// Creation window opens with the R location known, handed the script by
// Compare Models and kept for the next press, made anew when it was killed
// and after a change of run options, and ended with the window.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/stopwatch.h>
#include <wx/weakref.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "faults/FaultData.h"
#include "model/ModelFrame.h"
#include "results/EndToEndTest.h"
#include "rrun/RRunTest.h"
#include "support/GuiTest.h"
#include "support/WaitFor.h"

using namespace EndToEnd;

namespace {

bool processExists(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// Kills the process and waits until it has ended, leaving it to be reaped by
// its owner.
void killAndWaitForEnd(int pid) {
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

bool isResult(const std::string& report) {
  return report.find("\nSummaries, diagnostic figures and results saved") == 0;
}

// The processes whose parent is this program, zombies included.
std::vector<int> childProcesses() {
  std::vector<int> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid ...; the name may hold blanks and brackets.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state;
    int parent = 0;
    if (rest >> state >> parent && parent == ::getpid()) children.push_back(std::stoi(line));
  }
  return children;
}

class PreparedRGuiTest : public EndToEndTest {
 protected:
  void SetUp() override {
    EndToEndTest::SetUp();
    useData("data.csv", FaultData::csv());
    LMMdata::setRDirectory(RRunTest::kRFolder);
  }

  // The prepared R's process, after the window's pending calls have run.
  int preparedPid(ModelFrame* model) {
    GuiTest::flush();
    return model->preparedR() ? model->preparedR()->pid() : -1;
  }
};

TEST_F(PreparedRGuiTest, ReadyWhenTheWindowOpensKeptForEachPressAndEndedWithTheWindow) {
  ModelFrame* model = openModelCreation();  // ticks Work Offline, which renews it once
  ASSERT_NE(nullptr, model);
  const int first = preparedPid(model);
  ASSERT_TRUE(processExists(first));

  buildModelA(model);
  buildModelB(model);
  EXPECT_TRUE(isResult(compareForReport(model, 1)));
  EXPECT_EQ(first, preparedPid(model)) << "the R that ran the comparison is kept";
  EXPECT_TRUE(isResult(compareForReport(model, 2)));
  EXPECT_EQ(first, preparedPid(model));
  EXPECT_EQ(2, model->preparedR()->runs());

  GuiTest::destroyAllWindows();
  EXPECT_FALSE(processExists(first)) << "an R was left behind the closed window";
}

// Killed between two presses, the kept R is not missed: the press gives its
// result and a new R is made ready for the next.
TEST_F(PreparedRGuiTest, KilledKeptRIsReplacedAndThePressGivesItsResult) {
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  buildModelA(model);
  buildModelB(model);
  ASSERT_TRUE(isResult(compareForReport(model, 1)));
  const int kept = preparedPid(model);
  ASSERT_TRUE(processExists(kept));
  killAndWaitForEnd(kept);

  const std::string report = compareForReport(model, 2);
  EXPECT_TRUE(isResult(report)) << report;
  const int replaced = preparedPid(model);
  EXPECT_TRUE(processExists(replaced));
  EXPECT_NE(kept, replaced);
  EXPECT_TRUE(isResult(compareForReport(model, 3)));
  EXPECT_EQ(replaced, preparedPid(model));
}

TEST_F(PreparedRGuiTest, ChangingWorkOfflineOrTheRLocationEndsThePreparedR) {
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  const int before = preparedPid(model);
  ASSERT_TRUE(processExists(before));

  GuiTest::chooseMenuItem(model, ModelFrame::m_fileMenu, CommandId::WorkOffline, false);
  const int offlineChanged = preparedPid(model);
  EXPECT_FALSE(processExists(before));
  EXPECT_TRUE(processExists(offlineChanged));
  EXPECT_NE(before, offlineChanged);

  LMMdata::setRDirectory(m_Home + "/no-R-here");
  model->prepareR();
  EXPECT_FALSE(processExists(offlineChanged));
  EXPECT_EQ(-1, preparedPid(model)) << "no R can be made ready in a folder without R";
}

// Closed right after it opens, while its R still loads lme4, the window goes
// without waiting for that R, and no process of the program is left.
TEST_F(PreparedRGuiTest, WindowClosedRightAfterItOpensLeavesNoR) {
  ModelFrame* model = openModelCreation();
  ASSERT_NE(nullptr, model);
  const int pid = preparedPid(model);
  ASSERT_TRUE(processExists(pid));
  RecordProperty("rReadyWhenClosed", model->preparedR()->ready() ? "yes" : "no");
  wxWeakRef<ModelFrame> window(model);
  const wxStopWatch closing;
  GuiTest::chooseMenuItem(model, nullptr, wxID_EXIT, false);  // File->Exit
  WaitFor("the window to be gone", [&] { return !window; });
  RecordProperty("closedInMs", static_cast<int>(closing.Time()));  // measured, not judged
  EXPECT_FALSE(window);
  EXPECT_FALSE(processExists(pid));
  EXPECT_EQ(std::vector<int>{}, childProcesses());
}

}  // namespace
