#pragma once

// Shared pieces of the benchmarks: a monotonic clock that means the same in
// every process, medians, starting a child process and waiting for it with
// its peak memory, and the rows of the one table scripts/bench prints.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace Bench {

// Nanoseconds on CLOCK_MONOTONIC: one clock for the whole machine, so a time
// taken in one process can be compared with one taken in its child.
inline long long nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Nanoseconds on CLOCK_REALTIME, the clock `date +%s%N` reads in a shell
// script (for times a script notes).
inline long long realtimeNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline int rounds(int fallback) {
  const char* text = std::getenv("PELVOX_BENCH_ROUNDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

// Runs every way once a round, `rounds` times, each round starting one way
// later than the one before, so that no way always comes first (or always
// follows the same other one).
inline void inRotatingOrder(int rounds, const std::vector<std::function<void()>>& ways) {
  const std::size_t n = ways.size();
  for (int i = 0; i < rounds; ++i)
    for (std::size_t w = 0; w < n; ++w) ways[(i + w) % n]();
}

// The folder of the running executable (other bench programs lie beside it).
inline std::string ownFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) throw std::runtime_error("cannot read /proc/self/exe");
  std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}

struct ChildResult {
  int status = -1;
  long peakRssKb = 0;
  long long wallNs = 0;
};

// Runs `argv` with `extraEnv` (NAME=value entries) added to this process's
// environment, stdout to `outPath` (unless empty), and waits for it.
inline ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                            const std::string& outPath = {}) {
  // extraEnv replaces entries of the same name.
  std::vector<std::string> envStrings(extraEnv);
  auto overridden = [&extraEnv](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const auto& e : extraEnv)
      if (e.compare(0, name.size(), name) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) envStrings.emplace_back(*e);
  std::vector<char*> env, args;
  for (auto& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> argCopy(argv);
  for (auto& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outPath.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  ChildResult result;
  pid_t pid = 0;
  const long long start = nowNs();
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  rusage usage{};
  int status = 0;
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed for " + argv[0]);
  result.wallNs = nowNs() - start;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakRssKb = usage.ru_maxrss;
  return result;
}

// One row of the table: what was measured, the baseline and Pelvox's figure
// (with their unit), the ratio and the goal; rows whose goal is "report..."
// carry no verdict.
inline void printRow(const std::string& what, double baseline, double pelvox, const std::string& unit,
                     const std::string& goal, bool met) {
  std::printf("ROW\t%s\t%.4g %s\t%.4g %s\t%.3f\t%s\t%s\n", what.c_str(), baseline, unit.c_str(), pelvox,
              unit.c_str(), baseline > 0 ? pelvox / baseline : 0.0, goal.c_str(),
              goal.rfind("report", 0) == 0 ? "-"
              : met                        ? "met"
                                           : "MISSED");
  std::fflush(stdout);
}

class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("PELVOX_BENCH_TMP");
    std::string pattern =
        (std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
         "pelvox-bench-XXXXXX");
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// R by hand, as a user would run the script: R --vanilla < script >
// transcript (and its errors), R found the way the runner finds it (R's bin
// folder first on PATH), with `home` as the user's folders. Milliseconds.
inline double runRByHand(const std::string& rFolder, const std::string& script, const std::string& home,
                         const std::string& transcript) {
  const char* path = std::getenv("PATH");
  const std::string command = "cd / && R --vanilla < '" + script + "' > '" + transcript + "' 2>&1";
  const auto run = runChild({"/bin/sh", "-c", command}, {"PATH=" + rFolder + "/bin:" + (path ? path : ""),
                                                         "HOME=" + home, "XDG_CONFIG_HOME=" + home});
  if (run.status != 0) throw std::runtime_error("R by hand failed on " + script);
  return run.wallNs / 1e6;
}

// Runs a benchmark program's body: a failure is printed with the program's
// name and ends it with status 1.
template <typename Body>
int runReportingFailure(const char* program, Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace Bench
