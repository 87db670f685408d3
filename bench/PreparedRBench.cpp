// The R side of one Compare Models press on small data (18 participants x
// 10 observations, the same data as CompareBench's small case), three ways,
// side by side in one run: the runner starting R cold; the runner handing
// the script to a prepared R (started ahead and left until ready(), as it
// would be while the user builds the models); and the same script fed to an
// R session that is already running with lme4 loaded, the floor of what
// preparing can reach. Each round takes the three in a rotating order.
// Needs R with lme4.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "CompareData.h"
#include "ComparePress.h"
#include "data/LMMdata.h"

namespace fs = std::filesystem;

namespace {

using ComparePress::kRFolder;
const char* kDone = "<<pelvox-bench-done>>";

// An R session with lme4 loaded that stays: each script is fed to its
// standard input, followed by a line that prints kDone.
class RunningR {
 public:
  RunningR() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    const std::string program = std::string(kRFolder) + "/bin/R";
    char arg0[] = "R", arg1[] = "--vanilla";
    char* argv[] = {arg0, arg1, nullptr};
    const int failed = posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_In = in[1];
    m_Out = out[0];
    if (failed) throw std::runtime_error("cannot start R");
    feed("suppressMessages(library(lme4))\n");
  }
  RunningR(const RunningR&) = delete;
  RunningR& operator=(const RunningR&) = delete;
  ~RunningR() {
    ::close(m_In);
    ::close(m_Out);
    int status = 0;
    ::waitpid(m_Pid, &status, 0);
  }

  // Feeds the code and waits until R has run it.
  void feed(const std::string& code) {
    const std::string all = code + "\ncat(paste0('<<', 'pelvox-bench-done', '>>'), '\\n')\n";
    std::thread writer([this, &all] {
      for (std::size_t done = 0; done < all.size();) {
        const ssize_t n = ::write(m_In, all.data() + done, all.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
      }
    });
    std::string tail;
    char buffer[65536];
    while (tail.find(kDone) == std::string::npos) {
      const ssize_t n = ::read(m_Out, buffer, sizeof buffer);
      if (n <= 0) break;
      tail.append(buffer, static_cast<std::size_t>(n));
      if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
    }
    writer.join();
    if (tail.find(kDone) == std::string::npos) throw std::runtime_error("the running R ended");
  }

 private:
  pid_t m_Pid = -1;
  int m_In = -1, m_Out = -1;
};

double runningPressMs(RunningR& r) {
  const std::string script = ComparePress::readFile(LMMdata::printPath(LMMdata::Input, -1));
  const long long start = Bench::nowNs();
  r.feed(script);
  return (Bench::nowNs() - start) / 1e6;
}

int run() {
  const Bench::TempFolder scratch;  // removed whatever happens, failures included
  const std::string& folder = scratch.path();
  ::setenv("HOME", folder.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  const std::string dataPath = folder + "/data.csv";
  std::ofstream(dataPath) << CompareData::dataSet(18, 10);
  ComparePress::writeScript(dataPath);

  RunningR running;
  const int rounds = Bench::rounds(7);
  std::vector<double> coldMs, preparedMs, runningMs;
  const std::function<void()> ways[] = {[&] { coldMs.push_back(ComparePress::timedPressMs(nullptr)); },
                                        [&] { preparedMs.push_back(ComparePress::preparedPressMs()); },
                                        [&] { runningMs.push_back(runningPressMs(running)); }};
  for (int i = 0; i < rounds; ++i)
    for (int w = 0; w < 3; ++w) ways[(i + w) % 3]();

  const double cold = Bench::median(coldMs), prepared = Bench::median(preparedMs),
               warm = Bench::median(runningMs);
  const std::string of = " (18 x 10, median of " + std::to_string(rounds) + ")";
  Bench::printRow("press, R's run: prepared R vs cold start" + of, cold, prepared, "ms", "<= 0.333",
                  prepared <= cold / 3);
  Bench::printRow("press, R's run: prepared R vs R already running with lme4" + of, warm, prepared, "ms",
                  "<= 2", prepared <= 2 * warm);
  Bench::printRow("press, R's run: R already running with lme4 vs cold start" + of, cold, warm, "ms",
                  "report", true);
  return 0;
}

}  // namespace

int main() {
  return Bench::runReportingFailure("PreparedRBench", [&] { return run(); });
}
